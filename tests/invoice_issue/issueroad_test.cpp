// The issue road against the emulated device and the delivered database.
#include "tests/invoice_issue/issuefixture.h"
#include "invoice/invoicemodel.h"
#include "tests/support/device.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/localconfig.h"
#include "invoice/issuesupport.h"
#include "core/helpers/gbk.h"
#include "invoice/recovery.h"

#include "invoice/issuezckp.h"
#include "invoice/tfrmzckp.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QSqlDatabase>
#include <QToolButton>

namespace {

using Values = QMap<QString, QString>;

QString fieldText(const Invoice::FormFields& f, const QString& name)
{
    for (const Invoice::FormField& x : f)
        if (x.name == name)
            return x.text;
    return QStringLiteral("<none>");
}

// The invoice window as the road sees it.
class FakeWindow : public IssueWindow {
public:
    // What the road reads through issueFields() and receives back through setIssueFields().
    Invoice::FormFields fields;
    // Returned by issueMode(): 3 issues, while 4 and 5 refund.
    int mode = 3;
    // Result of checkBeforeIssue(); false must stop the road before the device.
    bool checks = true;
    // Last value passed to lockInvoice(); the tests read true as fields and print button usable.
    bool enabled = true;
    int prints = 0;
    int nextStarts = 0;
    bool closed = false;
    bool printed = true; // what printInvoice() reports
    // The tax code field text at each print, to check that the printout got the grouped code.
    QStringList printedSkm;

    QWidget* issueWidget() override { return nullptr; }
    int issueMode() const override { return mode; }
    int issueRowCount() const override { return 4; }
    Invoice::FormFields issueFields() const override { return fields; }
    void setIssueFields(const Invoice::FormFields& f) override { fields = f; }
    bool checkBeforeIssue() override { return checks; }
    void lockInvoice(bool e) override { enabled = e; }
    bool printInvoice() override
    {
        ++prints;
        printedSkm << fieldText(fields, QStringLiteral("税控码"));
        return printed;
    }
    void refreshNumberLabels() override {}
    bool startNextInvoice() override
    {
        ++nextStarts;
        // onNext lets a case make the next-invoice step fail, for example by throwing.
        if (onNext)
            onNext();
        return true;
    }
    std::function<void()> onNext;
    void closeInvoiceWindow() override { closed = true; }
};

class IssueRoadTest : public IssueFixture {
protected:
    void SetUp() override
    {
        IssueFixture::SetUp();
        // A PDF target counts as a printer, so the road does not stop at its printer check.
        LocalConfig::setValue(QStringLiteral("print/pdf"), root() + QStringLiteral("/out.pdf"));
    }
};

} // namespace

