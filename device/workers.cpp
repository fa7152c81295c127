/*
 * Runs one command row against the command object and reports the outcome. runCommandWorker checks
 * that the object's class matches the row, then sends it either to runDevice, which makes the
 * library call and maps its return code, or to runNetwork, which calls the exchange stored by
 * setNetworkWorker in a per-row atomic table. Failures go through failWith, which logs the failure
 * and sets ResultCode, ErrorText and a pending box as the row's outcome dictates.
 * captureWorkerSettings fills the port and time-outs first; the worker ends by passing any box to
 * the sink and then setting CommandDoneEvent.
 */
#include "device/workers.h"

#include "core/logging.h"
#include "core/datamodule.h"
#include "device/devicenotifier.h"

#include <atomic>
#include <exception>

namespace {

// One slot per CommandId, indexed by the id's integer value. Atomic so that installing an exchange
// and loading it for a run do not race.
std::atomic<NetworkWork> g_networkWork[kCommandCount];

// "没有已分发但未使用的发票号!"
constexpr int kNoDispensedCode = 41;


// Holds at most one box per run; a later set replaces an earlier one.
struct PendingBox {
    bool show = false;
    DialogIcon icon = DialogIcon::None;
    QString text;
    void set(DialogIcon i, const QString& t)
    {
        show = true;
        icon = i;
        text = t;
    }
};

// Answers that only say a query found nothing in a normal state (no roll dispensed yet, as before
// the first distribution; the invoice window then offers to dispense one): information in the log,
// not errors. The caller still gets the failure.
bool nothingToReport(const CommandRow& row, const QString& text)
{
    return (row.id == CommandId::DispensedInvoiceInfoUp || row.id == CommandId::GetInvoiceCode)
        && text == deviceErrorText(kNoDispensedCode);
}

// Messages that nothingToReport accepts are logged at info level, and all others at error level.
// NoResultCode leaves ResultCode as it was and only queues a box. Text and Network rows get
// ErrorText but no box. Quiet rows get only ResultCode -1.
void failWith(const CommandRow& row, CBaseData& cmd, const QString& text, PendingBox& box)
{
    const QString line = QString::fromUtf8(row.name) + QStringLiteral(": ") + text;
    if (nothingToReport(row, text))
        Log::info(line);
    else
        Log::error(line);
    switch (row.outcome) {
    case Outcome::Box:
        cmd.ResultCode = -1;
        box.set(DialogIcon::Error, text);
        break;
    case Outcome::Text:
    case Outcome::Network:
        cmd.ResultCode = -1;
        cmd.ErrorText = text;
        break;
    case Outcome::TextBox:
        cmd.ResultCode = -1;
        cmd.ErrorText = text;
        box.set(DialogIcon::Error, text);
        break;
    case Outcome::Quiet:
        cmd.ResultCode = -1;
        break;
    case Outcome::NoResultCode:
        box.set(DialogIcon::Error, text);
        break;
    }
}

void runDevice(const CommandRow& row, CBaseData& cmd, PendingBox& box)
{
    // kSerialTimeout marks rows that use the command's own SerialTimeout, which
    // captureWorkerSettings filled from the settings.
    const int timeout = row.timeout == kSerialTimeout ? cmd.SerialTimeout : row.timeout;
    int rc;
    {
        // The layout object lives only for the library call; its scope closes before the return
        // code is examined.
        ScopedStreamLayout layout(row.stream, row.recordSize);
        rc = row.work(cmd, timeout);
    }
    // Reset first, so success and bad input both leave DeviceErrorCode at 0.
    cmd.DeviceErrorCode = 0;
    if (rc == 0) {
        // NoResultCode rows keep whatever ResultCode the caller set, even on success.
        if (row.outcome != Outcome::NoResultCode)
            cmd.ResultCode = 0;
        if (row.successBox)
            box.set(DialogIcon::Information, QString::fromUtf8(row.successBox));
        return;
    }
    if (rc == kWorkBadInput) {
        // No device call was made: a failure whatever the row's outcome.
        failWith(row, cmd, kBadCommandInputText, box);
        // Needed because failWith does not touch ResultCode for NoResultCode rows.
        cmd.ResultCode = -1;
        return;
    }
    cmd.DeviceErrorCode = lastDeviceErrorCode();
    // A negative library code has no table entry, so it maps to the generic unknown-error text.
    const QString text = cmd.DeviceErrorCode < 0 ? kUnknownErrorText : deviceErrorText(cmd.DeviceErrorCode);
    // For these rows, "no valid data" counts as success: ResultCode 0, nothing logged, no box.
    // DeviceErrorCode still keeps the library's code.
    if (row.noDataIsSuccess && text == kNoValidDataText) {
        cmd.ResultCode = 0;
        return;
    }
    failWith(row, cmd, text, box);
}

void runNetwork(const CommandRow& row, CBaseData& cmd)
{
    const NetworkWork work = g_networkWork[static_cast<int>(row.id)].load();
    // With no exchange installed, the row fails without a box, whatever its outcome.
    if (!work) {
        cmd.ResultCode = -1;
        cmd.ErrorText = kNetworkNotAvailableText;
        Log::error(QString::fromUtf8(row.name) + QStringLiteral(": ") + kNetworkNotAvailableText);
        return;
    }
    // The exchange sets ResultCode and ErrorText itself. Anything it throws reaches the handlers
    // in runCommandWorker.
    work(cmd);
}

} // namespace

