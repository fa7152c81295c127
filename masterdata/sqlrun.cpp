/*
 * Runs statements on an explicit connection. run prepares a forward-only query, binds each map
 * entry to the placeholder named by its key with a colon added, executes it and turns any failure
 * into a DbError. insertedId and nextNumber read their values through run.
 */
#include "masterdata/sqlrun.h"

#include <QSqlDriver>

namespace Masterdata {
namespace {
QString describe(const QSqlError& e)
{
    QString text = e.databaseText();
    // The driver's own message is preferred, with the full error text as the fallback.
    if (text.isEmpty())
        text = e.text();
    return text.trimmed();
}
} // namespace

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantMap& params)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(describe(q.lastError()));
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw DbError(describe(q.lastError()));
    return q;
}

void inTransaction(const QSqlDatabase& db, const std::function<void()>& fn) { Db::transaction(db, fn); }

int insertedId(const QSqlDatabase& db, const QSqlQuery& insert)
{
    const QVariant id = insert.lastInsertId();
    // A driver id of 0 or less counts as missing. The fallback depends on the session, so it must
    // run on the same connection right after the insert: lastval() for QPSQL and
    // last_insert_rowid() for any other driver.
    if (id.isValid() && id.toInt() > 0)
        return id.toInt();
    // The server driver reports no serial value: ask the session.
    QSqlQuery q = run(db, db.driverName() == QLatin1String("QPSQL") ? QStringLiteral("select lastval()")
                                                                    : QStringLiteral("select last_insert_rowid()"));
    return q.next() ? q.value(0).toInt() : 0;
}

int nextNumber(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q = run(db, sql);
    // A maximum of 41 gives 42, and no row or a null maximum gives 1.
    if (!q.next() || q.value(0).isNull())
        return 1;
    return q.value(0).toInt() + 1;
}
} // namespace Masterdata
