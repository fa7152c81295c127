/*
 * Sets up the shared program state. Constructing TDataModule1 makes it the global DataModule1.
 * DataModuleCreate fixes its start values, creates a missing SQLite file owner-only, opens the
 * database from the local configuration, fills a table-less database from the delivered schema and
 * seed scripts, and reads the serial port number from settings. Any DbError along that path is
 * logged and returned as text with false. DataModuleDestroy closes the connection and then
 * logging, and dbupdate hands upgrades to Upgrade::runAll.
 */
#include "core/datamodule.h"

#include "core/dataroot.h"
#include "core/localconfig.h"
#include "core/logging.h"
#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "core/db/upgrade.h"

#include <QFile>
#include <QFileInfo>

// Null until an instance is constructed.
TDataModule1* DataModule1 = nullptr;

namespace {
QString readText(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened throws DbError, which reaches DataModuleCreate's catch.
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取 %1").arg(file));
    return QString::fromUtf8(f.readAll());
}

// A new SQLite file is created readable by its owner only.
void createPrivateFile(const QString& path)
{
    // Does nothing for an empty path, an existing file or a missing parent directory, so an
    // existing file keeps its permissions.
    if (path.isEmpty() || QFileInfo::exists(path) || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Fills an empty database from the delivered schema and seed rows.
void createDeliveredDatabase()
{
    // Runs only when the database has no tables at all, schema before seed, both in one
    // transaction.
    if (!Dialect::tables().isEmpty())
        return;
    const QString dir = DataRoot::defaultsDir();
    Db::transaction([&] {
        Db::runScript(readText(dir + QStringLiteral("/schema.sql")));
        Db::runScript(readText(dir + QStringLiteral("/seed.sql")));
    });
    Log::info(QStringLiteral("数据库已从发布的结构创建"));
}

} // namespace

TDataModule1::TDataModule1(QObject* parent) : QObject(parent)
{
    DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    // Clears the global only while it still points to this instance.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

bool TDataModule1::isTechnicalStaff() const { return OperatorRole == kTechnicalRole; }

bool TDataModule1::DataModuleCreate(QString* error)
{
    EditionCode = QStringLiteral("2");
    BuildTag = QStringLiteral("Build0711271100");
    PacketHeader = QByteArray::fromHex("0028010202000000");
    DeviceOnline = false;
    FormMode = 9;
    DelayFlag = QStringLiteral("0");
    try {
        const DbSettings settings = LocalConfig::database();
        if (settings.engine() == DbEngine::SQLite)
            createPrivateFile(settings.path);
        Db::open(settings);
        createDeliveredDatabase();
        if (const auto com = Settings::find(SettingKey::SerialPort)) {
            const QString nr = com->trimmed();
            // Takes the number after "COM", in any case: "com3" gives 3 and " COM12 " gives 12.
            // Text without COM gives 0.
            const int at = nr.indexOf(QStringLiteral("COM"), 0, Qt::CaseInsensitive);
            ComPort = at >= 0 ? nr.mid(at + 3).toInt() : 0;
        }
    } catch (const DbError& e) {
        Log::error(QStringLiteral("数据库连接失败!") + e.text());
        if (error)
            *error = QStringLiteral("数据库连接失败!错误原因:\r\n") + e.text();
        return false;
    }
    return true;
}

void TDataModule1::DataModuleDestroy()
{
    Db::close();
    Log::shutdown();
}

QStringList TDataModule1::dbupdate() { return Upgrade::runAll(); }
