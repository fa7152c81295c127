// Recovery of invoices the database lost: a process killed between the device's issue and the
// commit, voids and refunds that were never stored, and rows the device does not know.
#include "tests/invoice_issue/issuefixture.h"
#include "invoice/invoicemodel.h"
#include "tests/support/device.h"

#include "core/db/database.h"
#include "device/commands.h"
#include "invoice/recovery.h"
#include "invoice/recoverywindow.h"

#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

#include <csignal>
#include <sys/types.h>

namespace {

QStringList numbers(const QList<DeviceInvoice>& list)
{
    QStringList out;
    for (const DeviceInvoice& d : list)
        out << QStringLiteral("%1:%2").arg(d.record.number).arg(d.record.kind);
    return out;
}

class RecoveryTest : public IssueFixture {};

} // namespace

TEST_F(RecoveryTest, AProcessKilledBetweenIssueAndCommitLeavesExactlyOneInvoiceToRecover)
{
    issueSimple(); // a stored invoice before it

    QProcess child;
    child.setProgram(QStringLiteral(INVDESK_CRASH_HELPER));
    child.setArguments({root()});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.startsWith("ISSUED ")) << out.toStdString() << child.readAllStandardError().toStdString();
    const quint32 issued = out.mid(7).trimmed().toUInt();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_zb where fphm=:n"), {{QStringLiteral("n"), qint64(issued)}}).toInt(), 0);

    // After a restart: the device holds it, the register does not.
    InvoiceRecovery recovery(*dm_);
    const RecoveryReport report = recovery.scan();
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(numbers(report.missing), QStringList{QStringLiteral("%1:1").arg(issued)});
    EXPECT_TRUE(report.unknown.isEmpty());
    EXPECT_TRUE(report.ambiguous.isEmpty());

    QString error;
    ASSERT_EQ(recovery.store(report.missing, &error), 1) << error.toStdString();
    QSqlQuery row = Db::exec(QStringLiteral("select * from fp_zb where fphm=:n"), {{QStringLiteral("n"), qint64(issued)}});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value("fpdm").toString(), kCode);
    EXPECT_EQ(row.value("fpbz").toString(), QStringLiteral("1"));
    EXPECT_EQ(Money::fromVariant(row.value("kpje")).toString2(), QStringLiteral("66.60"));
    EXPECT_EQ(row.value("skm").toString(), report.missing[0].record.taxCode);
    EXPECT_EQ(row.value("skm").toString().size(), 20);
    EXPECT_EQ(row.value("jqbh").toString(), dm_->MachineNo.mid(4, 12));
    EXPECT_EQ(row.value("fkhm").toString(), QString()); // the payer was known to the form only
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from fp_recovered where fphm=:n"), {{QStringLiteral("n"), qint64(issued)}}).toInt(), 1);

    const RecoveryReport again = recovery.scan();
    EXPECT_TRUE(again.clean()) << numbers(again.missing).join(QLatin1Char(' ')).toStdString();
}

TEST_F(RecoveryTest, VoidsAndRefundsTheDatabaseNeverSawComeBackWithTheDevicesData)
{
    const quint32 sold = issueSimple();
    // A refund and a void the device made without the program storing them.
    {
        IssueRoad road(*dm_, run);
        ASSERT_EQ(road.SetSky(), 0);
        dm_->RefundedInvoiceNo = Invoice::invoiceNoText(sold);
        InvoiceRecord rec;
        rec.payer = Invoice::invoiceNoText(sold);
        rec.lines.append(InvoiceLine{QStringLiteral("项目1"), QStringLiteral("1"), 1, 0, 1000, 1});
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(rec.toBytes(&bytes, &error));
        ASSERT_EQ(road.CancelInvoice(bytes), 0);
    }
    readCodeAndNumber();
    const quint32 refund = dm_->InvoiceNo.toUInt() - 1;
    const quint32 voided = dm_->InvoiceNo.toUInt();
    CDisuseInvoiceData disuse;
    disuse.InvoiceNo = voided;
    ASSERT_EQ(run(disuse), 0);

    InvoiceRecovery recovery(*dm_);
    const RecoveryReport report = recovery.scan();
    ASSERT_TRUE(report.ok);
    EXPECT_EQ(numbers(report.missing), (QStringList{QStringLiteral("%1:2").arg(refund), QStringLiteral("%1:3").arg(voided)}));
    QString error;
    ASSERT_EQ(recovery.store(report.missing, &error), 2) << error.toStdString();

    QSqlQuery r = Db::exec(QStringLiteral("select fpbz, kpje, yfphm, fkhm, skm, jqbh from fp_zb where fphm in (:a, :b) order by fphm"),
                           {{QStringLiteral("a"), qint64(refund)}, {QStringLiteral("b"), qint64(voided)}});
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("2"));
    EXPECT_EQ(Money::fromVariant(r.value(1)).toString2(), QStringLiteral("10.00"));
    EXPECT_EQ(r.value(2).toLongLong(), sold);
    EXPECT_EQ(r.value(3).toString(), Invoice::invoiceNoText(sold));
    EXPECT_EQ(r.value(4).toString().size(), 20);
    EXPECT_EQ(r.value(5).toString(), dm_->MachineNo.mid(4, 12));
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("3"));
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
    Db::exec(QStringLiteral("update fp_zb set fpdm=:c where fphm=150"), {{QStringLiteral("c"), kCode}});

    const RecoveryReport report = InvoiceRecovery(*dm_).scan();
    ASSERT_TRUE(report.ok);
    EXPECT_TRUE(report.missing.isEmpty());
    ASSERT_EQ(report.unknown.size(), 1);
    EXPECT_EQ(report.unknown[0].number, 150);
    EXPECT_EQ(report.unknown[0].amount.toString2(), QStringLiteral("9.90"));
    EXPECT_EQ(registerRows().size(), 2);
}

TEST_F(RecoveryTest, TheWindowListsStoresAndRechecks)
{
    issueSimple();
    Db::exec(QStringLiteral("delete from fp_zb"));
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    RecoveryWindow w;
    w.bbtnRefreshClick();
    ASSERT_EQ(w.lvMissing->rowCount(), 1);
    EXPECT_EQ(w.lvMissing->item(0, 0)->text(), kCode);
    EXPECT_EQ(w.lvMissing->item(0, 2)->text(), QStringLiteral("正常票"));
    EXPECT_EQ(w.lvMissing->item(0, 4)->text(), QStringLiteral("10.00"));
    EXPECT_EQ(w.lvMissing->item(0, 7)->text(), QStringLiteral("(未知)"));
    EXPECT_TRUE(w.bbtnSave->isEnabled());
    w.bbtnSaveClick();
    EXPECT_EQ(dialogs_->service().texts().value(1), QStringLiteral("已恢复保存1张发票!"));
    EXPECT_EQ(w.lvMissing->rowCount(), 0);
    EXPECT_FALSE(w.bbtnSave->isEnabled());
    EXPECT_EQ(registerRows().size(), 1);
}