TEST_F(IssueRoadTest, StoresWhatTheDeviceReturnedWithRowsInPlace)
{
    // Rows 1 and 3 filled, row 2 empty.
    Invoice::FormFields f = form({{QStringLiteral("付款单位"), QStringLiteral("北岸商贸")},
                          {QStringLiteral("收款人"), QStringLiteral("王五")},
                          {QStringLiteral("开票人"), QStringLiteral("张三")},
                          {QStringLiteral("项目1"), QStringLiteral("咨询费")},
                          {QStringLiteral("数量1"), QStringLiteral("2")},
                          {QStringLiteral("单价1"), QStringLiteral("2.50")},
                          {QStringLiteral("金额1"), QStringLiteral("5.00")},
                          {QStringLiteral("项目3"), QStringLiteral("服务费")},
                          {QStringLiteral("数量3"), QStringLiteral("1.5")},
                          {QStringLiteral("金额3"), QStringLiteral("3.00")},
                          {QStringLiteral("小写"), QStringLiteral("8.00")}});
    // The number offered before issuing; the road must issue exactly this one and leave it on the
    // module.
    const QString offered = dm_->InvoiceNo;
    ASSERT_EQ(issue(&f), 0);
    EXPECT_EQ(dm_->InvoiceNo, offered);
    // DeviceAmount is what readIssuedAmount() took from the device: 5.00 + 3.00.
    EXPECT_EQ(dm_->DeviceAmount.toString2(), QStringLiteral("8.00"));

    QSqlQuery zb = Db::exec(QStringLiteral("select * from fp_zb"));
    ASSERT_TRUE(zb.next());
    EXPECT_EQ(zb.value("fpdm").toString(), kCode);
    EXPECT_EQ(zb.value("fphm").toLongLong(), offered.toLongLong());
    EXPECT_EQ(zb.value("nsrdjh").toString(), TestSupport::kTestTaxpayerId);
    EXPECT_EQ(zb.value("nsrmc").toString(), QStringLiteral("北京测试商贸有限公司"));
    // The register keeps 12 characters of the machine number, starting at index 4.
    EXPECT_EQ(zb.value("jqbh").toString(), dm_->MachineNo.mid(4, 12));
    // 20 characters: the tax code without grouping.
    EXPECT_EQ(zb.value("skm").toString().size(), 20);
    EXPECT_EQ(zb.value("fkhm").toString(), QStringLiteral("北岸商贸"));
    EXPECT_EQ(zb.value("skr").toString(), QStringLiteral("王五"));
    EXPECT_EQ(zb.value("kpr").toString(), QStringLiteral("张三"));
    EXPECT_EQ(zb.value("fpbz").toString(), QStringLiteral("1"));
    EXPECT_EQ(Money::fromVariant(zb.value("kpje")).toString2(), QStringLiteral("8.00"));
    EXPECT_EQ(zb.value("fpmc").toString(), dm_->TemplateName);
    const QString skm = zb.value("skm").toString();
    const QDate kprq = zb.value("kprq").toDate();
    // jqsj holds a date-time and kprq a date; both must fall on the same day.
    EXPECT_EQ(zb.value("jqsj").toDateTime().date(), kprq);
    EXPECT_FALSE(zb.next());

    QSqlQuery ty = Db::exec(QStringLiteral("select * from fp_ty"));
    ASSERT_TRUE(ty.next());
    EXPECT_EQ(ty.value("skm").toString(), skm);
    EXPECT_EQ(ty.value("jdhm").toString(), offered);
    EXPECT_EQ(ty.value("skdw").toString(), QStringLiteral("北京测试商贸有限公司"));
    EXPECT_EQ(ty.value("kpr").toString(), QStringLiteral("张三"));
    EXPECT_EQ(ty.value("kprq").toDate(), kprq);

    QStringList lines;
    // fp_itemsnew keeps one row per form row, four here, so empty rows 2 and 4 are stored blank,
    // row 3 keeps its place, and the quantity keeps its typed 1.5.
    QSqlQuery items = Db::exec(QStringLiteral("select id, xmmc, sl, je from fp_itemsnew order by id"));
    while (items.next())
        lines << QStringLiteral("%1|%2|%3|%4").arg(items.value(0).toString(), items.value(1).toString(),
                                                 items.value(2).toString(),
                                                 items.value(3).isNull() ? QString() : Money::fromVariant(items.value(3)).toString2());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("1|咨询费|2|5.00"), QStringLiteral("2|||"),
                                  QStringLiteral("3|服务费|1.5|3.00"), QStringLiteral("4|||")}));
    // The printout shows the code in groups and the issued values.
    EXPECT_EQ(fieldText(f, QStringLiteral("税控码")), Invoice::groupedTaxCode(skm));
    EXPECT_EQ(fieldText(f, QStringLiteral("机打号码")), offered);
    EXPECT_EQ(fieldText(f, QStringLiteral("机器编号")), dm_->MachineNo.mid(4, 12));
}

TEST_F(IssueRoadTest, TheDevicesAmountIsStoredAndPrintedWhenTheFormDisagrees)
{
    Invoice::FormFields f = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                          {QStringLiteral("数量1"), QStringLiteral("1")},
                          {QStringLiteral("金额1"), QStringLiteral("99.99")},
                          {QStringLiteral("小写"), QStringLiteral("100.00")}});
    // The line says 99.99 but the total field says 100.00; the device's figure wins both in fp_zb
    // and in the printed 小写 field.
    ASSERT_EQ(issue(&f), 0);
    EXPECT_EQ(registerRows(), QStringList{QStringLiteral("%1:1:99.99").arg(dm_->InvoiceNo.toLongLong())});
    EXPECT_EQ(fieldText(f, QStringLiteral("小写")), QStringLiteral("99.99"));
}

