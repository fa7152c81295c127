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
#include "tests/support/device.h"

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
        main.findChild<QRadioButton*>(QStringLiteral("rbFphm"))->click();
        main.findChild<QLineEdit*>(QStringLiteral("edtQshm"))->setText(QStringLiteral("1"));
        main.findChild<QLineEdit*>(QStringLiteral("edtZzhm"))->setText(QStringLiteral("30"));
        main.findChild<QPushButton*>(QStringLiteral("bbtnQueryByNo"))->click();
        auto* list = main.findChild<QTableView*>(QStringLiteral("lvMain"));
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

    // ---- distribution: roll B by number range (logged), roll C to memory (shown only)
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
    EXPECT_EQ(log, QStringList{QStringLiteral("00000011-00000020")});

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
