// The main window's actions of card declaration, device settings and device information:
// wired to their windows, enabled by their rules, and the roads that start in the main window.
#include "tests/declare/fixture.h"

#include "app/main/actionrules.h"
#include "app/main/tfrmmain.h"
#include "core/windowregistry.h"
#include "declare/registerwindows.h"
#include "declare/tfrmbs.h"
#include "declare/tfrmchangecard.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"

#include <QAction>
#include <QPushButton>

namespace {

// The actions whose windows live in declare/.
const QStringList kDeclareActions{"atSbsj",   "atHcsj", "atHcsjsj", "atJqsj", "atSbzq", "atSbjz",
                                  "atBssx",   "atSzfhbh", "atFhgl", "atNsrxxsz", "atjqccsj", "atYhxx",
                                  "atSzsm",   "atJqzj", "atFpxx", "atSbcx", "atBb",   "atMxcs"};
// The device messages the main window shows itself.
const QStringList kOwnActions{"atJkxx", "atFhgx", "atYhgx", "atJqsjcx", "atGzzt"};

// Fixture with a technical operator on an online, initialised device that has two households and
// declares by card (media "0"). In this state every declare action is expected to be enabled.
class Wiring : public DeclareFixture {
protected:
    void SetUp() override
    {
        DeclareFixture::SetUp();
        // The emulated device gets cycle 0 and medium 0, matching the DeclareCycle and
        // DeclareMedia values set below.
        makeDevice([](emu::Provision& p) { p.cycle = 0; p.medium = 0; });
        // Registration happens before the main window is built, and the first test checks each
        // declare action against the window registry.
        Declare::registerWindows();
        dm_->OperatorRole = kTechnicalRole;
        dm_->DeviceOnline = true;
        dm_->DeviceInitialised = true;
        dm_->HouseholdCount = 2;
        dm_->DeclareCycle = QStringLiteral("0");
        dm_->DeclareMedia = QStringLiteral("0");
        win = std::make_unique<TfrmMain>();
        win->setCommandRunner([](CBaseData& c) { runMarked(c); });
        // updateActions reads the shared state set above. Later changes to dm_ only take effect
        // after it is called again, which is why the tests call it after each change.
        win->updateActions();
    }
    void TearDown() override
    {
        // The window is destroyed first, while the fixture's shared state still exists.
        win.reset();
        DeclareFixture::TearDown();
    }
    // Reads the QAction's enabled flag, which reflects the state as of the last updateActions
    // call.
    bool enabled(const QString& name) { return win->action(name)->isEnabled(); }

    std::unique_ptr<TfrmMain> win;
};

TEST_F(Wiring, EveryActionHasItsWindowAndFollowsItsRule)
{
    for (const QString& name : kDeclareActions) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(MainActions::find(name), nullptr);
        EXPECT_EQ(MainActions::find(name)->kind, MainActions::Kind::Registered);
        EXPECT_TRUE(isWindowRegistered(name));
        EXPECT_TRUE(enabled(name));
    }
    for (const QString& name : kOwnActions)
        EXPECT_TRUE(enabled(name)) << name.toStdString();

    // A cashier keeps the views but loses the settings and the declaration.
    dm_->OperatorRole = QStringLiteral("收款员");
    win->updateActions();
    for (const char* name : {"atjqccsj", "atYhxx", "atSzsm", "atJqzj", "atFpxx", "atSbcx", "atBb"})
        EXPECT_TRUE(enabled(QLatin1String(name))) << name;
    for (const char* name : {"atSbsj", "atHcsj", "atJqsj", "atSbzq", "atSbjz", "atBssx", "atNsrxxsz", "atMxcs"})
        EXPECT_FALSE(enabled(QLatin1String(name))) << name;

    // Network declaration: no card declaration and no write-back.
    dm_->OperatorRole = kTechnicalRole;
    dm_->DeclareMedia = QStringLiteral("2");
    win->updateActions();
    // Media "2" switches off atSbsj and atJkxx, while atHcsj stays on for the technical role.
    EXPECT_FALSE(enabled(QStringLiteral("atSbsj")));
    EXPECT_FALSE(enabled(QStringLiteral("atJkxx")));
    EXPECT_TRUE(enabled(QStringLiteral("atHcsj")));
}

TEST_F(Wiring, DeclarationThenTaxPaidWriteBackFromTheMainWindow)
{
    // The issued invoice gives the declaration data to write. atJkxx before any declaration is
    // refused with an error dialog.
    issueInvoice(2500);
    // Nothing has come back from the tax office yet: the device refuses the write-back.
    win->action(QStringLiteral("atJkxx"))->trigger();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("未完税卡,请完税后再回送数据!")});
    EXPECT_EQ((*dialogs_)->shown.last().icon, DialogIcon::Error);

    (*dialogs_)->clear();
    // onModal drives TfrmBs once it opens: OK writes the card, then reject closes the dialog so
    // that trigger() can return.
    onModal<TfrmBs>([](TfrmBs* bs) {
        bs->bbtnOk->click();
        bs->reject();
    });
    win->action(QStringLiteral("atSbsj"))->trigger();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("报税数据写卡成功!")});

    std::string err;
    // Once the device holds the office return with a new invoicing deadline, the write-back
    // succeeds and the new deadline appears in the device description.
    ASSERT_TRUE(box().officeReturn(20381231, &err)) << err;
    (*dialogs_)->clear();
    win->action(QStringLiteral("atJkxx"))->trigger();
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("完税成功!")});
    EXPECT_NE(box().describe().find("invoicing deadline: 20381231"), std::string::npos) << box().describe();
}

TEST_F(Wiring, CheckDataCardChangeFromTheMainWindow)
{
    issueInvoice(900);
    emu::Faults f;
    // cardFull = 1 makes the device report a full card, so the check-data write goes through
    // TfrmChangeCard. OK there sets CardChangeOperation to 2 and completes the write.
    f.cardFull = 1;
    setFaults(f);
    QString caption;
    onModal<TfrmChangeCard>([&](TfrmChangeCard* w) {
        caption = w->windowTitle();
        w->bbtnOk->click();
    });
    win->action(QStringLiteral("atHcsj"))->trigger();
    EXPECT_EQ(caption, QStringLiteral("继续核查数据写卡"));
    EXPECT_EQ(dm_->CardChangeOperation, 2);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("数据写卡成功!")});
}

TEST_F(Wiring, MachineTimeAndStateMessages)
{
    std::string err;
    ASSERT_TRUE(box().setClock(QDateTime(QDate(2026, 5, 4), QTime(9, 8, 7)).toSecsSinceEpoch(), &err)) << err;
    win->action(QStringLiteral("atJqsjcx"))->trigger();
    ASSERT_EQ(shownTexts().size(), 1);
    // The match stops at the tens digit of the seconds, so the time that passes between setting
    // the clock and reading it cannot break the test.
    EXPECT_TRUE(shownTexts()[0].startsWith(QStringLiteral("当前时间:2026-05-04 09:08:0"))) << shownTexts()[0].toStdString();
    win->action(QStringLiteral("atGzzt"))->trigger();
    EXPECT_EQ((*dialogs_)->lastText(), QStringLiteral("税控器处于正常工作状态!"));
}

} // namespace
