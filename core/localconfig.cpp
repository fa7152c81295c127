/*
 * Reads and writes invdesk.conf in the data root as an INI file, opening a new QSettings for each
 * call. Relative paths read from the file are made absolute against the data root.
 */
#include "core/localconfig.h"

#include "core/dataroot.h"

#include <QDir>
#include <QSettings>

namespace {
QString confFile() { return DataRoot::path(QStringLiteral("invdesk.conf")); }
}

namespace LocalConfig {

QString value(const QString& key, const QString& fallback)
{
    QSettings s(confFile(), QSettings::IniFormat);
    return s.value(key, fallback).toString();
}

void setValue(const QString& key, const QString& v)
{
    QSettings s(confFile(), QSettings::IniFormat);
    s.setValue(key, v);
}

DbSettings database()
{
    QSettings s(confFile(), QSettings::IniFormat);
    DbSettings d;
    d.driver = s.value(QStringLiteral("database/driver"), QStringLiteral("QSQLITE")).toString();
    QString path = s.value(QStringLiteral("database/path"), QStringLiteral("Data/zurad.db")).toString();
    // A relative database path resolves against the data root rather than the working directory.
    if (QDir::isRelativePath(path))
        path = DataRoot::path(path);
    d.path = path;
    // An empty entry means the default, as a missing one does.
    auto text = [&](const char* key, const char* fallback) {
        // A blank or whitespace-only entry falls back to the default here, whereas value() returns
        // an empty stored entry as it is.
        const QString v = s.value(QLatin1String(key)).toString().trimmed();
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    d.host = text("database/host", "127.0.0.1");
    // A port that is not a number gives 0 from toInt.
    d.port = text("database/port", "5432").toInt();
    d.name = text("database/name", "invdesk");
    d.user = text("database/user", "invdesk");
    // The password is neither trimmed nor checked for blanks, so an empty stored password is used
    // as it is.
    d.password = s.value(QStringLiteral("database/password"), QStringLiteral("mossyharbour")).toString();
    return d;
}

QString portEndpoint(int port)
{
    QSettings s(confFile(), QSettings::IniFormat);
    // A port-specific entry such as ports/COM3 takes priority over ports/default.
    const QString specific = s.value(QStringLiteral("ports/COM%1").arg(port)).toString();
    if (!specific.isEmpty())
        return specific;
    return s.value(QStringLiteral("ports/default"), QStringLiteral("emulator")).toString();
}

QString pdfOutput()
{
    QString p = value(QStringLiteral("print/pdf"));
    // Empty stays empty, which means not configured.
    if (!p.isEmpty() && QDir::isRelativePath(p))
        p = DataRoot::path(p);
    return p;
}

QString backupRoot()
{
    QString p = value(QStringLiteral("backup/root"));
    // With no configured root, a fixed folder under the home directory is used.
    if (p.isEmpty())
        return QDir::homePath() + QStringLiteral("/Brenvik税控开票软件数据备份目录");
    if (QDir::isRelativePath(p))
        p = DataRoot::path(p);
    return p;
}

} // namespace LocalConfig
