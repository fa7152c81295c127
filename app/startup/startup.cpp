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
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

namespace {
// Qt's own texts (standard buttons, the file and printer dialogs) in the program's language.
// Once per process; false when the translation is not installed.
bool loadQtTranslations()
{
    static const bool loaded = [] {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
            && QCoreApplication::installTranslator(translator))
            return true;
        delete translator;
        return false;
    }();
    return loaded;
}
} // namespace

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
    const bool translated = loadQtTranslations();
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
    // No display name: the platform would append it to every window title ("提示 — ...").
    QApplication::setApplicationName(kAppTitle);
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brenvik.invdesk"));
    Log::info(QStringLiteral("程序启动, 数据目录 ") + root);
    if (!translated)
        Log::error(QStringLiteral("Qt 的中文翻译 qtbase_zh_CN 未找到: ") + QLibraryInfo::path(QLibraryInfo::TranslationsPath));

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