TEST_F(IssueRoadTest, RefundOfAStoredInvoiceAddsARedRowAndLeavesTheOriginal)
{
    Invoice::FormFields normal = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                               {QStringLiteral("数量1"), QStringLiteral("1")},
                               {QStringLiteral("金额1"), QStringLiteral("50.00")},
                               {QStringLiteral("小写"), QStringLiteral("50.00")}});
    ASSERT_EQ(issue(&normal), 0);
    const QString refunded = dm_->InvoiceNo;
    // The device now offers the next number, which the refund will take.
    readCodeAndNumber();

    // Mode 4: the window shows the stored invoice negated.
    dm_->RefundedInvoiceNo = refunded;
    dm_->RefundedInvoiceCode = kCode;
    // The payer field carries the refunded invoice's number, as in every refund form here.
    Invoice::FormFields red = form({{QStringLiteral("付款单位"), refunded},
                            {QStringLiteral("项目1"), QStringLiteral("A")},
                            {QStringLiteral("数量1"), QStringLiteral("-1")},
                            {QStringLiteral("金额1"), QStringLiteral("-50.00")},
                            {QStringLiteral("小写"), QStringLiteral("-50.00")}});
    ASSERT_EQ(issue(&red, 4), 0);
    const qint64 a = refunded.toLongLong();
    const qint64 b = dm_->InvoiceNo.toLongLong();
    // The original row keeps fpbz 1 and 50.00; the refund gets fpbz 2, the positive amount and a
    // yfphm that points to the original.
    EXPECT_EQ(registerRows(), (QStringList{QStringLiteral("%1:1:50.00").arg(a), QStringLiteral("%1:2:50.00:%2").arg(b).arg(a)}));
    // The form still shows the negated total.
    EXPECT_EQ(fieldText(red, QStringLiteral("小写")), QStringLiteral("-50.00"));
}

TEST_F(IssueRoadTest, StockFollowsIssueAndRefund)
{
    // With inventory on, stock of the item 大米 (pluid 1, starting at 10) in category 5 must follow
    // the invoices.
    dm_->InventoryEnabled = 1;
    Db::exec(QStringLiteral("insert into qy_blwh(blh, blmc, sm) values(5, '粮油', 2)"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid, plumc, kc, blh) values(1, '大米', 10, 5)"));
    auto stock = [] { return Money::fromVariant(Db::scalar(QStringLiteral("select kc from qy_blmx where pluid=1"))).toString2(); };

    Invoice::FormFields sale = form({{QStringLiteral("项目1"), QStringLiteral("大米")},
                             {QStringLiteral("数量1"), QStringLiteral("3")},
                             {QStringLiteral("金额1"), QStringLiteral("30.00")},
                             {QStringLiteral("小写"), QStringLiteral("30.00")}});
    ASSERT_EQ(issue(&sale), 0);
    // 10 - 3 = 7.
    EXPECT_EQ(stock(), QStringLiteral("7.00"));
    // The stored line takes sm 2 from category row 5 of qy_blwh, to which the item belongs.
    EXPECT_EQ(Db::scalar(QStringLiteral("select sm from fp_itemsnew where id=1")).toInt(), 2);

    dm_->RefundedInvoiceNo = dm_->InvoiceNo;
    readCodeAndNumber();
    Invoice::FormFields back = form({{QStringLiteral("项目1"), QStringLiteral("大米")},
                             {QStringLiteral("数量1"), QStringLiteral("-3")},
                             {QStringLiteral("金额1"), QStringLiteral("-30.00")},
                             {QStringLiteral("小写"), QStringLiteral("-30.00")}});
    ASSERT_EQ(issue(&back, 4), 0);
    // Refunding the 3 puts the stock back at 10.
    EXPECT_EQ(stock(), QStringLiteral("10.00"));
}

TEST_F(IssueRoadTest, ARefusedStoreSaysSoRollsBackAndTheRecoveryFindsTheInvoice)
{
    issueSimple();
    // The trigger makes every insert into fp_zb abort, so the store fails only after the device
    // has issued.
    Db::exec(QStringLiteral("create trigger refuse before insert on fp_zb begin select raise(abort, 'disk is full'); end"));
    Invoice::FormFields f = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                          {QStringLiteral("数量1"), QStringLiteral("1")},
                          {QStringLiteral("金额1"), QStringLiteral("12.50")},
                          {QStringLiteral("小写"), QStringLiteral("12.50")}});
    // The number the device is about to issue and the failed store will lose.
    const quint32 lost = dm_->InvoiceNo.toUInt();
    FakeWindow w;
    w.fields = f;
    // One Yes answers the paper prompt; the second dialog is the save failure, which needs no
    // answer.
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    runIssueRoad(w, *dm_, run);
    const QStringList texts = dialogs_->service().texts();
    // Two dialogs: the paper prompt, then the failure text carrying the database's own message.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].startsWith(kSaveFailedText)) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("disk is full")));
    EXPECT_EQ(w.prints, 0);
    EXPECT_TRUE(w.enabled);
    // The next press names the number the device will issue next.
    EXPECT_EQ(dm_->InvoiceNo, Invoice::invoiceNoText(lost + 1));
    // Nothing of the lost invoice is left half-stored.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_ty")).toInt(), 1);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_itemsnew")).toInt(), 4);
    Db::exec(QStringLiteral("drop trigger refuse"));

    // Once the store works again, recovery compares the device's records with the register and
    // must report exactly the lost invoice, with its code, number and 12.50.
    InvoiceRecovery recovery(*dm_);
    RecoveryReport report = recovery.scan();
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    ASSERT_EQ(report.missing.size(), 1);
    EXPECT_EQ(report.missing[0].code, kCode);
    EXPECT_EQ(report.missing[0].record.number, lost);
    EXPECT_EQ(report.missing[0].record.amount().toString2(), QStringLiteral("12.50"));
    EXPECT_TRUE(report.unknown.isEmpty());
}

