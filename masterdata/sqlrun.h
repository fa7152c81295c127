#pragma once
// Statements on a given connection: the stores take the connection so that two
// workstations (two connections) can be driven side by side; by default it is the
// program's one connection.
#include "core/db/database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariantMap>
#include <functional>

namespace Masterdata {
// Prepares and executes on `db`; throws DbError with the provider's text.
QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantMap& params = {});
// Runs fn in a transaction of `db`: commit on return, roll back on any exception (rethrown).
void inTransaction(const QSqlDatabase& db, const std::function<void()>& fn);
// The auto number given by the insert just run on `db` (same session).
int insertedId(const QSqlDatabase& db, const QSqlQuery& insert);
// The next number after the largest of a column: max + 1, or 1 for no rows or a null maximum.
int nextNumber(const QSqlDatabase& db, const QString& sql);
} // namespace Masterdata
