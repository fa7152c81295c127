/*
 * Modal runner window for CurrentCommand. The constructor builds the widgets, and FormCreate then
 * looks up the command's table row and shows its progress text. FormCreate starts a once-a-second
 * timer and launches the worker thread, either at once or after a lead-in wait. When the worker
 * ends, it queues closeWhenDone to the window's thread; the timer also calls closeWhenDone each
 * tick. The window accepts only after CommandDoneEvent is signalled, and finished_ makes that
 * happen once. Message boxes raised by the worker are posted to the application object, so they do
 * not depend on the window still existing.
 */
#include "device/tfrmpackage.h"

#include "device/commandtable.h"
#include "core/logging.h"
#include "core/dialogs/dialogservice.h"
#include "device/workers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

QString twoDigits(int value)
{
    // 5 gives "05"; 12 gives "12".
    return value < 10 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

// Boxes of a worker started by the window: queued to the UI thread, shown whenever its loop
// gets to them, independent of the runner's closing.
void postBox(DialogIcon icon, const QString& text)
{
    // With no application object there is no loop to show a box, so the text is only logged.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        Log::error(text);
        return;
    }
    QMetaObject::invokeMethod(app, [icon, text] { showWorkerBox(icon, text); }, Qt::QueuedConnection);
}

} // namespace

// ---- PackageClock ---------------------------------------------------------------------------

void PackageClock::tick()
{
    // The position runs 1..60 and then wraps to 1, matching the bar's range 0..60; the first tick
    // from 0 gives 1.
    position_ = position_ + 1 > 60 ? 1 : position_ + 1;
    // Hours are unbounded; 00:59:59 followed by a tick gives 01:00:00.
    if (seconds_ == 59) {
        seconds_ = 0;
        if (++minutes_ == 60) {
            minutes_ = 0;
            ++hours_;
        }
    } else {
        ++seconds_;
    }
}

QString PackageClock::text() const
{
    return twoDigits(hours_) + QLatin1Char(':') + twoDigits(minutes_) + QLatin1Char(':') + twoDigits(seconds_);
}

// ---- TfrmPackage ----------------------------------------------------------------------------

TfrmPackage::TfrmPackage(QWidget* parent, int leadInMs) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPackage"));
    setModal(true);
    setFixedSize(274, 114);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(0, 0, 274, 114);

    QPalette maroon = palette();
    maroon.setColor(QPalette::WindowText, QColor(128, 0, 0));
    auto makeLabel = [&](const char* name, const QString& caption, int x, int y) {
        auto* label = new QLabel(caption, Panel1);
        label->setObjectName(QLatin1String(name));
        label->setPalette(maroon);
        label->move(x, y);
        label->adjustSize();
        return label;
    };
    Label1 = makeLabel("Label1", QStringLiteral("属性"), 40, 25);
    Label2 = makeLabel("Label2", QStringLiteral("用去时间："), 40, 45);
    showtime = makeLabel("showtime", QStringLiteral("00:00:00"), 101, 44);
    showtime->setFixedWidth(120);

    pbrPackage = new QProgressBar(Panel1);
    pbrPackage->setObjectName(QStringLiteral("pbrPackage"));
    pbrPackage->setGeometry(40, 66, 200, 18);
    pbrPackage->setTextVisible(false);

    tmrPackage = new QTimer(this);
    tmrPackage->setObjectName(QStringLiteral("tmrPackage"));
    tmrPackage->setInterval(1000);
    connect(tmrPackage, &QTimer::timeout, this, &TfrmPackage::tmrPackageTimer);

    // A refusal can happen here, inside the constructor, so its error box appears before exec is
    // called.
    FormCreate(leadInMs);
}

TfrmPackage::~TfrmPackage()
{
    // Stopping the timer means no tick runs while the destructor waits for the worker.
    tmrPackage->stop();
    // The worker is done or about to return (the window closes only on its event).
    if (worker_.joinable())
        worker_.join();
}

