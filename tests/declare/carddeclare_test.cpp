// Card declaration, check data and the card change, against the emulated device.
#include "tests/declare/fixture.h"

#include "core/windowregistry.h"
#include "declare/cardchange.h"
#include "declare/declarerunner.h"
#include "device/commands.h"
#include "declare/registerwindows.h"
#include "declare/tfrmbs.h"
#include "declare/tfrmchangecard.h"
#include "declare/tfrmhcsj.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Each test gets a freshly created, connected device with cycle 0 in its provision and
// DeclareCycle 0. The windows are registered so openRegisteredWindow can find atHcsj.
class CardDeclare : public DeclareFixture {
protected:
    void SetUp() override
    {
        DeclareFixture::SetUp();
        makeDevice([](emu::Provision& p) { p.cycle = 0; });
        dm_->DeclareCycle = QStringLiteral("0");
        Declare::registerWindows();
    }

    std::string describe() { return box().describe(); }
    // Both checks search the text the device state describes; a line containing two spaces then
    // "card " means the declaration is on the card.
    bool declaredOnCard() { return describe().find("  card ") != std::string::npos; }
    bool pending() { return describe().find("card write pending") != std::string::npos; }
};

// What the card-change dialog showed and what the test pressed.
struct Seen {
    QString caption;
    QStringList labels;
    // Read right after the OK click, so the test can tell whether the dialog closed itself.
    bool open = false;
};

TEST_F(CardDeclare, DeclarationThatNeedsTwoCards)
{
    // With cardFull at 1, the declaration meets one full card: the change dialog opens once, and
    // its OK resumes the write to success.
    issueInvoice(1250);
    emu::Faults f;
    f.cardFull = 1;
    setFaults(f);

    TfrmBs bs;
    bs.FormShow();
    // With DeclareCycle 0, rb2 is preselected and rb1 is disabled. The date picker only becomes
    // enabled once rb2 is clicked.
    EXPECT_EQ(bs.dtpRq->date(), QDate::currentDate().addDays(-1)); // device date minus one day
    EXPECT_TRUE(bs.rb2->isChecked());
    EXPECT_FALSE(bs.rb1->isEnabled());
    EXPECT_FALSE(bs.dtpRq->isEnabled());
    bs.rb2->click();
    EXPECT_TRUE(bs.dtpRq->isEnabled());

    Seen seen;
    // The handler runs inside the dialog's modal loop, which the click below enters, so it must be
    // registered before the click.
    onModal<TfrmChangeCard>([&](TfrmChangeCard* w) {
        seen.caption = w->windowTitle();
        seen.labels << w->Label1->text() << w->Label2->text();
        w->bbtnOk->click();
        seen.open = w->isVisible();
    });
    bs.bbtnOk->click();

    EXPECT_EQ(seen.caption, QStringLiteral("继续申报"));
    EXPECT_EQ(seen.labels, (QStringList{QStringLiteral("卡已满，换卡操作!"), QStringLiteral("是否继续？")}));
    EXPECT_FALSE(seen.open);
    EXPECT_EQ(dm_->CardChangeOperation, 1);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("数据写卡成功!")});
    EXPECT_TRUE(declaredOnCard()) << describe();
    EXPECT_FALSE(pending());
    EXPECT_EQ(bs.result(), QDialog::Accepted) << "the declaration is written: the window closes";
}

// A written declaration closes the window (a second 确定 would only write again); a refusal
// or a cancelled card change keeps it open.
TEST_F(CardDeclare, WindowClosesOnlyWhenTheDeclarationIsWritten)
{
    issueInvoice(1250);
    {
        TfrmBs bs;
        bs.show();
        QCoreApplication::processEvents(); // the device date is read once the window shows
        emu::Faults f;
        f.refuseCode = 102; // the device refuses once
        setFaults(f);
        bs.bbtnOk->click();
        EXPECT_TRUE(bs.isVisible());
        f = {};
        f.cardFull = 1;
        setFaults(f);
        // Cancelling the card change leaves the window open as well.
        onModal<TfrmChangeCard>([](TfrmChangeCard* w) { w->bbtnCancel->click(); });
        bs.bbtnOk->click();
        EXPECT_TRUE(bs.isVisible());
        (*dialogs_)->clear();
        bs.bbtnOk->click();
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("报税数据写卡成功!")});
        EXPECT_FALSE(bs.isVisible());
        EXPECT_EQ(bs.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(declaredOnCard());
}

TEST_F(CardDeclare, SerialReadFailureWhileResumingKeepsTheDialog)
{
    emu::Faults f;
    f.cardFull = 2;
    setFaults(f);
    TfrmBs bs;
    QStringList labels;
    // One handler drives all three rounds: a second full card, a read failure, then success on the
    // last OK.
    onModal<TfrmChangeCard>([&](TfrmChangeCard* w) {
        // The changed card is full as well: the device's text replaces the message.
        w->bbtnOk->click();
        labels << w->Label1->text();
        EXPECT_EQ(DataModule1->CardChangeMessage, QStringLiteral("所换卡仍是一张满卡!"));
        // The serial port fails while resuming: an error box, the message stays.
        emu::Faults rf;
        rf.readFail = 1;
        // Faults change while the dialog is still open; the next OK sends its command against
        // them.
        setFaults(rf);
        w->bbtnOk->click();
        labels << w->Label1->text();
        EXPECT_TRUE(w->isVisible());
        w->bbtnOk->click();
    });
    bs.bbtnOk->click();

    EXPECT_EQ(labels, (QStringList{QStringLiteral("所换卡仍是一张满卡!"), QStringLiteral("所换卡仍是一张满卡!")}));
    // Only two boxes appear, because the second full card is reported in the dialog's label, not
    // in a box.
    ASSERT_EQ((*dialogs_)->shown.size(), 2);
    EXPECT_EQ((*dialogs_)->shown[0].text, QStringLiteral("读串口失败!"));
    EXPECT_EQ((*dialogs_)->shown[0].icon, DialogIcon::Error);
    EXPECT_EQ((*dialogs_)->shown[1].text, QStringLiteral("数据写卡成功!"));
    EXPECT_TRUE(declaredOnCard());
}

