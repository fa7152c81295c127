/*
 * Drives the program without a person at the keyboard, saving a screenshot of each window it
 * reaches. It prints and answers every message box, fills the password from INVDESK_DEMO_PASSWORD
 * and presses login. It then polls until the device data are loaded and no modal window is up,
 * captures the main window and any registered staff windows, and ends the program.
 */
#include "startup/demo.h"

#include "core/lifecycle.h"
#include "datamodule.h"
#include "dialogs/dialogservice.h"
#include "login/operatorprompt.h"
#ifdef INVDESK_HAVE_MAINWINDOW
#include "main/windowregistry.h"
#endif
#include "templatechoice.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
// A null widget is skipped, so callers can pass a lookup that found nothing; the flush makes each
// line appear at once even when stdout is piped.
void save(QWidget* w, const QString& dir, const QString& name)
{
    if (!w)
        return;
    const QString file = dir + QLatin1Char('/') + name;
    w->grab().save(file);
    std::printf("screenshot: %s\n", qPrintable(file));
    std::fflush(stdout);
}

// Returns the first visible top-level widget whose class inherits the given name, or null when
// none does.
QWidget* topLevelNamed(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            return w;
    return nullptr;
}

// Answers every box with its first button and prints it.
class PrintingDialogs : public ScriptedDialogService {
public:
    DialogButton message(QWidget* parent, const QString& title, const QString& text, DialogIcon icon,
                         const QList<DialogButton>& buttons) override
    {
        std::printf("[%s] %s\n", qPrintable(title), qPrintable(text));
        std::fflush(stdout);
        return ScriptedDialogService::message(parent, title, text, icon, buttons);
    }
};
} // namespace

void runDemonstration(TLogFrm* login, const QString& dir)
{
    QDir().mkpath(dir);
    DialogService::install(std::make_unique<PrintingDialogs>());
    // Runs once the event loop is going; tied to login, so it is dropped if login is destroyed
    // first.
    QTimer::singleShot(500, login, [login, dir] {
        save(login, dir, QStringLiteral("01-login.png"));
        {
            // Lives only inside these braces, so the window is gone right after its screenshot.
            TfrmDkmb choice;
            choice.show();
            save(&choice, dir, QStringLiteral("02-template-choice.png"));
        }
        login->edtPassword->setText(QString::fromLocal8Bit(qgetenv("INVDESK_DEMO_PASSWORD")));
        login->bbtnLogClick();
        // The main window connects to the device when it is activated: wait
        // until its device commands are done (at most 60 s).
        auto* poll = new QTimer(qApp);
        // Counts polls; at 250 ms each, the limit of 240 gives the 60 s.
        auto* waited = new int(0);
        QObject::connect(poll, &QTimer::timeout, [poll, waited, dir] {
            const bool busy = QApplication::activeModalWidget() != nullptr;
            // Consecutive polls with no modal window; any busy poll resets it, and 8 means 2 s of
            // quiet.
            static int quiet = 0;
            quiet = busy ? 0 : quiet + 1;
            const bool loaded = DataModule1->DeviceOnline && !DataModule1->TaxpayerName.isEmpty();
            // Keep waiting unless 240 polls have passed or the data are loaded after 8 quiet
            // polls.
            if (++*waited < 240 && !(loaded && quiet >= 8)) {
                static bool runnerShown = false;
                // Only one runner screenshot, taken no earlier than the 4th poll (1 s) while a
                // modal window is up.
                if (busy && !runnerShown && *waited >= 4) {
                    runnerShown = true;
                    save(QApplication::activeModalWidget(), dir, QStringLiteral("03-device-command.png"));
                }
                return;
            }
            poll->stop();
            // May be null when no main window is visible; save then does nothing.
            QWidget* main = topLevelNamed("QMainWindow");
            save(main, dir, QStringLiteral("04-main-window.png"));
#ifdef INVDESK_HAVE_MAINWINDOW
            // The windows the main window opens for technical staff.
            const QList<QPair<QString, QString>> windows = {{QStringLiteral("atCzygl"), QStringLiteral("05-operators.png")},
                                                            {QStringLiteral("atSjbf"), QStringLiteral("06-backup.png")},
                                                            {QStringLiteral("atSjhf"), QStringLiteral("07-restore.png")}};
            for (const auto& [action, file] : windows) {
                if (!isWindowRegistered(action))
                    continue;
                // Armed before the window opens, so 500 ms later it saves and closes whichever
                // modal window is active.
                QTimer::singleShot(500, [dir, file = file] {
                    if (QWidget* modal = QApplication::activeModalWidget()) {
                        save(modal, dir, file);
                        modal->close();
                    }
                });
                openRegisteredWindow(action, main);
            }
#endif
            DataModule1->MainShown = true;
            Lifecycle::endProgram(0);
        });
        poll->start(250);
    });
}
