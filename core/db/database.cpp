/*
 * Owns the single named QtSql connection and the SQL pieces that differ between SQLite and
 * PostgreSQL. Db::open stores the settings in g_settings and creates or recreates the connection
 * under kConnectionName. exec, scalar, transaction and runScript then run on that connection, and
 * each turns a failure into a DbError whose text comes from describe. transaction tracks nesting
 * per connection name in a thread-local counter, so inner calls become savepoints. The Dialect
 * functions read the engine from g_settings, so their answers follow the last open call.
 */
#include "core/db/database.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlRecord>

namespace {
DbSettings g_settings;

// Open Db::transaction levels per connection on this thread (a connection belongs to one thread).
QHash<QString, int>& transactionDepth()
{
    // Each thread keeps its own counts, keyed by connection name; a name with no entry is at depth
    // 0.
    thread_local QHash<QString, int> depth;
    return depth;
}

// Prefers the server's text and falls back to the generic text, then prefixes the driver's text
// unless it is already contained.
QString describe(const QSqlError& e)
{
    QString text = e.databaseText();
    if (text.isEmpty())
        text = e.text();
    if (!e.driverText().isEmpty() && !text.contains(e.driverText()))
        text = e.driverText() + QStringLiteral(" ") + text;
    return text.trimmed();
}
} // namespace

DbEngine DbSettings::engine() const
{
    // Only QPSQL, in any case, means PostgreSQL; every other driver name is treated as SQLite.
    return driver.compare(QStringLiteral("QPSQL"), Qt::CaseInsensitive) == 0 ? DbEngine::PostgreSQL
                                                                             : DbEngine::SQLite;
}

DbSettings DbSettings::fromPgConnectionString(const QString& conninfo)
{
    DbSettings s;
    s.driver = QStringLiteral("QPSQL");
    // Whitespace splits the string, so a value cannot contain spaces. Tokens without '=' and
    // unknown keys are skipped, a later key overrides an earlier one, and a non-numeric port
    // becomes 0.
    const auto parts = conninfo.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        if (key == QLatin1String("host")) s.host = value;
        else if (key == QLatin1String("port")) s.port = value.toInt();
        else if (key == QLatin1String("dbname")) s.name = value;
        else if (key == QLatin1String("user")) s.user = value;
        else if (key == QLatin1String("password")) s.password = value;
    }
    return s;
}

namespace Db {

void open(const DbSettings& settings)
{
    // Closing first and clearing the depth lets open switch databases without carrying a stale
    // nesting count.
    close();
    transactionDepth().remove(kConnectionName);
    g_settings = settings;
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, kConnectionName);
    if (settings.engine() == DbEngine::SQLite) {
        db.setDatabaseName(settings.path);
    } else {
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setDatabaseName(settings.name);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        if (!settings.connectOptions.isEmpty())
            db.setConnectOptions(settings.connectOptions);
    }
    if (!db.open())
        throw DbError(describe(db.lastError()));
    if (settings.engine() == DbEngine::SQLite) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA foreign_keys=OFF"));
        q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    } else {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
}

void close()
{
    if (QSqlDatabase::contains(kConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(kConnectionName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }
}

bool isOpen()
{
    return QSqlDatabase::contains(kConnectionName) && QSqlDatabase::database(kConnectionName, false).isOpen();
}

QSqlDatabase connection() { return QSqlDatabase::database(kConnectionName, false); }
const DbSettings& settings() { return g_settings; }
DbEngine engine() { return g_settings.engine(); }

QSqlQuery exec(const QString& sql, const QVariantMap& params)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    QSqlQuery q(db);
    // PostgreSQL cannot prepare DDL: statements without parameters run directly.
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(describe(q.lastError()));
        return q;
    }
    if (!q.prepare(sql))
        throw DbError(describe(q.lastError()));
    // Each key is bound as :key, so the map entry id fills :id in the SQL.
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw DbError(describe(q.lastError()));
    return q;
}

QVariant scalar(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = exec(sql, params);
    // The query starts before its first row, so next moves onto it.
    return q.next() ? q.value(0) : QVariant();
}

void transaction(const std::function<void()>& fn) { transaction(connection(), fn); }

namespace {
void execOn(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(describe(q.lastError()));
}
} // namespace

