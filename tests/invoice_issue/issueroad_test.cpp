// The issue road against the emulated device and the delivered database.
#include "tests/invoice_issue/issuefixture.h"
#include "invoice/invoicemodel.h"
#include "tests/support/device.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/localconfig.h"
#include "invoice/issuesupport.h"
#include "invoice/recovery.h"

#include <QPrinterInfo>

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
    Invoice::FormFields fields;
    int mode = 3;
    bool checks = true;
    bool enabled = true;
    int prints = 0;
    int nextStarts = 0;
    bool closed = false;
    QStringList printedSkm;

    QWidget* issueWidget() override { return nullptr; }
    int issueMode() const override { return mode; }
    int issueRowCount() const override { return 4; }
    Invoice::FormFields issueFields() const override { return fields; }
    void setIssueFields(const Invoice::FormFields& f) override { fields = f; }
    bool checkBeforeIssue() override { return checks; }
    void lockInvoice(bool e) override { enabled = e; }
    void printInvoice() override
    {
        ++prints;
        printedSkm << fieldText(fields, QStringLiteral("税控码"));
    }
    void refreshNumberLabels() override {}
    bool startNextInvoice() override
    {
        ++nextStarts;
        return true;
    }
    void closeInvoiceWindow() override { closed = true; }
};

class IssueRoadTest : public IssueFixture {
protected:
    void SetUp() override
    {
        IssueFixture::SetUp();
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
    const QString offered = dm_->InvoiceNo;
    ASSERT_EQ(issue(&f), 0);
    EXPECT_EQ(dm_->InvoiceNo, offered);
    EXPECT_EQ(dm_->DeviceAmount.toString2(), QStringLiteral("8.00"));

    QSqlQuery zb = Db::exec(QStringLiteral("select * from fp_zb"));
    ASSERT_TRUE(zb.next());
    EXPECT_EQ(zb.value("fpdm").toString(), kCode);
    EXPECT_EQ(zb.value("fphm").toLongLong(), offered.toLongLong());
    EXPECT_EQ(zb.value("nsrdjh").toString(), TestSupport::kTestTaxpayerId);
    EXPECT_EQ(zb.value("nsrmc").toString(), QStringLiteral("北京测试商贸有限公司"));
    EXPECT_EQ(zb.value("jqbh").toString(), dm_->MachineNo.mid(4, 12));
    EXPECT_EQ(zb.value("skm").toString().size(), 20);
    EXPECT_EQ(zb.value("fkhm").toString(), QStringLiteral("北岸商贸"));
    EXPECT_EQ(zb.value("skr").toString(), QStringLiteral("王五"));
    EXPECT_EQ(zb.value("kpr").toString(), QStringLiteral("张三"));
    EXPECT_EQ(zb.value("fpbz").toString(), QStringLiteral("1"));
    EXPECT_EQ(Money::fromVariant(zb.value("kpje")).toString2(), QStringLiteral("8.00"));
    EXPECT_EQ(zb.value("fpmc").toString(), dm_->TemplateName);
    const QString skm = zb.value("skm").toString();
    const QDate kprq = zb.value("kprq").toDate();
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
    readCodeAndNumber();

    // Mode 4: the window shows the stored invoice negated.
    dm_->RefundedInvoiceNo = refunded;
    dm_->RefundedInvoiceCode = kCode;
    Invoice::FormFields red = form({{QStringLiteral("付款单位"), refunded},
                            {QStringLiteral("项目1"), QStringLiteral("A")},
                            {QStringLiteral("数量1"), QStringLiteral("-1")},
                            {QStringLiteral("金额1"), QStringLiteral("-50.00")},
                            {QStringLiteral("小写"), QStringLiteral("-50.00")}});
    ASSERT_EQ(issue(&red, 4), 0);
    const qint64 a = refunded.toLongLong();
    const qint64 b = dm_->InvoiceNo.toLongLong();
    EXPECT_EQ(registerRows(), (QStringList{QStringLiteral("%1:1:50.00").arg(a), QStringLiteral("%1:2:50.00:%2").arg(b).arg(a)}));
    EXPECT_EQ(fieldText(red, QStringLiteral("小写")), QStringLiteral("-50.00"));
}

TEST_F(IssueRoadTest, StockFollowsIssueAndRefund)
{
    dm_->InventoryEnabled = 1;
    Db::exec(QStringLiteral("insert into qy_blwh(blh, blmc, sm) values(5, '粮油', 2)"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid, plumc, kc, blh) values(1, '大米', 10, 5)"));
    auto stock = [] { return Money::fromVariant(Db::scalar(QStringLiteral("select kc from qy_blmx where pluid=1"))).toString2(); };

    Invoice::FormFields sale = form({{QStringLiteral("项目1"), QStringLiteral("大米")},
                             {QStringLiteral("数量1"), QStringLiteral("3")},
                             {QStringLiteral("金额1"), QStringLiteral("30.00")},
                             {QStringLiteral("小写"), QStringLiteral("30.00")}});
    ASSERT_EQ(issue(&sale), 0);
    EXPECT_EQ(stock(), QStringLiteral("7.00"));
    EXPECT_EQ(Db::scalar(QStringLiteral("select sm from fp_itemsnew where id=1")).toInt(), 2);

    dm_->RefundedInvoiceNo = dm_->InvoiceNo;
    readCodeAndNumber();
    Invoice::FormFields back = form({{QStringLiteral("项目1"), QStringLiteral("大米")},
                             {QStringLiteral("数量1"), QStringLiteral("-3")},
                             {QStringLiteral("金额1"), QStringLiteral("-30.00")},
                             {QStringLiteral("小写"), QStringLiteral("-30.00")}});
    ASSERT_EQ(issue(&back, 4), 0);
    EXPECT_EQ(stock(), QStringLiteral("10.00"));
}

TEST_F(IssueRoadTest, ARefusedStoreSaysSoRollsBackAndTheRecoveryFindsTheInvoice)
{
    issueSimple();
    Db::exec(QStringLiteral("create trigger refuse before insert on fp_zb begin select raise(abort, 'disk is full'); end"));
    Invoice::FormFields f = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                          {QStringLiteral("数量1"), QStringLiteral("1")},
                          {QStringLiteral("金额1"), QStringLiteral("12.50")},
                          {QStringLiteral("小写"), QStringLiteral("12.50")}});
    const quint32 lost = dm_->InvoiceNo.toUInt();
    FakeWindow w;
    w.fields = f;
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    runIssueRoad(w, *dm_, run);
    const QStringList texts = dialogs_->service().texts();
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
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next);
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = {DialogButton::Yes, next ? DialogButton::Yes : DialogButton::No};
        FakeWindow w;
        w.fields = form({{QStringLiteral("项目1"), QStringLiteral("A")},
                         {QStringLiteral("数量1"), QStringLiteral("1")},
                         {QStringLiteral("金额1"), QStringLiteral("1.00")},
                         {QStringLiteral("小写"), QStringLiteral("1.00")}});
        const QString number = dm_->InvoiceNo;
        runIssueRoad(w, *dm_, run);
        EXPECT_EQ(dialogs_->service().texts(),
                  (QStringList{QStringLiteral("请放入发票名称为") + dm_->TemplateName + QStringLiteral("\r\n发票号码为[") + number
                                   + QStringLiteral("]的发票，按是开始打印"),
                               kNextInvoiceText}));
        EXPECT_EQ(w.prints, 1);
        EXPECT_EQ(w.printedSkm.value(0).size(), 24); // five groups of four
        EXPECT_EQ(w.enabled, next);
        EXPECT_EQ(w.nextStarts, next ? 1 : 0);
        readCodeAndNumber();
    }
    EXPECT_EQ(registerRows().size(), 2);
}