void setNetworkWorker(CommandId id, NetworkWork work)
{
    const int i = static_cast<int>(id);
    // Ids out of range and non-network rows are ignored without notice, so only network rows ever
    // get an exchange.
    if (i >= 0 && i < kCommandCount && commandRow(id).outcome == Outcome::Network)
        g_networkWork[i].store(work);
}

void captureWorkerSettings(CBaseData& cmd)
{
    if (!DataModule1)
        return;
    cmd.Port = DataModule1->ComPort.load();
    bool ok = false;
    const int value = DataModule1->SerialTimeout.trimmed().toInt(&ok);
    // Falls back to 30 when the setting is empty, not a number, or not positive: " 45 " gives 45,
    // and "0" gives 30.
    cmd.SerialTimeout = ok && value > 0 ? value : 30;
    // Only network command objects receive the server settings; an invalid time-out or frame size
    // becomes 0.
    if (auto* net = dynamic_cast<CNetworkData*>(&cmd)) {
        net->ServerUrl = DataModule1->ServerUrl.trimmed();
        const int timeout = DataModule1->NetTimeout.trimmed().toInt(&ok);
        net->NetTimeout = ok && timeout > 0 ? timeout : 0;
        const int frame = DataModule1->FrameSize.trimmed().toInt(&ok);
        net->FrameSize = ok && frame > 0 ? frame : 0;
        net->PacketHeader = DataModule1->PacketHeader;
    }
}

void runCommandWorker(const CommandRow& row, CBaseData* const* current, const BoxSink& boxes)
{
    // A null pointer or null object skips the run, but the done event is still set below.
    CBaseData* cmd = current ? *current : nullptr;
    PendingBox box;
    if (cmd) {
        try {
            if (!row.isClass(*cmd)) {
                cmd->ResultCode = -1;
                cmd->ErrorText = kWrongCommandClassText;
                Log::error(QString::fromUtf8(row.name) + QStringLiteral(": ") + kWrongCommandClassText);
                // Box, TextBox and NoResultCode rows also get a box for a class mismatch.
                if (row.outcome != Outcome::Network && row.outcome != Outcome::Text
                    && row.outcome != Outcome::Quiet)
                    box.set(DialogIcon::Error, kWrongCommandClassText);
            } else if (row.outcome == Outcome::Network) {
                runNetwork(row, *cmd);
            } else {
                runDevice(row, *cmd, box);
            }
        } catch (const BsException& e) {
            // A box queued before the throw is still handed over below.
            cmd->ResultCode = -1;
            cmd->ErrorText = e.message();
            Log::error(QString::fromUtf8(row.name) + QStringLiteral(": ") + e.message());
        } catch (const std::exception& e) {
            cmd->ResultCode = -1;
            cmd->ErrorText = QString::fromUtf8(e.what());
            Log::error(QString::fromUtf8(row.name) + QStringLiteral(": ") + cmd->ErrorText);
        } catch (...) {
            cmd->ResultCode = -1;
            cmd->ErrorText = kUnknownErrorText;
            Log::error(QString::fromUtf8(row.name) + QStringLiteral(": ") + kUnknownErrorText);
        }
    }
    // The box is handed over before the event so that it is queued by the time the runner sees
    // completion; it is shown asynchronously and never holds the runner back.
    if (box.show && boxes) {
        // A sink failure is only logged, so CommandDoneEvent is always reached.
        try {
            boxes(box.icon, box.text);
        } catch (...) {
            Log::error(QStringLiteral("无法显示提示: ") + box.text);
        }
    }
    CommandDoneEvent.set();
}