TEST_F(CardDeclare, CancelledCardChangeLeavesNothingDeclared)
{
    emu::Faults f;
    f.cardFull = 1;
    setFaults(f);
    TfrmBs bs;
    bool closed = false;
    onModal<TfrmChangeCard>([&](TfrmChangeCard* w) {
        // While the dialog is open, the device holds a pending card write; cancelling must clear
        // it.
        EXPECT_TRUE(pending());
        w->bbtnCancel->click();
        closed = !w->isVisible();
    });
    bs.bbtnOk->click();
    EXPECT_TRUE(closed);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("此次操作已经取消!")});
    EXPECT_FALSE(declaredOnCard());
    EXPECT_FALSE(pending());
}

TEST_F(CardDeclare, ClosingTheDialogCancelsTheWrite)
{
    emu::Faults f;
    f.cardFull = 1;
    setFaults(f);
    TfrmBs bs;
    // reject() closes the window without a button and must end the same way as the cancel button.
    onModal<TfrmChangeCard>([](TfrmChangeCard* w) { w->reject(); });
    bs.bbtnOk->click();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("此次操作已经取消!")});
    EXPECT_FALSE(pending());
}

// Which device answers open the card-change dialog, per operation.
TEST_F(CardDeclare, CardChangeTextsPerOperation)
{
    struct Case {
        int code;
        int operation;
        bool change;
    };
    const Case cases[] = {
        {40, CardChange::Declaration, true},        // 卡已满，换卡操作!
        {40, CardChange::CheckData, false},         // the same text ends check data with an error
        {153, CardChange::CheckDataByPeriod, true}, // 卡已满，换卡重新操作!
        {147, CardChange::Declaration, true},       // 此卡是刚用过,请换卡继续申报!
        {147, CardChange::CheckData, true},
        {156, CardChange::CheckData, true},         // 非明细卡，请换明细卡操作!
        {230, CardChange::Declaration, true},       // 读U盘错,请换盘继续!
        {229, CardChange::CheckDataByPeriod, true},
        {150, CardChange::Declaration, false},      // 所换卡仍是一张满卡!
        {26, CardChange::Declaration, false},
    };
    issueInvoice(500);
    // Each case sets cardFaultCode to the device answer under test and opens its operation in that
    // operation's own way. It cancels the change dialog if it opens.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " operation " << c.operation);
        (*dialogs_)->clear();
        emu::Faults f;
        f.cardFull = 1;
        f.cardFaultCode = c.code;
        setFaults(f);
        bool opened = false;
        onModal<TfrmChangeCard>([&](TfrmChangeCard* w) {
            opened = true;
            EXPECT_EQ(w->windowTitle(), CardChange::caption(c.operation));
            w->bbtnCancel->click();
        });
        if (c.operation == CardChange::Declaration) {
            TfrmBs bs;
            bs.bbtnOk->click();
        } else if (c.operation == CardChange::CheckData) {
            openRegisteredWindow(QStringLiteral("atHcsj"), nullptr);
        } else {
            TfrmHcsj hcsj;
            // The start date is three days back; the end date stays at today.
            hcsj.dtpQsrq->setDate(QDate::currentDate().addDays(-3));
            hcsj.bbtnOk->click();
        }
        // A handler whose dialog never opened would otherwise catch the next case's dialog.
        clearModalHandlers();
        EXPECT_EQ(opened, c.change);
        if (!c.change) {
            ASSERT_EQ((*dialogs_)->shown.size(), 1);
            EXPECT_EQ((*dialogs_)->shown[0].icon, DialogIcon::Error);
            // The write was refused as a whole: nothing is left half-done.
            emu::Faults none;
            setFaults(none);
            // Sent through the same runner with no faults, so the next case starts without a card
            // write left over.
            CCancelWriteCardData cancel;
            Declare::run(cancel, nullptr);
        }
    }
}

TEST_F(CardDeclare, CheckDataSuccessAndFailures)
{
    // No invoice yet: the device's text in an error box.
    openRegisteredWindow(QStringLiteral("atHcsj"), nullptr);
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("无有效数据!"));
    EXPECT_EQ((*dialogs_)->shown.last().icon, DialogIcon::Error);

    issueInvoice(800);
    // After one invoice, the same window writes the check data.
    openRegisteredWindow(QStringLiteral("atHcsj"), nullptr);
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("核查数据写卡成功!"));

    TfrmHcsj hcsj;
    // Both dates default to today.
    EXPECT_EQ(hcsj.dtpQsrq->date(), QDate::currentDate());
    EXPECT_EQ(hcsj.dtpZzrq->date(), QDate::currentDate());
    hcsj.bbtnOk->click();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("按时间段写核查数据成功!"));
}

TEST_F(CardDeclare, NaturalMonthCycleOffersOnlyItsChoice)
{
    // With DeclareCycle 1, only rb1 is offered, and choosing it keeps the date picker disabled.
    dm_->DeclareCycle = QStringLiteral("1");
    TfrmBs bs;
    EXPECT_TRUE(bs.rb1->isChecked());
    EXPECT_FALSE(bs.rb2->isEnabled());
    bs.rb1->click();
    EXPECT_FALSE(bs.dtpRq->isEnabled());
}

} // namespace
