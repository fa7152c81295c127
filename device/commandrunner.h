#pragma once
// Running a command without a window: the synchronous runners for tools, the
// automation service and tests. They run the same worker routine as the runner
// window TfrmPackage (device/tfrmpackage.h) and wait on the same CommandDoneEvent.
// Nothing here needs a QApplication; with a QCoreApplication the records a worker
// streams reach receivers on the calling thread while the runner waits.
#include "core/dialogs/dialogservice.h"
#include "device/commands.h"

#include <QString>
#include <QStringList>

struct CommandRow;

// Text of a refused start.
QString unknownCommandText(const QString& name);

// The command table's row of `command`; on failure marks the command failed (ResultCode -1,
// ErrorText) and returns nullptr with the reason.
const CommandRow* commandRowFor(CBaseData* command, QString* reason);

// Shows one of the worker's boxes through the dialog service (title "提示", OK only).
void showWorkerBox(DialogIcon icon, const QString& text);

// Runs `command` without a window: same worker routine, waits on CommandDoneEvent while
// processing this thread's events (so records reach receivers on this thread), then shows the
// worker's boxes through the dialog service. Call it on the thread that owns the receivers
// (the UI thread in the program). Returns ResultCode.
int runCommandSync(CBaseData* command);
// As runCommandSync, but the worker's boxes are handed back as texts instead of shown, and a
// command the table does not know fails quietly (logged).
int runCommandCollecting(CBaseData* command, QStringList* boxTexts);
