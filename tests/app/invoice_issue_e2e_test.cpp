// The issue road end to end through the real windows: invoices issued in a row in the invoice
// window, a refund from the main list, keyed-in refunds, blank voids, distribution; afterwards the
// register, the kind's tables, the distribution log and the device's fiscal memory agree, and
// every print went to PDF with the issued values.
#include "tests/invoice_issue/issuefixture.h"

#include "app/main/tfrmmain.h"
#include "core/db/database.h"
#include "core/localconfig.h"
#include "core/windowregistry.h"
#include "device/tfrmpackage.h"
#include "invoice/invoicemodel.h"
#include "invoice/issuesupport.h"
#include "invoice/issuewindows.h"
#include "invoice/recovery.h"
#include "invoice/recoverywindow.h"
#include "invoice/tfrmfpff.h"
#include "invoice/tfrmfpkj.h"
#include "invoice/tfrmtpkp.h"
#include "invoice/tfrmzckp.h"
#include "print/invoiceprinter.h"
#include "tests/support/device.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <map>

namespace {

struct Row {
    const char* item;
    const char* qty;
    const char* price;
};

class EndToEnd : public IssueFixture {
protected:
    // Three short rolls: A in the device, B and C on the user card.
    std::vector<emu::Roll> rolls() const override
    {
        return {emu::Roll{kCode.toStdString(), 1, 10}, emu::Roll{kCode.toStdString(), 11, 20},
                emu::Roll{kCode.toStdString(), 21, 30}};
    }
    void SetUp() override
    {
        IssueFixture::SetUp();
        if (HasFatalFailure())
            return;
        QDir(root()).mkpath(QStringLiteral("pdf"));
        LocalConfig::setValue(QStringLiteral("print/pdf"), root() + QStringLiteral("/pdf/"));
        Invoice::registerIssueWindows();
        // The main list opens the invoice window with the synchronous runner.
        registerWindow(QStringLiteral("atZckp"), [this](QWidget* parent) {
            TfrmZCKP f(parent, run);
            if (onZckp)
                QTimer::singleShot(0, &f, [this, &f] { onZckp(f); });
            f.exec();
        });
        for (const char* name : {"咨询费", "服务费", "材料费", "运输费"})
            Db::exec(QStringLiteral("insert into dm_kpxm(nsrdjh, xmmc, sm) values(:n, :x, 1)"),
                     {{QStringLiteral("n"), dm_->TaxpayerId}, {QStringLiteral("x"), QString::fromUtf8(name)}});
        Db::exec(QStringLiteral("insert into dm_khxx(id, nsrdjh, khmc, pyjm) values(1, :n, '北岸商贸', 'BASM')"),
                 {{QStringLiteral("n"), dm_->TaxpayerId}});
    }

    static QString text(TfrmZCKP& f, const QString& name)
    {
        const TfrmZCKP::Field* fld = f.fieldByName(name);
        return fld ? f.fieldText(*fld) : QStringLiteral("<missing>");
    }
    static void set(TfrmZCKP& f, const QString& name, const QString& value)
    {
        const TfrmZCKP::Field* fld = f.fieldByName(name);
        ASSERT_NE(fld, nullptr) << name.toStdString();
        f.setFieldText(*fld, value);
    }
    static void type(TfrmZCKP& f, const QString& name, const QString& keys)
    {
        const TfrmZCKP::Field* fld = f.fieldByName(name);
        ASSERT_NE(fld, nullptr) << name.toStdString();
        auto* e = qobject_cast<QLineEdit*>(fld->widget);
        ASSERT_NE(e, nullptr) << name.toStdString();
        e->clear();
        e->setFocus();
        QTest::keyClicks(e, keys);
    }
    // Fills the form row by row (index in `rows` = form row - 1; a null item leaves it empty).
    static void fill(TfrmZCKP& f, const QString& payer, const QList<Row>& rows)
    {
        if (!payer.isEmpty())
            set(f, QStringLiteral("付款单位"), payer);
        if (auto* industry = qobject_cast<QComboBox*>(f.fieldByName(QStringLiteral("行业分类"))->widget))
            if (industry->currentText().isEmpty() && industry->count() > 0)
                industry->setEditText(industry->itemText(industry->count() - 1));
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows[i].item)
                continue;
            const QString n = QString::number(i + 1);
            set(f, QStringLiteral("项目") + n, QString::fromUtf8(rows[i].item));
            type(f, QStringLiteral("数量") + n, QString::fromLatin1(rows[i].qty));
            type(f, QStringLiteral("单价") + n, QString::fromLatin1(rows[i].price));
        }
    }
    void answer(QList<DialogButton> a)
    {
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = a;
    }
    QStringList texts() const { return dialogs_->service().texts(); }

    std::function<void(TfrmZCKP&)> onZckp;
};