TEST_F(IssueRoadTest, TheRoadStopsBeforeTheDeviceUnlessEverythingIsInPlace)
{
    struct Case {
        const char* what;
        bool printer;
        QList<DialogButton> answers;
        bool checks;
        QString firstText;
        bool closed;
    };
    // Each case stops at a different gate: no printer closes the window, while a declined paper
    // prompt or a failed check leaves it open; none may reach the device.
    const Case cases[] = {
        {"no printer", false, {}, true, kNoPrinterText, true},
        {"paper prompt declined", true, {DialogButton::No}, true, QStringLiteral("请放入发票名称为"), false},
        {"a check fails", true, {DialogButton::Yes}, false, QStringLiteral("请放入发票名称为"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalConfig::setValue(QStringLiteral("print/pdf"), c.printer ? root() + QStringLiteral("/out.pdf") : QString());
        if (!c.printer && !QPrinterInfo::availablePrinters().isEmpty())
            continue; // a machine with a print queue always has a printer
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = c.answers;
        FakeWindow w;
        w.fields = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                         {QStringLiteral("金额1"), QStringLiteral("1.00")},
                         {QStringLiteral("小写"), QStringLiteral("1.00")}});
        w.checks = c.checks;
        runIssueRoad(w, *dm_, run);
        ASSERT_FALSE(dialogs_->service().shown.isEmpty());
        EXPECT_TRUE(dialogs_->service().shown[0].text.startsWith(c.firstText));
        EXPECT_EQ(w.closed, c.closed);
        EXPECT_TRUE(w.enabled);
        EXPECT_EQ(w.prints, 0);
        EXPECT_TRUE(registerRows().isEmpty());
    }
}

TEST_F(IssueRoadTest, AnIssuedInvoiceIsPrintedAndTheNextOneOffered)
{
    // Runs twice: No to the next-invoice question leaves the issued invoice locked, and Yes
    // unlocks the form and starts the next invoice.
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next);
        dialogs_->service().clear();
        // Yes to the paper prompt, then the answer to the next-invoice question.
        dialogs_->service().buttonAnswers = {DialogButton::Yes, next ? DialogButton::Yes : DialogButton::No};
        FakeWindow w;
        w.fields = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                         {QStringLiteral("数量1"), QStringLiteral("1")},
                         {QStringLiteral("金额1"), QStringLiteral("1.00")},
                         {QStringLiteral("小写"), QStringLiteral("1.00")}});
        const QString number = dm_->InvoiceNo;
        runIssueRoad(w, *dm_, run);
        // The prompt names the kind and the number, joined with CRLF.
        EXPECT_EQ(dialogs_->service().texts(),
                  (QStringList{QStringLiteral("请放入发票名称为") + dm_->TemplateName + QStringLiteral("\r\n发票号码为[") + number
                                   + QStringLiteral("]的发票，按是开始打印"),
                               kNextInvoiceText}));
        EXPECT_EQ(w.prints, 1);
        EXPECT_EQ(w.printedSkm.value(0).size(), 24); // five groups of four
        EXPECT_EQ(w.enabled, next);
        EXPECT_EQ(w.nextStarts, next ? 1 : 0);
        // The next pass needs the number the device now offers.
        readCodeAndNumber();
    }
    EXPECT_EQ(registerRows().size(), 2);
}

