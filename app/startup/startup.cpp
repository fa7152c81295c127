#include "app/startup/startup.h"

#include "core/dataroot.h"
#include "core/logging.h"
#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "app/login/operatorprompt.h"
#include "app/startup/singleinstance.h"

#include <QApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

namespace {
// The program's icon: every size rendered from packaging/icons/invdesk.svg into the
// resource at build time (:/icons/<n>x<n>/apps/invdesk.png).
QIcon programIcon()
{
    QIcon icon;
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("invdesk.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        icon.addFile(it.next());
    return icon;
}
} // namespace

StartupResult startProgram(const QStringList& args)
{
    StartupResult r;
    const QString root = DataRoot::resolve(args);
    DataRoot::prepare(root);
    DataRoot::setCurrent(root);

    r.instance = std::make_unique<SingleInstance>(root);
    if (r.instance->anotherRunning() || !r.instance->acquire()) {
        DialogService::instance().message(nullptr, QStringLiteral("消息"), QStringLiteral("系统已经在运行，您不能再次运行!"),
                                          DialogIcon::Error, {DialogButton::Ok});
        r.refused = true;
        return r;
    }

    Log::configure(root);
    QApplication::setApplicationName(kAppTitle);
    QApplication::setApplicationDisplayName(kAppTitle);
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brenvik.invdesk"));
    Log::info(QStringLiteral("程序启动, 数据目录 ") + root);

    r.dataModule = std::make_unique<TDataModule1>();
    QString error;
    if (!r.dataModule->DataModuleCreate(&error))
        Dialogs::error(nullptr, error);

    r.login = std::make_unique<TLogFrm>();
    r.login->show();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        r.login->move(screen->availableGeometry().center() - r.login->rect().center());
    r.login->prepare();
    return r;
}
