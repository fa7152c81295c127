#pragma once
// The command runner: the modal window TfrmPackage for the program, runCommandSync for tools
// and tests (device/commandrunner.h). Both run the same worker routine and wait on
// CommandDoneEvent.
#include "device/commandrunner.h"
#include "device/commands.h"

#include <QDialog>
#include <QStringList>
#include <QString>

#include <thread>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
struct CommandRow;

// Elapsed time and progress position of the runner, advanced once per tick.
class PackageClock {
public:
    void tick();
    int position() const { return position_; }
    int seconds() const { return seconds_; }
    int minutes() const { return minutes_; }
    int hours() const { return hours_; }
    // "hh:mm:ss", each part two digits at least.
    QString text() const;

private:
    int position_ = 0;
    int seconds_ = 0;
    int minutes_ = 0;
    int hours_ = 0;
};

class TfrmPackage : public QDialog {
    Q_OBJECT
public:
    // Runs CurrentCommand: starts its worker, or refuses (with an error box, ResultCode -1)
    // when there is no command or its name is not in the command table. With `leadInMs` the
    // worker starts only after that wait; meanwhile the window already shows the command's
    // progress text and counts the time, and window messages keep being handled.
    explicit TfrmPackage(QWidget* parent = nullptr, int leadInMs = 0);
    ~TfrmPackage() override;

    // Returns at once (Rejected) when the start was refused.
    int exec() override;
    // Only the worker's completion closes the window; on a server exchange Escape asks it to
    // stop, as the cancel button does.
    void reject() override;

    bool refused() const { return refused_; }
    bool workerStarted() const { return worker_.joinable(); }
    const PackageClock& clock() const { return clock_; }

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* showtime = nullptr;
    QProgressBar* pbrPackage = nullptr;
    QTimer* tmrPackage = nullptr;
    // Server exchanges only (null otherwise): asks the exchange to stop waiting.
    QPushButton* bbtnCancel = nullptr;

public slots:
    // Once a second: advances the bar and the elapsed time.
    void tmrPackageTimer();
    void bbtnCancelClick();

private:
    void FormCreate(int leadInMs);
    void startWorker();
    // Closes the window when the worker has signalled; the worker calls it as it ends, so the
    // window closes at once rather than at the next tick.
    void closeWhenDone();
    void refuse(const QString& text);

    PackageClock clock_;
    std::thread worker_;
    const CommandRow* row_ = nullptr;
    bool refused_ = false;
    bool finished_ = false;
};

// Makes `command` the current command and runs it in the runner window, owned by `parent`
// (default: the active window), after a lead-in wait of `leadInMs` (see TfrmPackage).
// Returns the command's ResultCode.
int runCommand(CBaseData* command, QWidget* parent = nullptr, int leadInMs = 0);
