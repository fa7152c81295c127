// Recovery of invoices the database lost: a process killed between the device's issue and the
// commit, voids and refunds that were never stored, and rows the device does not know.
#include "tests/invoice_issue/issuefixture.h"
#include "invoice/invoicemodel.h"
#include "tests/support/device.h"

#include "core/db/database.h"
#include "device/commands.h"
#include "invoice/recovery.h"
#include "invoice/recoverywindow.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

#include <csignal>
#include <sys/types.h>

namespace {

// Turns each device invoice into "number:kind" so a test can compare the whole missing list, order
// included, with one string list; invoice 42 of kind 1 becomes "42:1".
QStringList numbers(const QList<DeviceInvoice>& list)
{
    QStringList out;
    for (const DeviceInvoice& d : list)
        out << QStringLiteral("%1:%2").arg(d.record.number).arg(d.record.kind);
    return out;
}

// Runs on the fixture's default database engine; only RecoveryEngines tests repeat over every
// engine.
class RecoveryTest : public IssueFixture {};

// The same over both database engines.
class RecoveryEngines : public IssueFixture, public ::testing::WithParamInterface<DbEngine> {
protected:
    // Returns the test parameter, so each TEST_P below runs once for every engine the
    // instantiation at the end of the file supplies.
    DbEngine engine() const override { return GetParam(); }
};

} // namespace

TEST_F(RecoveryTest, AProcessKilledBetweenIssueAndCommitLeavesExactlyOneInvoiceToRecover)
{
    // This stored invoice must not be reported, so the scan has to tell committed rows from lost
    // ones.
    issueSimple(); // a stored invoice before it

    QProcess child;
    // The helper gets the fixture's root() as its only argument and must print a line starting
    // with "ISSUED " followed by the number the device gave.
    child.setProgram(QStringLiteral(INVDESK_CRASH_HELPER));
    child.setArguments({root()});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    // Output can arrive in pieces, so reading goes on until a newline is seen or 20 seconds pass
    // with nothing new.
    while (!out.contains('\n') && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    // Stderr is attached to the failure message so a helper that failed to issue shows why.
    ASSERT_TRUE(out.startsWith("ISSUED ")) << out.toStdString() << child.readAllStandardError().toStdString();
    // mid(7) skips the seven characters of "ISSUED "; "ISSUED 123\n" gives 123, and trimmed()
    // drops the newline.
    const quint32 issued = out.mid(7).trimmed().toUInt();
    ::kill(pid_t(child.processId()), SIGKILL);
    // SIGKILL leaves the child no chance to finish its commit, so it must end with CrashExit.
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    // No register row for the number proves the kill came after the device issued but before the
    // database committed.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_zb where fphm=:n"), {{QStringLiteral("n"), qint64(issued)}}).toInt(), 0);

    // After a restart: the device holds it, the register does not.
    InvoiceRecovery recovery(*dm_);
    const RecoveryReport report = recovery.scan();
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    // Exactly one missing invoice, of kind 1; the invoice stored before the crash is not listed.
    EXPECT_EQ(numbers(report.missing), QStringList{QStringLiteral("%1:1").arg(issued)});
    EXPECT_TRUE(report.unknown.isEmpty());
    EXPECT_TRUE(report.ambiguous.isEmpty());

    QString error;
    // store returns how many invoices it wrote, here the one from the scan.
    ASSERT_EQ(recovery.store(report.missing, &error), 1) << error.toStdString();
    QSqlQuery row = Db::exec(QStringLiteral("select * from fp_zb where fphm=:n"), {{QStringLiteral("n"), qint64(issued)}});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value("fpdm").toString(), kCode);
    EXPECT_EQ(row.value("fpbz").toString(), QStringLiteral("1"));
    EXPECT_EQ(Money::fromVariant(row.value("kpje")).toString2(), QStringLiteral("66.60"));
    EXPECT_EQ(row.value("skm").toString(), report.missing[0].record.taxCode);
    EXPECT_EQ(row.value("skm").toString().size(), 20);
    // A normal sale's machine column holds 12 characters of MachineNo from index 4, unlike the
    // void further down, which keeps it whole.
    EXPECT_EQ(row.value("jqbh").toString(), dm_->MachineNo.mid(4, 12));
    EXPECT_EQ(row.value("fkhm").toString(), QStringLiteral("北岸商贸")); // from the device's detail record
    ASSERT_TRUE(report.missing[0].detail.has_value());
    EXPECT_EQ(row.value("jqsj").toDateTime(), report.missing[0].detail->issued);
    // Each recovered invoice also gets one marker row in fp_recovered.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_recovered where fphm=:n"), {{QStringLiteral("n"), qint64(issued)}}).toInt(), 1);

    const RecoveryReport again = recovery.scan();
    // A second scan must come back clean, so stored invoices are never offered again.
    EXPECT_TRUE(again.clean()) << numbers(again.missing).join(QLatin1Char(' ')).toStdString();
}

