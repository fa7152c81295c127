/*
 * Builds and removes isolated data roots for tests. The constructor prepares a temporary data root
 * and writes its invdesk.conf, either for SQLite or for a new PostgreSQL database. That database
 * is created through an admin connection read from INVDESK_TEST_PG. The destructor releases the
 * data module and closes the connection, then drops the database.
 */
#include "tests/support/testroot.h"

#include "core/dataroot.h"
#include "core/lifecycle.h"
#include "core/localconfig.h"
#include "core/datamodule.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace {
// Each root's configuration reuses these admin settings, apart from the database name.
DbSettings pgAdmin() { return DbSettings::fromPgConnectionString(QString::fromLocal8Bit(qgetenv("INVDESK_TEST_PG"))); }

void pgAdminExec(const QString& sql)
{
    const DbSettings s = pgAdmin();
    const QString name = QStringLiteral("testsupport-admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.name);
        db.setUserName(s.user);
        db.setPassword(s.password);
        if (!db.open())
            throw std::runtime_error(("postgres admin connection: " + db.lastError().text()).toStdString());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error(("postgres admin: " + q.lastError().text()).toStdString());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

namespace TestSupport {

bool postgresAvailable() { return !qgetenv("INVDESK_TEST_PG").isEmpty(); }

std::vector<DbEngine> engines()
{
    std::vector<DbEngine> out{DbEngine::SQLite};
    if (postgresAvailable())
        out.push_back(DbEngine::PostgreSQL);
    return out;
}

// Any engine other than SQLite is named PostgreSQL.
const char* engineName(DbEngine e) { return e == DbEngine::SQLite ? "SQLite" : "PostgreSQL"; }

TestRoot::TestRoot(DbEngine engine) : engine_(engine)
{
    Lifecycle::setEndHandler([](int) {});
    Lifecycle::resetEndRequested();
    DataRoot::prepare(dir_.path());
    DataRoot::setCurrent(dir_.path());
    // The settings reach the file when conf goes out of scope at the end of the constructor.
    QSettings conf(dir_.path() + QStringLiteral("/invdesk.conf"), QSettings::IniFormat);
    if (engine == DbEngine::PostgreSQL) {
        // Id128 gives 32 hex digits; the first 16 make a name such as invdesk_t_ plus 16 hex
        // digits.
        pgDatabase_ = QStringLiteral("invdesk_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        pgAdminExec(QStringLiteral("CREATE DATABASE %1").arg(pgDatabase_));
        const DbSettings s = pgAdmin();
        conf.setValue(QStringLiteral("database/driver"), QStringLiteral("QPSQL"));
        conf.setValue(QStringLiteral("database/host"), s.host);
        conf.setValue(QStringLiteral("database/port"), s.port);
        conf.setValue(QStringLiteral("database/name"), pgDatabase_);
        conf.setValue(QStringLiteral("database/user"), s.user);
        conf.setValue(QStringLiteral("database/password"), s.password);
    } else {
        conf.setValue(QStringLiteral("database/driver"), QStringLiteral("QSQLITE"));
        conf.setValue(QStringLiteral("database/path"), QStringLiteral("Data/zurad.db"));
    }
}

TestRoot::~TestRoot()
{
    // The connection closes before the drop, because PostgreSQL refuses to drop a database that
    // still has connections. A failed drop is swallowed so the destructor does not throw.
    dm_.reset();
    Db::close();
    if (!pgDatabase_.isEmpty()) {
        try {
            pgAdminExec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(pgDatabase_));
        } catch (...) {
        }
    }
    Lifecycle::setEndHandler(nullptr);
}

TDataModule1& TestRoot::createDataModule(QString* error)
{
    // Replaces any earlier data module and returns it even when opening failed.
    dm_ = std::make_unique<TDataModule1>();
    dm_->DataModuleCreate(error);
    return *dm_;
}

void TestRoot::openEmptyDatabase() { Db::open(LocalConfig::database()); }

} // namespace TestSupport