void transaction(QSqlDatabase db, const std::function<void()>& fn)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    const QString connection = db.connectionName();
    // This connection's nesting level before the call: 0 starts a real transaction, and 1 or more
    // starts a savepoint.
    const int depth = transactionDepth().value(connection, 0);
    const auto setDepth = [&](int d) {
        if (d > 0)
            transactionDepth().insert(connection, d);
        else
            transactionDepth().remove(connection);
    };
    if (depth > 0) {
        // Inside another transaction: a savepoint, so that a failure here undoes only this part.
        const QString name = QStringLiteral("invdesk_sp%1").arg(depth);
        execOn(db, QStringLiteral("SAVEPOINT ") + name);
        setDepth(depth + 1);
        try {
            fn();
        } catch (...) {
            // The depth is restored before the rollback statements, so the counter stays right
            // even if they throw.
            setDepth(depth);
            try {
                execOn(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + name);
                execOn(db, QStringLiteral("RELEASE SAVEPOINT ") + name);
            } catch (const DbError&) {
                // The outer transaction then fails as a whole.
            }
            throw;
        }
        setDepth(depth);
        execOn(db, QStringLiteral("RELEASE SAVEPOINT ") + name);
        return;
    }
    if (!db.transaction())
        throw DbError(describe(db.lastError()));
    // From here, nested calls on this connection see depth 1 and use savepoints.
    setDepth(1);
    try {
        fn();
    } catch (...) {
        setDepth(0);
        db.rollback();
        throw;
    }
    setDepth(0);
    if (!db.commit()) {
        // The commit error is read before rollback, which would replace lastError.
        const QString text = describe(db.lastError());
        db.rollback();
        throw DbError(text);
    }
}

void runScript(const QString& script)
{
    QString statement;
    const auto lines = script.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Lines whose trimmed form starts with -- are dropped whole; other lines are kept
        // untrimmed.
        if (line.startsWith(QLatin1String("--")))
            continue;
        statement += raw + QLatin1Char('\n');
        // A statement ends at a line whose trimmed text ends with ';', and that ';' is chopped
        // off. A lone ';' gives an empty statement, which is skipped. Statements run without
        // parameters, so DDL executes directly, and this function opens no transaction of its own.
        if (line.endsWith(QLatin1Char(';'))) {
            QString sql = statement.trimmed();
            sql.chop(1);
            sql.replace(QStringLiteral("{{AUTOID}}"), Dialect::autoIdColumn());
            if (!sql.trimmed().isEmpty())
                exec(sql);
            statement.clear();
        }
    }
    // Text left after the last ';' runs as a final statement.
    if (!statement.trimmed().isEmpty()) {
        QString sql = statement.trimmed();
        sql.replace(QStringLiteral("{{AUTOID}}"), Dialect::autoIdColumn());
        exec(sql);
    }
}

} // namespace Db

namespace Dialect {

QString autoIdColumn()
{
    // Depends on the engine of the last open connection, so call it after Db::open.
    return Db::engine() == DbEngine::SQLite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                            : QStringLiteral("SERIAL PRIMARY KEY");
}

QString toInt(const QString& expr) { return QStringLiteral("CAST(%1 AS INTEGER)").arg(expr); }

QVariant boolValue(bool b)
{
    // SQLite gets 1 and 0 instead of a boolean.
    if (Db::engine() == DbEngine::SQLite)
        return b ? 1 : 0;
    return b;
}

QString mapType(const QString& type)
{
    // Matching ignores case and surrounding spaces; any other type is returned exactly as given.
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("DATETIME"))
        return QStringLiteral("TIMESTAMP");
    if (t == QLatin1String("CURRENCY"))
        return QStringLiteral("NUMERIC(19,4)");
    return type;
}

namespace {
QStringList lowered(const QStringList& in)
{
    QStringList out;
    for (const QString& s : in)
        out << s.toLower();
    return out;
}
} // namespace

QStringList tables()
{
    QStringList list = lowered(Db::connection().tables(QSql::Tables));
    // Names are lowered first, so SQLite's internal sqlite_ tables are removed whatever their
    // case.
    list.removeIf([](const QString& t) { return t.startsWith(QLatin1String("sqlite_")); });
    return list;
}

QStringList views() { return lowered(Db::connection().tables(QSql::Views)); }

QStringList columns(const QString& table)
{
    // An unknown table gives an empty record and so an empty list. These names keep the driver's
    // case, unlike tables and views.
    const QSqlRecord rec = Db::connection().record(table);
    QStringList out;
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

bool canAlterColumnType() { return Db::engine() == DbEngine::PostgreSQL; }

QString alterColumnType(const QString& table, const QString& column, const QString& type)
{
    // Identifiers are inserted without quoting.
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(table, column, type);
}

QString quoteIdentifier(const QString& name)
{
    return Db::connection().driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

} // namespace Dialect