TEST_F(RecoveryTest, VoidsAndRefundsTheDatabaseNeverSawComeBackWithTheDevicesData)
{
    const quint32 sold = issueSimple();
    // A refund and a void the device made without the program storing them.
    {
        // The road lives only in this block; SetSky must succeed before CancelInvoice can issue
        // the refund.
        IssueRoad road(*dm_, run);
        ASSERT_EQ(road.SetSky(), 0);
        // Both the refunded-invoice number and the payer field carry the sold invoice's number,
        // which the recovered refund row shows as its payer.
        dm_->RefundedInvoiceNo = Invoice::invoiceNoText(sold);
        InvoiceRecord rec;
        rec.payer = Invoice::invoiceNoText(sold);
        rec.lines.append(InvoiceLine{QStringLiteral("项目1"), QStringLiteral("1"), 1, 0, 1000, 1});
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(rec.toBytes(&bytes, &error));
        // The device now holds a refund the register never received.
        ASSERT_EQ(road.CancelInvoice(bytes), 0);
    }
    readCodeAndNumber();
    // After readCodeAndNumber, InvoiceNo is the next free number, so the refund took the one
    // before it and the void is made on the current one.
    const quint32 refund = dm_->InvoiceNo.toUInt() - 1;
    const quint32 voided = dm_->InvoiceNo.toUInt();
    CDisuseInvoiceData disuse;
    disuse.InvoiceNo = voided;
    ASSERT_EQ(run(disuse), 0);

    InvoiceRecovery recovery(*dm_);
    const RecoveryReport report = recovery.scan();
    ASSERT_TRUE(report.ok);
    // Kinds 2 and 3 mark the refund and the void, listed in number order.
    EXPECT_EQ(numbers(report.missing), (QStringList{QStringLiteral("%1:2").arg(refund), QStringLiteral("%1:3").arg(voided)}));
    QString error;
    ASSERT_EQ(recovery.store(report.missing, &error), 2) << error.toStdString();

    // Ordering by fphm puts the refund, the lower number, first.
    QSqlQuery r = Db::exec(QStringLiteral("select fpbz, kpje, yfphm, fkhm, skm, jqbh from fp_zb where fphm in (:a, :b) order by fphm"),
                           {{QStringLiteral("a"), qint64(refund)}, {QStringLiteral("b"), qint64(voided)}});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("2"));
    EXPECT_EQ(Money::fromVariant(r.value(1)).toString2(), QStringLiteral("10.00"));
    // The refund keeps the sold invoice's number as its original-invoice column.
    EXPECT_EQ(r.value(2).toLongLong(), sold);
    EXPECT_EQ(r.value(3).toString(), Invoice::invoiceNoText(sold));
    EXPECT_EQ(r.value(4).toString().size(), 20);
    EXPECT_EQ(r.value(5).toString(), dm_->MachineNo.mid(4, 12));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("3"));
    // The void stores no amount, no original number and no tax code, and keeps the full machine
    // number.
    EXPECT_EQ(Money::fromVariant(r.value(1)).toString2(), QStringLiteral("0.00"));
    EXPECT_EQ(r.value(2).toLongLong(), 0);
    EXPECT_EQ(r.value(4).toString(), QString());
    EXPECT_EQ(r.value(5).toString(), dm_->MachineNo);
    EXPECT_TRUE(recovery.scan().clean());
}

