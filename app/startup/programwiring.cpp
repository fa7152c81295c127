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
        main->showMaximized();
    });
    registerWindow(QStringLiteral("注销登录"), [](QWidget* parent) { TfrmQhyh(parent).exec(); });
    registerWindow(QStringLiteral("更改密码"), [](QWidget* parent) { TfrmChangePwd(parent).exec(); });
    registerWindow(QStringLiteral("操作员管理"), [](QWidget* parent) { TfrmUser(parent).exec(); });
    registerWindow(QStringLiteral("更换开票模板"), [](QWidget* parent) {
        TfrmDkmb window(parent);
        window.FormCreate();
        window.exec();
    });
#ifdef INVDESK_HAVE_BACKUP
    registerWindow(QStringLiteral("数据备份"), [](QWidget* parent) { openBackupWindow(parent); });
    registerWindow(QStringLiteral("数据恢复"), [](QWidget* parent) { openRestoreWindow(parent); });
#endif
#endif
}