// The same over both database engines.
class EndToEndEngines : public EndToEnd, public ::testing::WithParamInterface<DbEngine> {
protected:
    DbEngine engine() const override { return GetParam(); }
};

// Device records of numbers 1..30: number -> "kind:amount:taxcode:refunded".
std::map<quint32, QString> deviceMemory(const DeviceRunner& run)
{
    RecordCollector records;
    records.registerFor(DeviceRecords::InvoiceMessage);
    CInvoiceUpByNumData cmd;
    cmd.FirstNo = 1;
    cmd.LastNo = 30;
    run(cmd);
    DeviceMessageReceiver::unregisterAll();
    std::map<quint32, QString> out;
    for (const QByteArray& b : records.records())
        if (const auto r = DeviceInvoiceRecord::parse(b))
            out[r->number] = QStringLiteral("%1:%2:%3:%4").arg(r->kind).arg(r->amount().toString2(), r->taxCode).arg(r->refundedNo);
    return out;
}

std::map<quint32, QString> registerMemory()
{
    std::map<quint32, QString> out;
    QSqlQuery q = Db::exec(QStringLiteral("select fphm, fpbz, kpje, skm, yfphm from fp_zb"));
    while (q.next())
        out[quint32(q.value(0).toLongLong())] = QStringLiteral("%1:%2:%3:%4")
                                                    .arg(q.value(1).toString(), Money::fromVariant(q.value(2)).toString2(),
                                                         q.value(3).toString())
                                                    .arg(q.value(4).toLongLong());
    return out;
}

QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The main window's list queried for the invoice numbers 1 to 30.
QTableView* listByNumbers(TfrmMain& main)
{
    main.findChild<QRadioButton*>(QStringLiteral("rbFphm"))->click();
    main.findChild<QLineEdit*>(QStringLiteral("edtQshm"))->setText(QStringLiteral("1"));
    main.findChild<QLineEdit*>(QStringLiteral("edtZzhm"))->setText(QStringLiteral("30"));
    main.findChild<QPushButton*>(QStringLiteral("bbtnQueryByNo"))->click();
    return main.findChild<QTableView*>(QStringLiteral("lvMain"));
}

} // namespace