TEST_F(IssueRoadTest, RealTimeUploadGoesToTheSenderAfterTheStoreOrSaysItWasNotMade)
{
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
            EXPECT_EQ(sent, (QList<QPair<quint32, unsigned>>{{number, 1125u}}));
            EXPECT_EQ(storedWhenSent, before + 1);
            EXPECT_FALSE(dialogs_->service().texts().contains(kUploadUnavailableText));
        } else {
            ASSERT_EQ(dialogs_->service().shown.size(), 3);
            EXPECT_EQ(dialogs_->service().shown[1].text, kUploadUnavailableText);
            EXPECT_EQ(dialogs_->service().shown[1].icon, DialogIcon::Error);
        }
        readCodeAndNumber();
    }
    setRealTimeSender({});
}

TEST_F(IssueRoadTest, ARefundFromTheRoadClosesTheWindowWithItsMessage)
{
    const quint32 original = issueSimple();
    dm_->RefundedInvoiceNo = Invoice::invoiceNoText(original);
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    FakeWindow w;
    w.mode = 5;
    w.fields = form({{QStringLiteral("付款单位"), Invoice::invoiceNoText(original)},
                     {QStringLiteral("项目1"), QStringLiteral("项目1")},
                     {QStringLiteral("数量1"), QStringLiteral("1")},
                     {QStringLiteral("金额1"), QStringLiteral("10.00")},
                     {QStringLiteral("小写"), QStringLiteral("10.00")}});
    runIssueRoad(w, *dm_, run);
    EXPECT_EQ(dialogs_->service().lastText(), kRefundDoneText);
    EXPECT_TRUE(w.closed);
    EXPECT_EQ(fieldText(w.fields, QStringLiteral("小写")), QStringLiteral("-10.00"));
    EXPECT_EQ(registerRows().last(), QStringLiteral("%1:2:10.00:%2").arg(dm_->InvoiceNo.toLongLong()).arg(original));
}