TEST_F(IssueRoadTest, RealTimeUploadGoesToTheSenderAfterTheStoreOrSaysItWasNotMade)
{
    // RealTimeInvoicing "1" turns on an upload after each issue.
    dm_->RealTimeInvoicing = QStringLiteral("1");
    for (const bool withSender : {false, true}) {
        SCOPED_TRACE(withSender);
        QList<QPair<quint32, unsigned>> sent;
        int storedWhenSent = -1;
        if (withSender)
            setRealTimeSender([&](QWidget*, quint32 n, unsigned msg) {
                sent.append({n, msg});
                storedWhenSent = int(registerRows().size());
            });
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = {DialogButton::Yes, DialogButton::No};
        FakeWindow w;
        w.fields = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                         {QStringLiteral("数量1"), QStringLiteral("1")},
                         {QStringLiteral("金额1"), QStringLiteral("1.00")},
                         {QStringLiteral("小写"), QStringLiteral("1.00")}});
        const quint32 number = dm_->InvoiceNo.toUInt();
        const int before = int(registerRows().size());
        runIssueRoad(w, *dm_, run);
        EXPECT_EQ(w.prints, 1);
        EXPECT_EQ(registerRows().size(), before + 1);
        if (withSender) {
            // The sender is called once, with the issued number.
            EXPECT_EQ(sent, (QList<QPair<quint32, unsigned>>{{number, 1125u}}));
            // One row more at sending time means the upload came after the store.
            EXPECT_EQ(storedWhenSent, before + 1);
            EXPECT_FALSE(dialogs_->service().texts().contains(kUploadUnavailableText));
        } else {
            // Without a sender the road shows an error saying the upload is unavailable, between
            // the paper prompt and the next-invoice question.
            ASSERT_EQ(dialogs_->service().shown.size(), 3);
            EXPECT_EQ(dialogs_->service().shown[1].text, kUploadUnavailableText);
            EXPECT_EQ(dialogs_->service().shown[1].icon, DialogIcon::Error);
        }
        readCodeAndNumber();
    }
    // Removes the sender so that later tests run without one.
    setRealTimeSender({});
}

TEST_F(IssueRoadTest, ARefundFromTheRoadClosesTheWindowWithItsMessage)
{
    const quint32 original = issueSimple();
    dm_->RefundedInvoiceNo = Invoice::invoiceNoText(original);
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    FakeWindow w;
    // Mode 5 is a refund made from the road; it ends with its done message and closes the window.
    w.mode = 5;
    w.fields = form({{QStringLiteral("付款单位"), Invoice::invoiceNoText(original)},
                     {QStringLiteral("项目1"), QStringLiteral("项目1")},
                     {QStringLiteral("数量1"), QStringLiteral("1")},
                     {QStringLiteral("金额1"), QStringLiteral("10.00")},
                     {QStringLiteral("小写"), QStringLiteral("10.00")}});
    runIssueRoad(w, *dm_, run);
    EXPECT_EQ(dialogs_->service().lastText(), kRefundDoneText);
    EXPECT_TRUE(w.closed);
    // The form shows the negated total, while the register row holds 10.00 with yfphm set.
    EXPECT_EQ(fieldText(w.fields, QStringLiteral("小写")), QStringLiteral("-10.00"));
    EXPECT_EQ(registerRows().last(), QStringLiteral("%1:2:10.00:%2").arg(dm_->InvoiceNo.toLongLong()).arg(original));
}

// ---- over both database engines: what reaches the device, what is stored, what is said