TEST_F(EndToEnd, IssueRefundVoidAndDistributeThroughTheWindows)
{
    // ---- three invoices in a row in one invoice window
    dm_->Payee = QStringLiteral("王五");
    dm_->FormMode = 3;
    TfrmZCKP f(nullptr, run);
    ASSERT_FALSE(f.closeRequested());
    ASSERT_TRUE(f.tlbbPrint->isEnabled());
    QStringList issuedTotals;
    const QList<QList<Row>> invoices = {
        {{"咨询费", "2", "2.50"}, {"服务费", "1", "10"}, {"材料费", "3", "1.10"}, {"运输费", "1", "0.70"}},
        {{"咨询费", "1", "5"}, {nullptr, nullptr, nullptr}, {"服务费", "2", "4"}},
        {{"材料费", "4", "2.25"}},
    };
    for (int i = 0; i < invoices.size(); ++i) {
        SCOPED_TRACE(i);
        const QString number = dm_->InvoiceNo;
        EXPECT_EQ(text(f, QStringLiteral("发票号码")), number);
        fill(f, QStringLiteral("北岸商贸"), invoices[i]);
        issuedTotals << text(f, QStringLiteral("小写"));
        const bool last = i == invoices.size() - 1;
        answer({DialogButton::Yes, last ? DialogButton::No : DialogButton::Yes});
        f.tlbbPrint->click();
        EXPECT_TRUE(texts().contains(kNextInvoiceText)) << texts().join(QLatin1Char('|')).toStdString();
        if (!last) {
            EXPECT_TRUE(f.tlbbPrint->isEnabled());
            EXPECT_EQ(dm_->InvoiceNo, Invoice::invoiceNoText(number.toLongLong() + 1));
            EXPECT_EQ(text(f, QStringLiteral("项目1")), QString()); // a fresh form
        }
    }
    EXPECT_EQ(issuedTotals, (QStringList{QStringLiteral("19.00"), QStringLiteral("13.00"), QStringLiteral("9.00")}));
    EXPECT_FALSE(f.tlbbPrint->isEnabled()); // "No": the issued invoice stays on show
    EXPECT_EQ(text(f, QStringLiteral("机打号码")), QStringLiteral("00000003"));
    EXPECT_EQ(text(f, QStringLiteral("税控码")).size(), 24);
    f.close();

    // ---- refund of invoice 1 from the main list (mode 4)
    {
        TfrmMain main;
        main.setCommandRunner([](CBaseData& c) { runCommandSync(&c); });
        auto* list = listByNumbers(main);
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, InvoiceList::ColNumber).data().toString() == QStringLiteral("00000001"))
                row = r;
        ASSERT_GE(row, 0);
        list->selectRow(row);
        bool refunded = false;
        onZckp = [&](TfrmZCKP& w) {
            EXPECT_EQ(w.mode(), 4);
            EXPECT_EQ(text(w, QStringLiteral("小写")), QStringLiteral("-19.00"));
            answer({DialogButton::Yes});
            w.tlbbPrint->click();
            refunded = texts().contains(kRefundDoneText);
        };
        main.findChild<QPushButton*>(QStringLiteral("bbtnFpkj"))->click();
        EXPECT_TRUE(refunded) << texts().join(QLatin1Char('|')).toStdString();
        onZckp = nullptr;
    }

    // ---- keyed-in refunds (mode 5) through the refund start
    // Invoice 2 is on the device but the register lost it: the total must equal the device's.
    Db::exec(QStringLiteral("delete from fp_zb where fphm=2"));
    auto refundStart = [&](const QString& number, bool oldRed, const std::function<void(TfrmZCKP&)>& drive) {
        onZckp = drive;
        TfrmTpkp t;
        t.edtFpdm->setText(kCode.right(12));
        t.edtFphm->setText(number);
        t.edtConfirm->setText(number);
        t.CheckBox1->setChecked(oldRed);
        answer({DialogButton::Yes, DialogButton::Yes});
        t.bbtnOkClick();
        onZckp = nullptr;
    };
    refundStart(QStringLiteral("2"), false, [&](TfrmZCKP& w) {
        EXPECT_EQ(w.mode(), 5);
        EXPECT_TRUE(dm_->RefundedOnDeviceOnly);
        fill(w, QString(), {{"咨询费", "1", "5"}});
        answer({DialogButton::Yes});
        w.tlbbPrint->click(); // 5.00 against the device's 13.00: refused by the check
        EXPECT_FALSE(texts().contains(kRefundDoneText)) << texts().join(QLatin1Char('|')).toStdString();
        type(w, QStringLiteral("数量3"), QStringLiteral("2"));
        set(w, QStringLiteral("项目3"), QStringLiteral("服务费"));
        type(w, QStringLiteral("单价3"), QStringLiteral("4"));
        answer({DialogButton::Yes});
        w.tlbbPrint->click();
        EXPECT_TRUE(texts().contains(kRefundDoneText)) << texts().join(QLatin1Char('|')).toStdString();
    });
    // Invoice 3 as an old-version red invoice: keyed in, no comparison with the device.
    refundStart(QStringLiteral("3"), true, [&](TfrmZCKP& w) {
        EXPECT_EQ(w.mode(), 5);
        EXPECT_FALSE(dm_->RefundedOnDeviceOnly);
        fill(w, QString(), {{"材料费", "1", "3"}});
        answer({DialogButton::Yes});
        w.tlbbPrint->click();
        EXPECT_TRUE(texts().contains(kRefundDoneText)) << texts().join(QLatin1Char('|')).toStdString();
    });

    // ---- blank voids: one number, then the rest of the roll until the operator says No
    {
        TfrmFpkj v;
        answer({});
        ASSERT_TRUE(v.FormCreate());
        answer({DialogButton::Yes});
        EXPECT_EQ(v.UpdateZffp(), 0);
    }
    {
        TfrmFpkj v;
        answer({});
        ASSERT_TRUE(v.FormCreate());
        v.cbxTotal->setChecked(true);
        // 8, 9, 10 voided; then the roll is used up and dispensing the next one is declined.
        answer({DialogButton::Yes, DialogButton::Yes, DialogButton::Yes, DialogButton::No});
        EXPECT_EQ(v.UpdateZffp(), -1);
        EXPECT_EQ(texts().last(), QStringLiteral("是否自动从用户卡中，分发下一张发票并空白作废?"));
    }

    // ---- distribution: roll B by number range, roll C to memory (shown); both logged
    {
        TfrmFpff d;
        d.rbSkkfph->click();
        d.edtQsh->setText(QStringLiteral("11"));
        d.edtZzh->setText(QStringLiteral("20"));
        answer({DialogButton::Yes});
        d.tlbbFfClick();
        EXPECT_EQ(texts().last(), QStringLiteral("分发发票成功!"));
        d.rbMemory->click();
        answer({DialogButton::Yes});
        d.tlbbFfClick();
        EXPECT_EQ(d.edtQshShow->text(), QStringLiteral("00000021"));
        EXPECT_EQ(d.edtZzhShow->text(), QStringLiteral("00000030"));
    }

    // ---- the register, the kind's tables, the log and the fiscal memory agree row by row
    // (invoice 2's register row was deleted above on purpose; the recovery brings it back)
    const RecoveryReport lost = InvoiceRecovery(*dm_).scan();
    ASSERT_EQ(lost.missing.size(), 1);
    QString error;
    ASSERT_EQ(InvoiceRecovery(*dm_).store(lost.missing, &error), 1) << error.toStdString();

    const std::map<quint32, QString> device = deviceMemory(run);
    EXPECT_EQ(registerMemory(), device);
    ASSERT_EQ(device.size(), 10u);
    EXPECT_EQ(device.at(4).left(8), QStringLiteral("2:19.00:"));
    EXPECT_TRUE(device.at(4).endsWith(QStringLiteral(":1")));
    EXPECT_TRUE(device.at(5).startsWith(QStringLiteral("2:13.00:")));
    EXPECT_TRUE(device.at(6).startsWith(QStringLiteral("2:3.00:")));
    for (quint32 n : {7u, 8u, 9u, 10u})
        EXPECT_EQ(device.at(n), QStringLiteral("3:0.00::0"));

    // Header and line rows: one header and four lines for each issued or refunded invoice.
    QStringList headers;
    QSqlQuery ty = Db::exec(QStringLiteral("select fphm, skm, kpje from fp_ty order by fphm"));
    while (ty.next())
        headers << QStringLiteral("%1:%2").arg(ty.value(0).toLongLong()).arg(
            ty.value(1).toString() == device.at(quint32(ty.value(0).toLongLong())).section(QLatin1Char(':'), 2, 2)
                ? QStringLiteral("true")
                : QStringLiteral("false"));
    EXPECT_EQ(headers, (QStringList{"1:true", "2:true", "3:true", "4:true", "5:true", "6:true"}));
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_itemsnew")).toInt(), 24);
    QStringList second;
    QSqlQuery items = Db::exec(QStringLiteral("select id, xmmc from fp_itemsnew where fphm=2 order by id"));
    while (items.next())
        second << items.value(0).toString() + QLatin1Char(':') + items.value(1).toString();
    EXPECT_EQ(second, (QStringList{QStringLiteral("1:咨询费"), QStringLiteral("2:"), QStringLiteral("3:服务费"), QStringLiteral("4:")}));
    QStringList log;
    QSqlQuery fpfs = Db::exec(QStringLiteral("select hmd from fp_fpfs"));
    while (fpfs.next())
        log << fpfs.value(0).toString();
    EXPECT_EQ(log, (QStringList{QStringLiteral("00000011-00000020"), QStringLiteral("00000021-00000030")}));

    // Every print went to PDF and shows the issued number and tax-control code.
    const QStringList pdfs = QDir(root() + QStringLiteral("/pdf")).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pdfs.size(), 6) << pdfs.join(QLatin1Char(' ')).toStdString();
    QStringList printed;
    for (const QString& file : pdfs) {
        // Blanks dropped: the code prints in groups of four.
        const QString t = pdfText(root() + QStringLiteral("/pdf/") + file).remove(QRegularExpression(QStringLiteral("\\s")));
        for (quint32 n = 1; n <= 6; ++n)
            if (t.contains(Invoice::invoiceNoText(n)) && t.contains(device.at(n).section(QLatin1Char(':'), 2, 2)))
                printed << QString::number(n);
    }
    printed.sort();
    printed.removeDuplicates();
    EXPECT_EQ(printed, (QStringList{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(EndToEnd, TheMainWindowChecksTheRegisterOnceAfterGoingOnline)
{
    const quint32 lost = issueSimple();
    Db::exec(QStringLiteral("delete from fp_zb where fphm=:n"), {{QStringLiteral("n"), qint64(lost)}});

    int shown = 0;
    QStringList listed;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<RecoveryWindow*>(QApplication::activeModalWidget())) {
            ++shown;
            for (int r = 0; r < w->lvMissing->rowCount(); ++r)
                listed << w->lvMissing->item(r, 1)->text();
            w->close();
        }
    });
    poll->start(50);
    {
        TfrmMain main;
        main.setCommandRunner([](CBaseData& c) { runCommandSync(&c); });
        main.FormActivate();
        main.FormActivate(); // a second activation checks nothing again
    }
    delete poll;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(listed, QStringList{Invoice::invoiceNoText(lost)});
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_zb")).toInt(), 0); // nothing stored unasked
}

