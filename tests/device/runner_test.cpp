// The runner window's clock, closing and refusals, driven tick by tick.
#include "core/widgets/scripteddialogs.h"
#include "device/tfrmpackage.h"
#include "device/workers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A network exchange the test holds until it lets it go.
struct Gate {
    // Guards open; heldExchange waits on cv while holding it.
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release()
    {
        std::lock_guard<std::mutex> l(m);
        // Set under the lock, so a waiter checking the predicate cannot miss it.
        open = true;
        cv.notify_all();
    }
};
// heldExchange captures nothing, so it reaches the fixture's gate through this pointer, which is
// set in SetUp and cleared in TearDown after the gate is released.
Gate* g_gate = nullptr;

void heldExchange(CBaseData& cmd)
{
    std::unique_lock<std::mutex> l(g_gate->m);
    // The predicate form returns at once if release already ran and rides out spurious wake-ups;
    // until then the worker thread stays blocked here.
    g_gate->cv.wait(l, [] { return g_gate->open; });
    cmd.ReplyText = QStringLiteral("done");
    cmd.ResultCode = 0;
}

class HeldCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_gate = &gate;
        // Any DisconnectFromServer command run during the test now blocks in heldExchange until
        // gate.release().
        setNetworkWorker(CommandId::DisconnectFromServer, &heldExchange);
    }
    void TearDown() override
    {
        // Released first, so a worker still blocked in heldExchange can finish before the exchange
        // is removed and the gate is destroyed.
        gate.release();
        setNetworkWorker(CommandId::DisconnectFromServer, nullptr);
        g_gate = nullptr;
    }
    Gate gate;
};

// Ticks until the window closes (the worker may need a moment after the release).
bool tickUntilClosed(TfrmPackage& frm)
{
    // Calls the timer slot directly instead of waiting whole seconds, sleeping 1 ms between ticks,
    // for at most 2000 ticks; returns whether the timer has stopped, which is how a closed window
    // shows here.
    for (int i = 0; i < 2000 && frm.tmrPackage->isActive(); ++i) {
        frm.tmrPackageTimer();
        if (frm.tmrPackage->isActive())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !frm.tmrPackage->isActive();
}

} // namespace