namespace {

// The invoices in the device's fiscal memory: payer and item names exactly as the device keeps them.
struct FiscalInvoice {
    quint32 number = 0;
    QByteArray payer;
    QList<QByteArray> items;
};

// Opens the emulator's state file read-only as SQLite and cuts each line's first 20 bytes at the
// first zero to get the item name.
QList<FiscalInvoice> deviceInvoices(const QString& statePath)
{
    QList<FiscalInvoice> out;
    // A named connection, opened inside a block so that every handle is gone before
    // removeDatabase.
    const QString name = QStringLiteral("fiscal-memory");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(statePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        EXPECT_TRUE(db.open());
        QSqlQuery q(QStringLiteral("select number, payer, lines from invoices order by number"), db);
        while (q.next()) {
            FiscalInvoice d;
            d.number = q.value(0).toUInt();
            d.payer = q.value(1).toByteArray();
            const QByteArray lines = q.value(2).toByteArray();
            // Only whole line slots are read; a trailing partial slot is ignored.
            for (int at = 0; at + kInvoiceLineSize <= lines.size(); at += kInvoiceLineSize) {
                QByteArray item = lines.mid(at, 20);
                item.truncate(item.indexOf('\0') < 0 ? 20 : item.indexOf('\0'));
                d.items << item;
            }
            out << d;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Runs each test once per engine from TestSupport::engines(), through the fixture's engine()
// override.
class IssueRoadEngines : public IssueFixture, public ::testing::WithParamInterface<DbEngine> {
protected:
    DbEngine engine() const override { return GetParam(); }
    void SetUp() override
    {
        IssueFixture::SetUp();
        if (HasFatalFailure())
            return;
        LocalConfig::setValue(QStringLiteral("print/pdf"), root() + QStringLiteral("/pdf/"));
    }
    void TearDown() override
    {
        // Clears the road that installIssueRoad() handed to TfrmZCKP in some tests.
        TfrmZCKP::setIssueRoad({});
        IssueFixture::TearDown();
    }
    // One row of 1.00 under `payer` and `item`.
    static Invoice::FormFields oneRow(const QString& payer, const QString& item)
    {
        return form({{QStringLiteral("付款单位"), payer},
                     {QStringLiteral("项目1"), item},
                     {QStringLiteral("数量1"), QStringLiteral("1")},
                     {QStringLiteral("金额1"), QStringLiteral("1.00")},
                     {QStringLiteral("小写"), QStringLiteral("1.00")}});
    }
    // Clears earlier dialogs so texts() holds only this step's.
    void answer(const QList<DialogButton>& a)
    {
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = a;
    }
    QStringList texts() const { return dialogs_->service().texts(); }
};

} // namespace

TEST_P(IssueRoadEngines, TextLongerThanItsDeviceFieldNeverReachesTheDevice)
{
    struct Case {
        const char* what;
        QString payer;
        QString item;
        QString refusal; // empty: issued
    };
    const QString han = QStringLiteral("北");
    // The accepted case sits on both limits: 99 Chinese characters plus a letter are 199 bytes for
    // the payer, and 9 plus a letter are 19 bytes for the item.
    const std::vector<Case> cases = {
        {"a payer of 300 characters", han.repeated(300), QStringLiteral("咨询费"),
         QStringLiteral("付款单位超过税控器的长度限制:最多99个汉字或199个字母、数字,请缩短后再开票!")},
        {"an item name of 16 characters", QStringLiteral("北岸商贸"), QStringLiteral("超长项目名称测试用例超长项目名称"),
         QStringLiteral("项目1超过税控器的长度限制:最多9个汉字或19个字母、数字,请缩短后再开票!")},
        {"both at their limits", han.repeated(99) + QLatin1Char('a'), han.repeated(9) + QLatin1Char('b'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString offered = dm_->InvoiceNo;
        // Yes to the paper prompt, No to the next-invoice question.
        answer({DialogButton::Yes, DialogButton::No});
        FakeWindow w;
        w.fields = oneRow(c.payer, c.item);
        runIssueRoad(w, *dm_, run);
        const QList<FiscalInvoice> device = deviceInvoices(statePath());
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(texts().size(), 2);
            EXPECT_EQ(texts()[1], c.refusal);
            EXPECT_TRUE(w.enabled); // to correct and retry
            EXPECT_EQ(w.prints, 0);
            // Nothing reached the device's fiscal memory.
            EXPECT_TRUE(device.isEmpty());
            EXPECT_TRUE(registerRows().isEmpty());
            // Reading again shows the offered number still unused.
            readCodeAndNumber();
            EXPECT_EQ(dm_->InvoiceNo, offered);
            continue;
        }
        // The register stores byte for byte what the device holds.
        ASSERT_EQ(device.size(), 1);
        // The device holds the full GBK bytes, and each register table holds the same text.
        EXPECT_EQ(device[0].payer, toGbk(c.payer));
        EXPECT_EQ(device[0].items, QList<QByteArray>{toGbk(c.item)});
        const QVariantMap key{{QStringLiteral("n"), qint64(device[0].number)}};
        EXPECT_EQ(Db::scalar(QStringLiteral("select fkhm from fp_zb where fphm=:n"), key).toString(), c.payer);
        EXPECT_EQ(Db::scalar(QStringLiteral("select fkhm from fp_ty where fphm=:n"), key).toString(), c.payer);
        EXPECT_EQ(Db::scalar(QStringLiteral("select xmmc from fp_itemsnew where fphm=:n and id=1"), key).toString(), c.item);
    }
}

TEST_P(IssueRoadEngines, AFailureTheRoadDidNotExpectLeavesAStateToGoOnFrom)
{
    struct Case {
        const char* what;
        bool beforeDevice; // the failure comes before the device is asked, else after the store
        QString text;
        bool enabled;      // fields and print button afterwards
        int issued;        // invoices on the device and in the register
    };
    // Renaming sys_bmzd breaks the reading of the kind's tables before the device is asked; the
    // throwing onNext fails only after the issue and the store.
    const Case cases[] = {
        {"the kind's tables cannot be read", true, kNotIssuedText, true, 0},
        {"the next invoice cannot be prepared", false, kStoredThenFailedText, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.beforeDevice)
            Db::exec(QStringLiteral("alter table sys_bmzd rename to sys_bmzd_gone"));
        answer({DialogButton::Yes, DialogButton::Yes});
        FakeWindow w;
        w.fields = oneRow(QStringLiteral("北岸商贸"), QStringLiteral("咨询费"));
        // Throws a database error where the road starts the next invoice; in the first case the
        // road stops before getting there.
        w.onNext = [] { throw DbError(QStringLiteral("connection lost")); };
        // The road must catch both failures itself and report them in an error dialog.
        EXPECT_NO_THROW(runIssueRoad(w, *dm_, run));
        if (c.beforeDevice)
            Db::exec(QStringLiteral("alter table sys_bmzd_gone rename to sys_bmzd"));
        ASSERT_FALSE(dialogs_->service().shown.isEmpty());
        EXPECT_TRUE(texts().last().startsWith(c.text)) << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs_->service().shown.last().icon, DialogIcon::Error);
        // A failure before the device leaves the invoice editable; one after the store leaves it
        // locked on the issued invoice.
        EXPECT_EQ(w.enabled, c.enabled);
        EXPECT_EQ(deviceInvoices(statePath()).size(), c.issued);
        EXPECT_EQ(registerRows().size(), c.issued);
    }
}

TEST_P(IssueRoadEngines, AnInvoiceNotPrintedIsNotReportedAsPrinted)
{
    // The refund case refunds this invoice.
    const quint32 original = issueSimple();
    struct Case {
        int mode;
        QString said;    // instead of the printed invoice's text
        QString notSaid;
    };
    const Case cases[] = {
        {3, kNotPrintedNextText, kNextInvoiceText},
        {5, kRefundNotPrintedText, kRefundDoneText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const int before = int(registerRows().size());
        dm_->RefundedInvoiceNo = Invoice::invoiceNoText(original);
        answer({DialogButton::Yes, DialogButton::No});
        FakeWindow w;
        w.mode = c.mode;
        w.printed = false; // the printer set-up was cancelled
        w.fields = form({{QStringLiteral("付款单位"), c.mode == 5 ? Invoice::invoiceNoText(original) : QStringLiteral("北岸商贸")},
                         {QStringLiteral("项目1"), QStringLiteral("项目1")},
                         {QStringLiteral("数量1"), QStringLiteral("1")},
                         {QStringLiteral("金额1"), QStringLiteral("10.00")},
                         {QStringLiteral("小写"), QStringLiteral("10.00")}});
        runIssueRoad(w, *dm_, run);
        EXPECT_EQ(w.prints, 1);
        EXPECT_TRUE(texts().contains(c.said)) << texts().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(texts().contains(c.notSaid));
        // issued and stored all the same
        EXPECT_EQ(registerRows().size(), before + 1);
        // the form shows the code as printed: its last 12 digits
        EXPECT_EQ(fieldText(w.fields, QStringLiteral("机打代码")), kCode.right(12));
        readCodeAndNumber();
    }
}

TEST_P(IssueRoadEngines, ResetAfterAnIssueStartsTheNextInvoice)
{
    // Installed so that TfrmZCKP's print button runs the issue road; TearDown clears it.
    installIssueRoad();
    dm_->FormMode = 3;
    dm_->Payee = QStringLiteral("王五");
    TfrmZCKP f(nullptr, run);
    ASSERT_FALSE(f.closeRequested());
    auto set = [&](const char* name, const QString& value) {
        const TfrmZCKP::Field* fld = f.fieldByName(QString::fromUtf8(name));
        ASSERT_NE(fld, nullptr) << name;
        f.setFieldText(*fld, value);
    };
    auto text = [&](const char* name) { return f.fieldText(*f.fieldByName(QString::fromUtf8(name))); };
    qobject_cast<QComboBox*>(f.fieldByName(QStringLiteral("行业分类"))->widget)->setCurrentIndex(1);
    set("付款单位", QStringLiteral("北岸商贸"));
    set("项目1", QStringLiteral("咨询费"));
    set("数量1", QStringLiteral("2"));
    set("单价1", QStringLiteral("2.50"));
    const QString issued = dm_->InvoiceNo;
    answer({DialogButton::Yes, DialogButton::No});
    // Print runs the whole road, and No to the next invoice leaves the form locked on the issued
    // one.
    f.tlbbPrint->click();
    ASSERT_TRUE(texts().contains(kNextInvoiceText)) << texts().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(f.tlbbPrint->isEnabled()); // the issued invoice on show

    answer({});
    // Reset must offer the next number, clear the fields and unlock printing, all without a
    // dialog.
    f.tlbbReset->click();
    EXPECT_EQ(dm_->InvoiceNo, Invoice::invoiceNoText(issued.toLongLong() + 1));
    EXPECT_EQ(text("发票号码"), dm_->InvoiceNo);
    EXPECT_EQ(text("项目1"), QString());
    EXPECT_EQ(text("税控码"), QString());
    EXPECT_TRUE(f.tlbbPrint->isEnabled());
    EXPECT_TRUE(f.fieldByName(QStringLiteral("数量1"))->widget->isEnabled());
    EXPECT_TRUE(texts().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(registerRows().size(), 1);
}

TEST_P(IssueRoadEngines, NothingRunsTwiceOrClosesWhileTheIssueWaitsOnTheDevice)
{
    installIssueRoad();
    dm_->FormMode = 3;
    dm_->Payee = QStringLiteral("王五");
    TfrmZCKP f(nullptr, run);
    f.show();
    struct Seen {
        QStringList enabled; // tool buttons enabled while the device issued
        bool shownAfterEsc = false;
        bool shownAfterClose = false;
        QString numberAfterReset;
    } seen;
    bool inIssue = false;
    // The runner hooks the issue command: while the device issues, it tries Esc, close and reset,
    // and records which buttons were usable.
    setIssueRunnerOverride([&](CBaseData& c) {
        if (dynamic_cast<CMakeInvoiceData*>(&c)) {
            for (QToolButton* b : {f.tlbbReset, f.tlbbPreview, f.tlbbPrint, f.tlbbSetup, f.tlbbClose})
                if (b->isEnabled())
                    seen.enabled << b->objectName();
            inIssue = true;
            // Esc and close must not hide the form in the middle of an issue; the close is carried
            // out afterwards.
            f.reject(); // Esc
            seen.shownAfterEsc = f.isVisible();
            f.close();
            f.tlbbResetClick();
            seen.numberAfterReset = dm_->InvoiceNo;
        } else if (inIssue && dynamic_cast<CInvoiceUpByNumData*>(&c)) {
            seen.shownAfterClose = f.isVisible();
        }
        return run(c);
    });
    qobject_cast<QComboBox*>(f.fieldByName(QStringLiteral("行业分类"))->widget)->setCurrentIndex(1);
    f.setFieldText(*f.fieldByName(QStringLiteral("付款单位")), QStringLiteral("北岸商贸"));
    f.setFieldText(*f.fieldByName(QStringLiteral("项目1")), QStringLiteral("咨询费"));
    f.setFieldText(*f.fieldByName(QStringLiteral("数量1")), QStringLiteral("1"));
    f.setFieldText(*f.fieldByName(QStringLiteral("单价1")), QStringLiteral("3.00"));
    const QString offered = dm_->InvoiceNo;
    answer({DialogButton::Yes, DialogButton::No});
    f.tlbbPrint->click();
    EXPECT_TRUE(seen.enabled.isEmpty()) << seen.enabled.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(seen.shownAfterEsc);
    EXPECT_TRUE(seen.shownAfterClose);
    EXPECT_EQ(seen.numberAfterReset, offered); // the reset did not run in the middle of the issue
    EXPECT_TRUE(texts().contains(kNextInvoiceText)) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.isVisible());
    // Afterwards the buttons are back as the issued invoice wants them.
    EXPECT_TRUE(f.tlbbReset->isEnabled());
    EXPECT_TRUE(f.tlbbClose->isEnabled());
    EXPECT_FALSE(f.tlbbPrint->isEnabled());
    EXPECT_EQ(registerRows().size(), 1);
    // The close the program asked for during the issue follows it.
    QApplication::processEvents();
    EXPECT_FALSE(f.isVisible());
}

// Names each instance after its engine, so results show which database ran.
INSTANTIATE_TEST_SUITE_P(Engines, IssueRoadEngines, ::testing::ValuesIn(TestSupport::engines()),
                         [](const auto& info) { return std::string(TestSupport::engineName(info.param)); });
