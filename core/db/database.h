#pragma once
// The program's one database connection (QtSql), SQLite by default, PostgreSQL
// when the local configuration says so, and the few SQL pieces that differ
// between the two engines.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <stdexcept>

enum class DbEngine { SQLite, PostgreSQL };

struct DbSettings {
    QString driver = QStringLiteral("QSQLITE"); // QSQLITE or QPSQL
    QString path;                               // SQLite file (absolute)
    QString host;
    int port = 5432;
    QString name;
    QString user;
    QString password;
    QString connectOptions;                     // e.g. from a libpq connection string
    DbEngine engine() const;
    // Parses "host=.. dbname=.. user=.. password=.. port=.." into QPSQL settings.
    static DbSettings fromPgConnectionString(const QString& conninfo);
};

// A database failure with the provider's message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message) : std::runtime_error(message.toStdString()), text_(message) {}
    const QString& text() const { return text_; }
private:
    QString text_;
};

namespace Db {
inline const QString kConnectionName = QStringLiteral("invdesk");

// Opens (or reopens) the named connection. Throws DbError with the provider's text.
void open(const DbSettings& settings);
void close();
bool isOpen();
QSqlDatabase connection();
const DbSettings& settings();
DbEngine engine();

// Prepares and executes; throws DbError on failure.
QSqlQuery exec(const QString& sql, const QVariantMap& params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QString& sql, const QVariantMap& params = {});

// Runs fn in a transaction: commit on return, roll back on any exception (rethrown).
// Called inside another one on the same connection, fn runs under a savepoint: an
// exception undoes fn alone, and the outer transaction decides about the rest.
void transaction(const std::function<void()>& fn);
// The same on another connection (a second workstation's, in tests).
void transaction(QSqlDatabase db, const std::function<void()>& fn);

// Runs a script of ';'-terminated statements (-- comments on their own lines).
// {{AUTOID}} becomes the engine's auto-increment primary key column.
void runScript(const QString& script);
} // namespace Db

namespace Dialect {
QString autoIdColumn();
// Integer value of a text column: the original's cint().
QString toInt(const QString& expr);
QVariant boolValue(bool b);
// Type names of the original schema mapped to this engine.
QString mapType(const QString& type); // DATETIME -> TIMESTAMP, CURRENCY -> NUMERIC(19,4)
// User tables and views (lower case on both engines).
QStringList tables();
QStringList views();
QStringList columns(const QString& table);
bool canAlterColumnType();
QString alterColumnType(const QString& table, const QString& column, const QString& type);
// Quotes an identifier that comes from the database's own lists.
QString quoteIdentifier(const QString& name);
} // namespace Dialect