void TfrmPackage::FormCreate(int leadInMs)
{
    pbrPackage->setRange(0, 60);
    clock_ = PackageClock();
    pbrPackage->setValue(0);
    // Resetting before the worker starts keeps an earlier signal from being taken as this
    // command's completion.
    CommandDoneEvent.reset();
    // The timer starts before any lead-in, so elapsed time counts during the wait as well.
    tmrPackage->start();

    QString reason;
    row_ = commandRowFor(CurrentCommand, &reason);
    if (!row_) {
        refuse(reason);
        return;
    }
    Label1->setText(QString::fromUtf8(row_->progress));
    Label1->adjustSize();
    // Only Network rows get the cancel button; for other rows bbtnCancel stays null and reject
    // does nothing until the command has finished.
    if (row_->outcome == Outcome::Network) {
        bbtnCancel = new QPushButton(QStringLiteral("取消(&C)"), Panel1);
        bbtnCancel->setObjectName(QStringLiteral("bbtnCancel"));
        bbtnCancel->setGeometry(165, 88, 75, 22);
        bbtnCancel->setAutoDefault(false);
        connect(bbtnCancel, &QPushButton::clicked, this, &TfrmPackage::bbtnCancelClick);
    }
    // The single shot is bound to this, so it does not fire once the window is destroyed.
    if (leadInMs > 0)
        QTimer::singleShot(leadInMs, this, &TfrmPackage::startWorker);
    else
        startWorker();
}

void TfrmPackage::startWorker()
{
    // This guards against a second start and against a refused window with no row.
    if (worker_.joinable() || !row_)
        return;
    // Settings are captured on the window's thread, before the worker thread exists.
    captureWorkerSettings(*CurrentCommand);
    // The row pointer is copied so the thread does not read row_.
    const CommandRow* row = row_;
    worker_ = std::thread([this, row] {
        runCommandWorker(*row, &CurrentCommand, BoxSink(postBox));
        // Queued: runs on the window's thread; the window outlives this thread (joined).
        QMetaObject::invokeMethod(this, &TfrmPackage::closeWhenDone, Qt::QueuedConnection);
    });
}

void TfrmPackage::refuse(const QString& text)
{
    Log::error(text);
    refused_ = true;
    finished_ = true;
    tmrPackage->stop();
    Dialogs::error(parentWidget(), text);
    // For show()/open(); exec() returns at once.
    QTimer::singleShot(0, this, [this] { done(QDialog::Rejected); });
}

int TfrmPackage::exec()
{
    if (refused_)
        return QDialog::Rejected;
    // Already done (its completion was handled before the loop ran).
    if (finished_)
        return result();
    return QDialog::exec();
}

void TfrmPackage::reject()
{
    // Before completion, Escape and close requests only forward to the cancel action when there is
    // a cancel button.
    if (finished_)
        QDialog::reject();
    else if (bbtnCancel)
        bbtnCancelClick();
}

void TfrmPackage::bbtnCancelClick()
{
    // Only a CNetworkData command has CancelRequested; any other command is left alone.
    auto* net = dynamic_cast<CNetworkData*>(CurrentCommand);
    if (!net || finished_)
        return;
    net->CancelRequested.store(true);
    // Disabling the button limits the user to one cancel request.
    if (bbtnCancel)
        bbtnCancel->setEnabled(false);
    Log::info(QString::fromUtf8(row_->name) + QStringLiteral(": 用户取消等待"));
}

void TfrmPackage::tmrPackageTimer()
{
    clock_.tick();
    pbrPackage->setValue(clock_.position());
    showtime->setText(clock_.text());
    closeWhenDone();
}

void TfrmPackage::closeWhenDone()
{
    // tryWait does not block; finished_ keeps the queued call and the timer's call from accepting
    // twice.
    if (finished_ || !CommandDoneEvent.tryWait())
        return;
    pbrPackage->setValue(0);
    tmrPackage->stop();
    finished_ = true;
    // If this runs before exec's loop starts, exec later returns result() instead of entering the
    // loop.
    accept();
}

// ---- the window runner ----------------------------------------------------------------------

int runCommand(CBaseData* command, QWidget* parent, int leadInMs)
{
    // The global is set before the window is built, because FormCreate reads it.
    CurrentCommand = command;
    TfrmPackage frm(parent ? parent : QApplication::activeWindow(), leadInMs);
    frm.exec();
    // exec has returned by this point, so the worker's completion has been signalled unless the
    // start was refused; a null command gives -1.
    return command ? command->ResultCode : -1;
}
