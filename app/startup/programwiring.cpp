#include "startup/programwiring.h"

#include "datamodule.h"
#include "login/operatorprompt.h"
#include "login/operatorwindows.h"
#include "templatechoice.h"

#ifdef INVDESK_HAVE_MAINWINDOW
#include "main/frmmain.h"
#include "main/windowregistry.h"
#endif
#ifdef INVDESK_HAVE_BACKUP
#include "backupwindows.h"
#endif
#ifdef INVDESK_HAVE_DEVICE
#include "devicenotifier.h"
#include "deviceports.h"
#endif

void wireProgram()
{
#ifdef INVDESK_HAVE_DEVICE
    configureDevicePorts();
    installDeviceNotifier();
#endif
#ifdef INVDESK_HAVE_MAINWINDOW
    TfrmDkmb::setMainWindowFactory([] {
        auto* main = new TfrmMain();
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->resize(1200, 760); // size when not maximised
        main->show();
        main->raise();
        main->activateWindow();
    });
    registerWindow(QStringLiteral("atChangeuser"), [](QWidget* parent) { TfrmQhyh(parent).exec(); });
    registerWindow(QStringLiteral("atGgmm"), [](QWidget* parent) { TfrmChangePwd(parent).exec(); });
    registerWindow(QStringLiteral("atCzygl"), [](QWidget* parent) { TfrmUser(parent).exec(); });
    registerWindow(QStringLiteral("atopen"), [](QWidget* parent) {
        TfrmDkmb window(parent);
        window.FormCreate();
        window.exec();
    });
#ifdef INVDESK_HAVE_BACKUP
    registerWindow(QStringLiteral("atSjbf"), [](QWidget* parent) { openBackupWindow(parent); });
    registerWindow(QStringLiteral("atSjhf"), [](QWidget* parent) { openRestoreWindow(parent); });
#endif
#endif
}