// A double click in the main list opens the stored invoice in mode 6; its print button prints it
// again exactly as the first print did (the payee and the machine-printed code included, a
// refund negated), without a device command and without a new row.
TEST_P(EndToEndEngines, AStoredInvoiceIsReprintedAsItWasIssued)
{
    dm_->Payee = QStringLiteral("王五");
    QString firstPrint[2]; // normal invoice, its refund
    QString numbers[2];
    {
        dm_->FormMode = 3;
        TfrmZCKP f(nullptr, run);
        fill(f, QStringLiteral("北岸商贸"), {{"咨询费", "2", "2.50"}, {nullptr, nullptr, nullptr}, {"服务费", "1", "10"}});
        numbers[0] = dm_->InvoiceNo;
        answer({DialogButton::Yes, DialogButton::No});
        f.tlbbPrint->click();
        firstPrint[0] = pdfText(PrintOutput::lastPdfFile());
    }
    {
        dm_->FormMode = 4;
        dm_->RefundedInvoiceCode = kCode;
        dm_->RefundedInvoiceNo = numbers[0];
        TfrmZCKP f(nullptr, run);
        answer({DialogButton::Yes});
        f.tlbbPrint->click();
        ASSERT_TRUE(texts().contains(kRefundDoneText)) << texts().join(QLatin1Char('|')).toStdString();
        numbers[1] = dm_->InvoiceNo;
        firstPrint[1] = pdfText(PrintOutput::lastPdfFile());
    }
    ASSERT_TRUE(firstPrint[0].contains(QStringLiteral("王五")));
    ASSERT_TRUE(firstPrint[0].contains(kCode.right(12)));
    dm_->Payee = QStringLiteral("赵六"); // the setting changed since: the reprint keeps the issued payee

    CCurrentInvoiceNumUpData before;
    ASSERT_EQ(run(before), 0);
    const int rows = Db::scalar(QStringLiteral("select count(*) from fp_zb")).toInt();
    TfrmMain main;
    main.setCommandRunner([](CBaseData& c) { runCommandSync(&c); });
    auto* list = listByNumbers(main);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        int row = -1;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, InvoiceList::ColNumber).data().toString() == numbers[i])
                row = r;
        ASSERT_GE(row, 0);
        QString reprinted;
        bool lockedAfterNo = false;
        onZckp = [&](TfrmZCKP& w) {
            EXPECT_EQ(w.mode(), 6);
            EXPECT_TRUE(w.tlbbPrint->isEnabled());
            answer({DialogButton::No}); // no paper in yet: nothing printed, the form stays locked
            w.tlbbPrint->click();
            lockedAfterNo = w.tlbbPrint->isEnabled() && !w.fieldByName(QStringLiteral("付款单位"))->widget->isEnabled();
            const QString last = PrintOutput::lastPdfFile();
            answer({DialogButton::Yes});
            w.tlbbPrint->click();
            if (PrintOutput::lastPdfFile() != last)
                reprinted = pdfText(PrintOutput::lastPdfFile());
            w.close();
        };
        emit list->doubleClicked(list->model()->index(row, 0));
        onZckp = nullptr;
        EXPECT_TRUE(lockedAfterNo);
        EXPECT_EQ(reprinted.toStdString(), firstPrint[i].toStdString());
    }
    CCurrentInvoiceNumUpData after;
    ASSERT_EQ(run(after), 0);
    EXPECT_EQ(after.InvoiceNo, before.InvoiceNo);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_zb")).toInt(), rows);
}