TEST_F(RecoveryTest, RowsTheDeviceDoesNotKnowAreReportedAndLeftAlone)
{
    issueSimple();
    addInvoice(TestSupport::kTestTaxpayerId, 150, QDate(2026, 1, 5), QStringLiteral("1"), QStringLiteral("9.9"),
               QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
    // Giving row 150 the device's invoice code makes it look like one of the device's invoices,
    // yet the device has no record of it.
    Db::exec(QStringLiteral("update fp_zb set fpdm=:c where fphm=150"), {{QStringLiteral("c"), kCode}});

    const RecoveryReport report = InvoiceRecovery(*dm_).scan();
    ASSERT_TRUE(report.ok);
    EXPECT_TRUE(report.missing.isEmpty());
    ASSERT_EQ(report.unknown.size(), 1);
    // The unknown row is reported with its number and an amount rounded to two decimals, 9.9
    // becoming "9.90".
    EXPECT_EQ(report.unknown[0].number, 150);
    EXPECT_EQ(report.unknown[0].amount.toString2(), QStringLiteral("9.90"));
    // Both register rows remain: the scan reports unknown rows but neither deletes nor changes
    // them.
    EXPECT_EQ(registerRows().size(), 2);
}

TEST_F(RecoveryTest, TheWindowListsStoresAndRechecks)
{
    issueSimple();
    // Emptying the register makes the one issued invoice missing.
    Db::exec(QStringLiteral("delete from fp_zb"));
    // The confirmation dialog is answered Yes ahead of time, so saving proceeds without a user.
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    RecoveryWindow w;
    w.bbtnRefreshClick();
    ASSERT_EQ(w.lvMissing->rowCount(), 1);
    EXPECT_EQ(w.lvMissing->item(0, 0)->text(), kCode);
    EXPECT_EQ(w.lvMissing->item(0, 2)->text(), QStringLiteral("正常票"));
    EXPECT_EQ(w.lvMissing->item(0, 4)->text(), QStringLiteral("10.00"));
    EXPECT_EQ(w.lvMissing->item(0, 7)->text(), QStringLiteral("付款方:北岸商贸; 项目:项目1×1"));
    // Nineteen characters is a date and a time to the second.
    EXPECT_EQ(w.lvMissing->item(0, 3)->text().size(), 19); // to the second
    w.show(); // laid out as the user sees it
    QApplication::processEvents();
    // Once shown and laid out, the code and description columns must be wide enough for their
    // whole text.
    for (int column : {0, 7})
        EXPECT_GE(w.lvMissing->columnWidth(column), w.lvMissing->fontMetrics().horizontalAdvance(w.lvMissing->item(0, column)->text()))
            << column;
    EXPECT_TRUE(w.bbtnSave->isEnabled());
    w.bbtnSaveClick();
    // Index 1 is the second dialog text, after the confirmation, and reports one saved invoice.
    EXPECT_EQ(dialogs_->service().texts().value(1), QStringLiteral("已恢复保存1张发票!"));
    EXPECT_EQ(w.lvMissing->rowCount(), 0);
    // With nothing left to save, the save button is disabled.
    EXPECT_FALSE(w.bbtnSave->isEnabled());
    EXPECT_EQ(registerRows().size(), 1);
}

// A lost invoice comes back with what the device tells of it: the payer, the lines, the time to
// the second, the operator, and the stock its goods took; tables that kept their rows keep them.
TEST_P(RecoveryEngines, ALostInvoiceComesBackWithWhatTheDeviceTells)
{
    dm_->TemplateFile = QStringLiteral("00002.xml");
    dm_->TemplateName = QStringLiteral("北京市国家税务局通用机打发票(供暖)");
    dm_->KindCode = QStringLiteral("00002");
    // The 00002 kind with inventory enabled makes issuing draw down the goods' stock.
    dm_->InventoryEnabled = 1;
    Db::exec(QStringLiteral("insert into t_user(u_id, u_name, u_password, qx) values('01', '张三', 'x', '开票员')"));
    Db::exec(QStringLiteral("insert into qy_blwh(blh, blmc, sm) values(1, '纸张', 1)"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid, plumc, pyjm, kc, blh) values(1, '打印纸', 'DYZ', '10', 1)"));
    // Reads the stock of the single goods row inserted above.
    const auto stock = [] { return Money::fromVariant(Db::scalar(QStringLiteral("select kc from qy_blmx"))).toString2(); };
    // Lists an invoice's line rows as "id:name:quantity:amount", with empty fields where the row
    // holds nothing.
    const auto lines = [](quint32 no) {
        QStringList out;
        QSqlQuery q = Db::exec(QStringLiteral("select id, xmmc, sl, je from fp_itemsnew where fphm=:n order by id"),
                               {{QStringLiteral("n"), qint64(no)}});
        while (q.next())
            out << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                     q.value(3).isNull() ? QString() : Money::fromVariant(q.value(3)).toString2());
        return out;
    };

    struct Case {
        const char* lost;
        QStringList tables;  // whose rows of the invoice are deleted
        QStringList lines;   // the line rows afterwards
    };
    // The form fills rows 1 and 3; the first case rebuilds lines packed from the front, while the
    // second keeps the stored row positions.
    const Case cases[] = {
        // Nothing of the issue's transaction is left: the rows are rebuilt from the device's
        // detail record, whose lines sit at the front (the form's row positions are not on it).
        {"every row", {"fp_zb", "fp_ty", "fp_itemsnew"},
         {"1:打印纸:1.5:7.50", "2:咨询费:2:20.00", "3:::", "4:::"}},
        // Only the register row went: the kind's rows stay as the issue stored them.
        {"the register row", {"fp_zb"}, {"1:打印纸:1.5:7.50", "2:::", "3:咨询费:2:20.00", "4:::"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lost);
        const QString stockBefore = stock();
        Invoice::FormFields f = form({{QStringLiteral("付款单位"), QStringLiteral("北岸商贸")},
                                      {QStringLiteral("项目1"), QStringLiteral("打印纸")},
                                      {QStringLiteral("数量1"), QStringLiteral("1.5")},
                                      {QStringLiteral("单价1"), QStringLiteral("5.00")},
                                      {QStringLiteral("金额1"), QStringLiteral("7.50")},
                                      {QStringLiteral("项目3"), QStringLiteral("咨询费")},
                                      {QStringLiteral("数量3"), QStringLiteral("2")},
                                      {QStringLiteral("单价3"), QStringLiteral("10.00")},
                                      {QStringLiteral("金额3"), QStringLiteral("20.00")},
                                      {QStringLiteral("小写"), QStringLiteral("27.50")}});
        ASSERT_EQ(issue(&f), 0);
        // The number is taken before readCodeAndNumber updates InvoiceNo from the device.
        const quint32 no = dm_->InvoiceNo.toUInt();
        readCodeAndNumber();
        const QVariantMap n{{QStringLiteral("n"), qint64(no)}};
        // The issue time is kept to show that recovery restores it exactly.
        const QDateTime issued = Db::scalar(QStringLiteral("select jqsj from fp_zb where fphm=:n"), n).toDateTime();
        const QString stockAfter = stock();
        // The issue must have drawn stock, or the later stock check would prove nothing.
        EXPECT_NE(stockAfter, stockBefore);
        for (const QString& t : c.tables)
            Db::exec(QStringLiteral("delete from ") + t + QStringLiteral(" where fphm=:n"), n);
        // When line rows are lost, the stock change is lost with them, so recovery must draw it
        // again; when only the register row goes, stock stays drawn and must not be drawn twice.
        if (c.tables.contains(QStringLiteral("fp_itemsnew")))
            Db::exec(QStringLiteral("update qy_blmx set kc=:kc"), {{QStringLiteral("kc"), stockBefore}}); // lost with them

        InvoiceRecovery recovery(*dm_);
        const RecoveryReport report = recovery.scan();
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        ASSERT_EQ(numbers(report.missing), QStringList{QStringLiteral("%1:1").arg(no)});
        QString error;
        ASSERT_EQ(recovery.store(report.missing, &error), 1) << error.toStdString();

        QSqlQuery z = Db::exec(QStringLiteral("select fkhm, jqsj, kpr, kpje, kprq from fp_zb where fphm=:n"), n);
        ASSERT_TRUE(z.next());
        EXPECT_EQ(z.value(0).toString(), QStringLiteral("北岸商贸"));
        EXPECT_EQ(z.value(1).toDateTime(), issued);
        EXPECT_EQ(z.value(2).toString(), QStringLiteral("张三"));
        EXPECT_EQ(Money::fromVariant(z.value(3)).toString2(), QStringLiteral("27.50"));
        QSqlQuery h = Db::exec(QStringLiteral("select fkhm, jdhm, skm from fp_ty where fphm=:n"), n);
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(0).toString(), QStringLiteral("北岸商贸"));
        EXPECT_EQ(h.value(1).toString(), Invoice::invoiceNoText(no));
        EXPECT_EQ(h.value(2).toString(), report.missing[0].record.taxCode);
        EXPECT_FALSE(h.next());
        EXPECT_EQ(lines(no), c.lines);
        // In both cases stock ends where the original issue left it.
        EXPECT_EQ(stock(), stockAfter);
        EXPECT_EQ(Db::scalar(QStringLiteral("select bz from fp_recovered where fphm=:n"), n).toString(),
                  QStringLiteral("由税控器数据恢复"));
        // Each case must leave the register clean before the next issues another invoice.
        EXPECT_TRUE(recovery.scan().clean());
    }
}

// Where the device gives no detail record, only the payer and the lines stay unknown.
TEST_F(RecoveryTest, WithoutADetailRecordThePayerAndLinesStayUnknown)
{
    const quint32 no = issueSimple();
    // Every row of these three tables is deleted, not just this invoice's.
    for (const char* t : {"fp_zb", "fp_ty", "fp_itemsnew"})
        Db::exec(QStringLiteral("delete from ") + QLatin1String(t));
    RecoveryReport report = InvoiceRecovery(*dm_).scan();
    ASSERT_EQ(report.missing.size(), 1);
    // Dropping the detail record stands for a device that gave none.
    report.missing[0].detail.reset();
    // Without a detail record the payer and items read as unknown.
    EXPECT_EQ(InvoiceRecovery::payerAndItems(report.missing[0]), QStringLiteral("(未知)"));
    QString error;
    ASSERT_EQ(InvoiceRecovery(*dm_).store(report.missing, &error), 1) << error.toStdString();
    const QVariantMap n{{QStringLiteral("n"), qint64(no)}};
    EXPECT_EQ(Db::scalar(QStringLiteral("select fkhm from fp_zb where fphm=:n"), n).toString(), QString());
    // A row in fp_ty is still written, but no line row gets an item name.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_ty where fphm=:n"), n).toInt(), 1);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_itemsnew where fphm=:n and xmmc is not null"), n).toInt(), 0);
    EXPECT_EQ(Db::scalar(QStringLiteral("select bz from fp_recovered where fphm=:n"), n).toString(),
              QStringLiteral("由税控器数据恢复,付款方及项目未知"));
}

// Each engine's name becomes the suffix of its test names.
INSTANTIATE_TEST_SUITE_P(Engines, RecoveryEngines, ::testing::ValuesIn(TestSupport::engines()),
                         [](const auto& info) { return std::string(TestSupport::engineName(info.param)); });
