// Code, number and date come from the device; a device without invoices can dispense the next
// roll from the user card, which is logged in fp_fpfs.
#include "core/db/database.h"
#include "invoice/numbering.h"
#include "device/commands.h"
#include "device/norfell/norfell.h"
#include "device/tfrmpackage.h"
#include "tests/invoice/fixture.h"
#include "tests/support/device.h"

#include <QFile>
#include <QSqlQuery>

using Invoice::InvoiceNumbering;

namespace {
// Counts fp_fpfs rows, which record rolls dispensed from the user card.
int rollLogRows() { return Db::scalar("select count(*) from fp_fpfs").toInt(); }
} // namespace

TEST_F(InvoiceFixture, NumberingReadsCodeNumberAndDateFromTheDevice)
{
    // With the roll already dispensed, each load returns 0: the code is kRollCode and the number
    // is the roll's first, padded to eight digits. No question is asked and nothing is logged.
    dispenseRoll();
    InvoiceNumbering n(*dm_, runner());
    EXPECT_EQ(n.LoadDefaultInvoiceCode(), 0);
    EXPECT_EQ(dm_->InvoiceCode, kRollCode);
    EXPECT_EQ(n.LoadDefaultFphm(), 0);
    EXPECT_EQ(dm_->InvoiceNo, "00001001");
    EXPECT_EQ(n.LoadDefaultJqsj(), 0);
    EXPECT_TRUE(n.deviceDateTime().isValid());
    EXPECT_GT(n.deviceDateTime().date().year(), 2000);
    EXPECT_TRUE(dialogs_->service().shown.isEmpty());
    EXPECT_EQ(rollLogRows(), 0);
}

TEST_F(InvoiceFixture, NumberingDispensesTheNextRollWhenAsked)
{
    struct Case {
        InvoiceNumbering::Asker asker;
        DialogButton answer;
        int result;
        const char* question;
    };
    const Case cases[] = {
        {InvoiceNumbering::Asker::InvoiceWindow, DialogButton::No, -1, "是否自动从用户卡中，分发下一张发票并开具?"},
        {InvoiceNumbering::Asker::BlankVoidWindow, DialogButton::No, -1, "是否自动从用户卡中，分发下一张发票并空白作废?"},
        {InvoiceNumbering::Asker::InvoiceWindow, DialogButton::Yes, 0, "是否自动从用户卡中，分发下一张发票并开具?"},
    };
    // Each case clears InvoiceCode and the recorded dialogs, so the question comes again. The
    // asker picks the wording. No returns -1 and logs nothing; Yes dispenses and logs one row. The
    // No cases run first, so the single row appears only in the last case.
    for (const Case& c : cases) {
        dialogs_->service().clear();
        dialogs_->service().buttonAnswers = {c.answer};
        dm_->InvoiceCode.clear();
        InvoiceNumbering n(*dm_, runner());
        EXPECT_EQ(n.LoadDefaultInvoiceCode(c.asker), c.result);
        ASSERT_FALSE(dialogs_->service().shown.isEmpty());
        const DialogRecord& q = dialogs_->service().shown.first();
        EXPECT_EQ(q.text, QString::fromUtf8(c.question));
        EXPECT_EQ(q.title, "提示");
        EXPECT_EQ(q.icon, DialogIcon::Question);
        EXPECT_EQ(rollLogRows(), c.result == 0 ? 1 : 0);
    }
    EXPECT_EQ(dm_->InvoiceCode, kRollCode);
    // The logged row holds the taxpayer id, code, first and last numbers, today's date, the range
    // as two eight-digit numbers, and the operator.
    QSqlQuery q = Db::exec("select nsrdjh,fpdm,qshm,zzhm,lgrq,hmd,czy from fp_fpfs");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), dm_->TaxpayerId);
    EXPECT_EQ(q.value(1).toString(), kRollCode);
    EXPECT_EQ(q.value(2).toInt(), 1001);
    EXPECT_EQ(q.value(3).toInt(), 1100);
    EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
    EXPECT_EQ(q.value(5).toString(), "00001001-00001100");
    EXPECT_EQ(q.value(6).toString(), dm_->OperatorName);

    // The roll is in the device now: the next start asks nothing.
    dialogs_->service().clear();
    // The roll is now in the device, so a fresh InvoiceNumbering finds a current invoice and shows
    // nothing.
    InvoiceNumbering again(*dm_, runner());
    EXPECT_EQ(again.LoadDefaultInvoiceCode(), 0);
    EXPECT_TRUE(dialogs_->service().shown.isEmpty());
}

TEST_F(InvoiceFixture, NumberingFailsWhenTheUserCardIsEmpty)
{
    // A device with nothing dispensed and no roll on the user card.
    DisconnectTaxEquipment();
    // The connected device's state is replaced by one with no rolls, and the device is
    // reconnected. Even with Yes queued, the load fails with -1 and logs nothing.
    QFile::remove(deviceStatePath());
    emu::Provision p = TestSupport::testProvision();
    ASSERT_TRUE(TestSupport::createDevice(deviceStatePath(), p).empty());
    CConnectMachineData connect;
    ASSERT_EQ(runCommandSync(&connect), 0);
    dialogs_->service().buttonAnswers = {DialogButton::Yes};
    InvoiceNumbering n(*dm_, runner());
    EXPECT_EQ(n.LoadDefaultInvoiceCode(), -1);
    EXPECT_EQ(rollLogRows(), 0);
}
