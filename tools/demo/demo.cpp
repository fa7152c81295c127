// invdesk-demo: the program itself, driven by a script for machines without a
// display. Logs in with the password of INVDESK_DEMO_PASSWORD, passes the
// template choice, waits for the device state, runs every scene and ends.
//   invdesk-demo [--home DIR] --screenshots DIR
#include "app/login/tlogfrm.h"
#include "app/startup/program.h"
#include "app/startup/startup.h"
#include "core/datamodule.h"
#include "core/widgets/scripteddialogs.h"
#include "core/widgets/invdeskapplication.h"
#include "core/lifecycle.h"
#include "core/windowregistry.h"
#include "print/tfrmdkmb.h"
#include "tools/demo/scenes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

void DemoContext::save(QWidget* w, const QString& name) const
{
    if (!w)
        return;
    const QString file = dir_ + QLatin1Char('/') + name;
    w->grab().save(file);
    say(QStringLiteral("screenshot: ") + file);
}

bool DemoContext::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void DemoContext::pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool DemoContext::openAction(const QString& actionName, QWidget* mainWindow,
                             const std::function<void(QWidget* modal)>& onModal) const
{
    if (!isWindowRegistered(actionName))
        return false;
    QTimer::singleShot(500, [onModal] {
        if (QWidget* modal = QApplication::activeModalWidget())
            onModal(modal);
    });
    openRegisteredWindow(actionName, mainWindow);
    return true;
}

void DemoContext::say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

namespace {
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
        DemoContext::say(QStringLiteral("[%1] %2").arg(title, text));
        return ScriptedDialogService::message(parent, title, text, icon, buttons);
    }
};

// A scene that waits for a window that never comes must not hold the machine forever.
constexpr int kDemonstrationLimitMs = 10 * 60 * 1000;

void runDemonstration(TLogFrm* login, const QString& dir)
{
    QDir().mkpath(dir);
    QTimer::singleShot(kDemonstrationLimitMs, [] {
        DemoContext::say(QStringLiteral("demonstration stopped: it took longer than ten minutes"));
        std::_Exit(2);
    });
    DialogService::install(std::make_unique<PrintingDialogs>());
    QTimer::singleShot(500, login, [login, dir] {
        DemoContext ctx(dir);
        ctx.save(login, QStringLiteral("01-login.png"));
        {
            TfrmDkmb choice;
            choice.show();
            ctx.save(&choice, QStringLiteral("02-template-choice.png"));
        }
        login->edtPassword->setText(QString::fromLocal8Bit(qgetenv("INVDESK_DEMO_PASSWORD")));
        // The main window connects to the device when it is activated: wait
        // until its device commands are done (at most 60 s). The runner is
        // modal, so its picture is taken by a timer that fires inside it.
        QTimer runnerShot;
        QElapsedTimer since;
        since.start();
        QObject::connect(&runnerShot, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && since.elapsed() >= 1000) {
                ctx.save(modal, QStringLiteral("03-device-command.png"));
                runnerShot.stop();
            }
        });
        runnerShot.start(250);
        login->bbtnLogClick();
        int quiet = 0;
        DemoContext::waitUntil(
            [&] {
                quiet = QApplication::activeModalWidget() ? 0 : quiet + 1;
                const bool loaded = DataModule1->DeviceOnline && !DataModule1->TaxpayerName.isEmpty();
                if (loaded && quiet >= 8)
                    return true;
                DemoContext::pause(250);
                return false;
            },
            60000);
        runnerShot.stop();
        QWidget* main = topLevelNamed("QMainWindow");
        ctx.save(main, QStringLiteral("04-main-window.png"));
        for (const DemoScene& scene : demoScenes()) {
            DemoContext::say(QStringLiteral("scene: ") + QLatin1String(scene.name));
            scene.run(ctx, main);
        }
        DataModule1->MainShown = true;
        Lifecycle::endProgram(0);
    });
}
} // namespace

int main(int argc, char** argv)
{
    InvdeskApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--screenshots"));
    const QString dir = at > 0 && at + 1 < args.size() ? args.at(at + 1) : QDir::currentPath() + QStringLiteral("/screenshots");
    return runProgram(app, [dir](StartupResult& started) { runDemonstration(started.login.get(), dir); });
}
