/*
 * Finds, seeds and remembers the folder that holds the program's writable data. resolve picks the
 * root from the command line, the environment or the executable's location. prepare then creates
 * Data/ and logs/ under it and copies in each delivered default that is not there yet, taking them
 * from defaultsDir. setCurrent stores the root in g_root, which current and path read afterwards.
 * No file already in the root has its content replaced, so edits to copied files survive later
 * runs.
 */
#include "core/dataroot.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef INVDESK_SOURCE_DATA_DIR
#define INVDESK_SOURCE_DATA_DIR ""
#endif

namespace {
QString g_root;

// Copies recursively and includes hidden entries. Each directory is created, and mkpath also
// succeeds when it already exists; a file is copied only when it is absent at the destination. The
// first failure stops the walk and leaves its reason in error.
bool copyMissing(const QString& from, const QString& to, QString* error)
{
    QFileInfo info(from);
    if (info.isDir()) {
        if (!QDir().mkpath(to)) {
            if (error) *error = QStringLiteral("无法创建目录 %1").arg(to);
            return false;
        }
        const auto entries = QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& e : entries)
            if (!copyMissing(from + QLatin1Char('/') + e, to + QLatin1Char('/') + e, error))
                return false;
        return true;
    }
    if (QFileInfo::exists(to))
        return true;
    if (!QFile::copy(from, to)) {
        if (error) *error = QStringLiteral("无法复制 %1 到 %2").arg(from, to);
        return false;
    }
    // Adds owner write access so a copy of a read-only installed default can be edited; the result
    // is not checked.
    QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
    return true;
}
} // namespace

namespace DataRoot {

QString defaultsDir()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // For an executable in /usr/bin this gives /usr/share/invdesk; schema.sql there marks a real
    // install.
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/invdesk"));
    if (QFileInfo::exists(installed + QStringLiteral("/schema.sql")))
        return installed;
    return QStringLiteral(INVDESK_SOURCE_DATA_DIR);
}

QString resolve(const QStringList& args)
{
    // The separated form --home DIR is searched across all args before --home=, and a trailing
    // --home with no value is ignored. Relative paths become absolute against the working
    // directory.
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--home"))
            return QDir(args[i + 1]).absolutePath();
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--home=")))
            return QDir(a.mid(7)).absolutePath();
    const QByteArray env = qgetenv("INVDESK_HOME");
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
    const QString portable = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    // The folder above the executable counts as a portable root only if it already holds Data/.
    if (QFileInfo(portable + QStringLiteral("/Data")).isDir())
        return portable;
    QString xdg = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (xdg.isEmpty())
        xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return xdg + QStringLiteral("/invdesk");
}

bool prepare(const QString& root, QString* error)
{
    if (!QDir().mkpath(root + QStringLiteral("/Data")) || !QDir().mkpath(root + QStringLiteral("/logs"))) {
        if (error) *error = QStringLiteral("无法创建数据目录 %1").arg(root);
        return false;
    }
    const QString defaults = defaultsDir();
    for (const char* item : {"Template", "images", "help", "invdesk.conf", "log4cplus.properties"}) {
        const QString from = defaults + QLatin1Char('/') + QLatin1String(item);
        // Defaults absent from the delivered folder are skipped without error.
        if (!QFileInfo::exists(from))
            continue;
        if (!copyMissing(from, root + QLatin1Char('/') + QLatin1String(item), error))
            return false;
    }
    // The local configuration holds the database password.
    QFile::setPermissions(root + QStringLiteral("/invdesk.conf"), QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void setCurrent(const QString& root) { g_root = root; }
QString current() { return g_root; }
QString path(const QString& relative) { return g_root + QLatin1Char('/') + relative; }

} // namespace DataRoot