// An invoice the database lost comes back through "发票数据核对" with its payer and lines, the
// main list shows it at once, and it is refunded and reprinted like any other.
TEST_P(EndToEndEngines, ARecoveredInvoiceIsListedRefundedAndReprinted)
{
    dm_->Payee = QStringLiteral("王五");
    Db::exec(QStringLiteral("insert into t_user(u_id, u_name, u_password, qx) values('01', '张三', 'x', '开票员')"));
    QString number, firstPrint;
    {
        dm_->FormMode = 3;
        TfrmZCKP f(nullptr, run);
        fill(f, QStringLiteral("北岸商贸"), {{"咨询费", "2", "2.50"}, {"服务费", "1", "55"}});
        number = dm_->InvoiceNo;
        answer({DialogButton::Yes, DialogButton::No});
        f.tlbbPrint->click();
        ASSERT_TRUE(texts().contains(kNextInvoiceText)) << texts().join(QLatin1Char('|')).toStdString();
        firstPrint = pdfText(PrintOutput::lastPdfFile());
    }
    for (const char* t : {"fp_zb", "fp_ty", "fp_itemsnew"})
        Db::exec(QStringLiteral("delete from ") + QLatin1String(t));

    TfrmMain main;
    main.setCommandRunner([](CBaseData& c) { runCommandSync(&c); });
    dm_->DeviceOnline = true;
    dm_->DeviceInitialised = true;
    auto* list = listByNumbers(main);
    ASSERT_EQ(list->model()->rowCount(), 0);
    QString payerColumn;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (auto* w = qobject_cast<RecoveryWindow*>(QApplication::activeModalWidget())) {
            poll->stop();
            if (w->lvMissing->rowCount() > 0)
                payerColumn = w->lvMissing->item(0, 7)->text();
            else
                payerColumn = w->lblSummary->text();
            answer({DialogButton::Yes});
            w->bbtnSaveClick();
            w->close();
        }
    });
    poll->start(50);
    main.action(QStringLiteral("atFpsjhd"))->trigger();
    delete poll;
    EXPECT_EQ(payerColumn, QStringLiteral("付款方:北岸商贸; 项目:咨询费×2、服务费×1"));
    ASSERT_EQ(list->model()->rowCount(), 1); // the list shows it without pressing 查询
    EXPECT_EQ(list->model()->index(0, InvoiceList::ColNumber).data().toString(), number);

    // Reprint: the device's values and the stored lines; the prices, the industry and the payee
    // were on the form only.
    QString reprinted;
    onZckp = [&](TfrmZCKP& w) {
        const QString first = PrintOutput::lastPdfFile();
        answer({DialogButton::Yes});
        w.tlbbPrint->click();
        if (PrintOutput::lastPdfFile() != first)
            reprinted = pdfText(PrintOutput::lastPdfFile());
        w.close();
    };
    emit list->doubleClicked(list->model()->index(0, 0));
    const auto withoutPrices = [](QString t) {
        for (const char* onFormOnly : {"2.50", "55.00", "其他", "王五"})
            t.replace(QString::fromUtf8(onFormOnly), QString());
        return t.remove(QRegularExpression(QStringLiteral("\\s")));
    };
    EXPECT_EQ(withoutPrices(reprinted).toStdString(), withoutPrices(firstPrint).toStdString());
    EXPECT_TRUE(reprinted.contains(QStringLiteral("北岸商贸")));

    // Refund from the main list: the stored lines make the red invoice.
    list->selectRow(0);
    bool refunded = false;
    onZckp = [&](TfrmZCKP& w) {
        EXPECT_EQ(w.mode(), 4);
        EXPECT_EQ(text(w, QStringLiteral("小写")), QStringLiteral("-60.00"));
        EXPECT_EQ(text(w, QStringLiteral("项目2")), QStringLiteral("服务费"));
        answer({DialogButton::Yes});
        w.tlbbPrint->click();
        refunded = texts().contains(kRefundDoneText);
        EXPECT_FALSE(texts().contains(QStringLiteral("开票金额不能为零!"))) << texts().join(QLatin1Char('|')).toStdString();
        if (!refunded)
            w.close();
    };
    main.findChild<QPushButton*>(QStringLiteral("bbtnFpkj"))->click();
    onZckp = nullptr;
    EXPECT_TRUE(refunded) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(registerRows().size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, EndToEndEngines, ::testing::ValuesIn(TestSupport::engines()),
                         [](const auto& info) { return std::string(TestSupport::engineName(info.param)); });
