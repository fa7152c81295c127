#pragma once
// The worker routine shared by the runner window and the synchronous runner.
#include "device/commandtable.h"
#include "core/dialogs/dialogservice.h"

#include <functional>

// Receives a message box the worker wants shown (title "提示"); the worker never shows it
// itself, so the caller decides on which thread and when.
using BoxSink = std::function<void(DialogIcon icon, const QString& text)>;

// Runs `row` for the object read through *current: one library call (device rows) or the
// registered exchange (network rows); records ResultCode / ErrorText as the row says; hands a
// box to `boxes`; sets CommandDoneEvent exactly once, last. Never throws.
// Copies the port and the serial time-out into the command; UI thread, before the worker starts.
void captureWorkerSettings(CBaseData& cmd);
void runCommandWorker(const CommandRow& row, CBaseData* const* current, const BoxSink& boxes);

// The exchange of a network row: fills the object's outputs, ResultCode and ErrorText. The
// worker sets CommandDoneEvent after it returns (or throws).
using NetworkWork = void (*)(CBaseData& command);
// Installs the exchange of a network row (nullptr removes it). Until one is installed, running
// that row fails with ResultCode -1 and kNetworkNotAvailableText.
void setNetworkWorker(CommandId id, NetworkWork work);

inline const QString kNetworkNotAvailableText = QStringLiteral("网络通讯功能不可用!");
inline const QString kBadCommandInputText = QStringLiteral("命令参数错误!");
inline const QString kWrongCommandClassText = QStringLiteral("命令对象与命令名称不符!");