// Position runs from 1 to 60 and wraps, ((ticks - 1) mod 60) + 1: tick 60 gives 60 and tick 61
// gives 1; the text is hours:minutes:seconds, and hours grow past two digits, so 360061 ticks read
// 100:01:01.
TEST(PackageClock, CountsSecondsMinutesHoursAndWrapsThePosition)
{
    struct Case {
        int ticks;
        int position;
        const char* text;
    } cases[] = {
        {1, 1, "00:00:01"},   {9, 9, "00:00:09"},    {10, 10, "00:00:10"},  {59, 59, "00:00:59"},
        {60, 60, "00:01:00"}, {61, 1, "00:01:01"},   {120, 60, "00:02:00"}, {3599, 59, "00:59:59"},
        {3600, 60, "01:00:00"}, {3601, 1, "01:00:01"}, {36000, 60, "10:00:00"},
        {360000 + 61, 1, "100:01:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        PackageClock clock;
        for (int i = 0; i < c.ticks; ++i)
            clock.tick();
        EXPECT_EQ(clock.position(), c.position);
        EXPECT_EQ(clock.text(), QString::fromUtf8(c.text));
    }
}

TEST_F(HeldCommand, WindowShowsProgressAndTimeWhileTheWorkerRunsAndClosesOnItsEvent)
{
    CDisconnectFromServerData cmd;
    // TfrmPackage takes its command from CurrentCommand, so it is set before the window is built.
    CurrentCommand = &cmd;
    TfrmPackage frm;
    ASSERT_FALSE(frm.refused());
    for (const char* name : {"Label1", "Label2", "showtime", "pbrPackage", "tmrPackage"})
        EXPECT_NE(frm.findChild<QObject*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(frm.size(), QSize(274, 114));
    EXPECT_EQ(frm.Label1->text(), QStringLiteral("正在断开连接,请稍候..."));
    EXPECT_EQ(frm.Label2->text(), QStringLiteral("用去时间："));
    EXPECT_EQ(frm.pbrPackage->minimum(), 0);
    EXPECT_EQ(frm.pbrPackage->maximum(), 60);
    EXPECT_TRUE(frm.tmrPackage->isActive());
    // One tick every 1000 ms, each adding one second to the clock.
    EXPECT_EQ(frm.tmrPackage->interval(), 1000);

    frm.tmrPackageTimer();
    EXPECT_EQ(frm.showtime->text(), QStringLiteral("00:00:01"));
    EXPECT_EQ(frm.pbrPackage->value(), 1);
    // Ticks 2 to 60 fill the bar to its maximum; the 61st, below, wraps it to 1.
    for (int i = 1; i < 60; ++i)
        frm.tmrPackageTimer();
    EXPECT_EQ(frm.pbrPackage->value(), 60);
    EXPECT_EQ(frm.showtime->text(), QStringLiteral("00:01:00"));
    frm.tmrPackageTimer();
    EXPECT_EQ(frm.pbrPackage->value(), 1);
    for (int i = 61; i < 3600; ++i)
        frm.tmrPackageTimer();
    EXPECT_EQ(frm.showtime->text(), QStringLiteral("01:00:00"));
    frm.tmrPackageTimer();
    EXPECT_EQ(frm.showtime->text(), QStringLiteral("01:00:01"));
    // Still running: Escape or a close request does not end it.
    frm.reject();
    EXPECT_TRUE(frm.tmrPackage->isActive());

    // The worker can now return; the window closes when the worker ends, not on reject, and resets
    // the bar to 0.
    gate.release();
    ASSERT_TRUE(tickUntilClosed(frm));
    EXPECT_EQ(frm.pbrPackage->value(), 0);
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(cmd.ReplyText, QStringLiteral("done"));
}

TEST(Runner, ClosesAsSoonAsItsWorkerSignalsNotAtTheNextTick)
{
    ScopedScriptedDialogs dialogs;
    CAuthenticateData cmd; // no exchange installed: fails at once
    CurrentCommand = &cmd;
    TfrmPackage frm;
    // exec returns when the worker fails, before the 1000 ms timer ever fires, so the clock stays
    // at zero.
    frm.exec();
    // Closed before the first tick of its clock.
    EXPECT_EQ(frm.clock().seconds(), 0);
    EXPECT_EQ(frm.showtime->text(), QStringLiteral("00:00:00"));
    EXPECT_FALSE(frm.tmrPackage->isActive());
    EXPECT_EQ(frm.pbrPackage->value(), 0);
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(cmd.ResultCode, -1);
    EXPECT_EQ(cmd.ErrorText, kNetworkNotAvailableText);
    EXPECT_TRUE(dialogs->shown.isEmpty()); // network rows leave the message to the caller
}

TEST_F(HeldCommand, ALeadInShowsTheCommandAndCountsTheTimeBeforeItsWorkerStarts)
{
    gate.release(); // the exchange itself ends at once
    CDisconnectFromServerData cmd;
    CurrentCommand = &cmd;
    // With the second constructor argument, the window shows first and the worker has not yet
    // started at the 300 ms probe; the run then lasts at least one clock second before it closes.
    TfrmPackage frm(nullptr, 1500);
    EXPECT_EQ(frm.Label1->text(), QStringLiteral("正在断开连接,请稍候..."));
    EXPECT_FALSE(frm.workerStarted());
    bool shownWhileWaiting = false;
    QTimer::singleShot(300, &frm, [&] { shownWhileWaiting = frm.isVisible() && !frm.workerStarted(); });
    frm.exec();
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_TRUE(frm.workerStarted());
    EXPECT_GE(frm.clock().seconds(), 1);
    EXPECT_EQ(cmd.ReplyText, QStringLiteral("done"));
}

namespace {
// An exchange that waits until the user stops it.
void exchangeUntilCancelled(CBaseData& cmd)
{
    // The cast throws std::bad_cast for a command that is not a CNetworkData.
    auto& net = dynamic_cast<CNetworkData&>(cmd);
    // Polls the flag every 5 ms until the window's cancel path sets it.
    while (!net.CancelRequested.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cmd.ResultCode = -1;
    cmd.ErrorText = QStringLiteral("stopped");
}
} // namespace

TEST(Runner, AServerExchangeCanBeCancelledFromItsWindowADeviceCommandCannot)
{
    ScopedScriptedDialogs dialogs;
    setNetworkWorker(CommandId::DisconnectFromServer, &exchangeUntilCancelled);
    // Both ways of stopping fire 100 ms into exec: a click on the cancel button, and reject(), the
    // Escape path; each only sets CancelRequested, and the window still closes when the worker
    // returns.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        CDisconnectFromServerData cmd;
        CurrentCommand = &cmd;
        TfrmPackage frm;
        ASSERT_NE(frm.bbtnCancel, nullptr);
        EXPECT_EQ(frm.bbtnCancel->text(), QStringLiteral("取消(&C)"));
        if (byEscape)
            QTimer::singleShot(100, &frm, [&frm] { frm.reject(); });
        else
            QTimer::singleShot(100, frm.bbtnCancel, &QPushButton::click);
        frm.exec();
        EXPECT_TRUE(cmd.CancelRequested.load());
        EXPECT_EQ(cmd.ErrorText, QStringLiteral("stopped"));
        EXPECT_EQ(frm.result(), QDialog::Accepted); // closed by the worker's end, as always
    }
    // Removed so that later tests do not get this exchange.
    setNetworkWorker(CommandId::DisconnectFromServer, nullptr);

    CMachineDateUpData device; // no device behind it: fails at once
    CurrentCommand = &device;
    TfrmPackage frm;
    // A device command gets no cancel button at all.
    EXPECT_EQ(frm.bbtnCancel, nullptr);
    frm.exec();
}

TEST(Runner, RefusesACommandNameOutsideTheTableInsteadOfWaitingForEver)
{
    ScopedScriptedDialogs dialogs;
    CConnectMachineData cmd;
    cmd.CommandName = QStringLiteral("联机 ");
    // A name that is not in the command table makes runCommand return -1 at once, rather than open
    // a window that no worker would close.
    EXPECT_EQ(runCommand(&cmd), -1); // returns at once
    EXPECT_EQ(cmd.ResultCode, -1);
    EXPECT_EQ(cmd.ErrorText, unknownCommandText(QStringLiteral("联机 ")));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
    EXPECT_EQ(dialogs->shown[0].text, cmd.ErrorText);

    CConnectMachineData other;
    other.CommandName = QStringLiteral("未知");
    EXPECT_EQ(runCommandSync(&other), -1);
    EXPECT_EQ(other.ErrorText, unknownCommandText(QStringLiteral("未知")));

    EXPECT_EQ(runCommand(nullptr), -1);
    EXPECT_EQ(runCommandSync(nullptr), -1);
    // Four boxes: one for each unknown name and one for each null command.
    EXPECT_EQ(dialogs->shown.size(), 4);
}

TEST(Runner, ANameOfAnotherClassFailsInsteadOfMisreadingTheObject)
{
    ScopedScriptedDialogs dialogs;
    CConnectMachineData cmd;
    cmd.CommandName = QStringLiteral("开票"); // the issue row expects a CMakeInvoiceData
    EXPECT_EQ(runCommandSync(&cmd), -1);
    // The row's class check fails, so the object is never read as the other class.
    EXPECT_EQ(cmd.ErrorText, kWrongCommandClassText);
}

TEST(Runner, AnExceptionInAnExchangeIsAFailureAndStillEndsTheRun)
{
    setNetworkWorker(CommandId::InvoiceAuthenticity,
                     [](CBaseData&) { throw BsException(QStringLiteral("CRC验证失败!")); });
    CInvoiceAuthenticityData cmd;
    EXPECT_EQ(runCommandSync(&cmd), -1);
    EXPECT_EQ(cmd.ErrorText, QStringLiteral("CRC验证失败!"));
    // Removed so that the throwing exchange stays limited to this test.
    setNetworkWorker(CommandId::InvoiceAuthenticity, nullptr);
}
