/*
 * Looks up a command's table row, runs its worker routine on a separate std::thread and blocks the
 * caller until CommandDoneEvent fires. The two public runners share runWaiting and differ only in
 * how they handle the worker's message boxes: runCommandSync shows them after the worker has
 * ended, while runCommandCollecting returns their texts. CurrentCommand is set before the lookup,
 * even when the lookup then fails.
 */
#include "device/commandrunner.h"

#include "core/logging.h"
#include "device/commandtable.h"
#include "device/workers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <thread>

QString unknownCommandText(const QString& name)
{
    return QStringLiteral("无法执行的命令: \"%1\"").arg(name);
}

const CommandRow* commandRowFor(CBaseData* command, QString* reason)
{
    // A null command cannot be marked failed, so only the reason text is produced.
    if (!command) {
        *reason = unknownCommandText(QString());
        return nullptr;
    }
    const CommandRow* row = findCommandRow(command->CommandName);
    if (!row) {
        command->ResultCode = -1;
        command->ErrorText = unknownCommandText(command->CommandName);
        *reason = command->ErrorText;
    }
    return row;
}

void showWorkerBox(DialogIcon icon, const QString& text)
{
    DialogService::instance().message(nullptr, Dialogs::kTitle, text, icon, {DialogButton::Ok});
}

namespace {
// Runs the worker on its own thread and waits, handling the records that arrive meanwhile;
// the worker's boxes are collected.
int runWaiting(const CommandRow& row, CBaseData* command, QList<QPair<DialogIcon, QString>>& boxes)
{
    // The sink is called from the worker thread while the list lives on the caller's stack, hence
    // the lock.
    std::mutex boxesMutex;
    BoxSink collect = [&](DialogIcon icon, const QString& text) {
        std::lock_guard<std::mutex> lock(boxesMutex);
        boxes.append({icon, text});
    };

    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance() ? QAbstractEventDispatcher::instance(QThread::currentThread()) : nullptr;
    // Settings are copied into the command before the thread starts, so the worker reads only the
    // command object.
    captureWorkerSettings(*command);
    // Clearing the event first keeps a signal left over from an earlier run from ending this wait
    // at once.
    CommandDoneEvent.reset();
    std::thread worker([&] {
        runCommandWorker(row, &CurrentCommand, collect);
        // Waking the dispatcher makes a processEvents blocked in WaitForMoreEvents return, so the
        // loop checks the event again instead of sleeping until some unrelated event arrives.
        if (dispatcher)
            dispatcher->wakeUp();
    });
    if (dispatcher) {
        // Records for receivers on this thread arrive as queued calls: keep handling them.
        while (!CommandDoneEvent.tryWait())
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    } else {
        CommandDoneEvent.wait();
    }
    // The thread's lambda refers to locals of this function, so it must finish before they go out
    // of scope; join also makes the worker's writes to ResultCode visible here.
    worker.join();
    return command->ResultCode;
}
} // namespace

int runCommandSync(CBaseData* command)
{
    CurrentCommand = command;
    QString reason;
    const CommandRow* row = commandRowFor(command, &reason);
    if (!row) {
        Log::error(reason);
        Dialogs::error(nullptr, reason);
        return -1;
    }
    QList<QPair<DialogIcon, QString>> boxes;
    runWaiting(*row, command, boxes);
    // Boxes are shown only after join, on the calling thread, in the order the worker produced
    // them.
    for (const auto& box : boxes)
        showWorkerBox(box.first, box.second);
    return command->ResultCode;
}

int runCommandCollecting(CBaseData* command, QStringList* boxTexts)
{
    CurrentCommand = command;
    QString reason;
    const CommandRow* row = commandRowFor(command, &reason);
    if (!row) {
        Log::error(reason);
        if (command)
            command->ResultCode = -1;
        return -1;
    }
    QList<QPair<DialogIcon, QString>> boxes;
    runWaiting(*row, command, boxes);
    // Only the texts are handed back; the icons are dropped.
    if (boxTexts)
        for (const auto& box : boxes)
            *boxTexts << box.second;
    return command->ResultCode;
}
