#include "reports/reportquery.h"

#include "core/db/database.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace ReportQuery {

QSqlQuery prepared(const QString& sql, const QVariantMap& params)
{
    QSqlDatabase db = Db::connection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DbError(q.lastError().text());
    for (auto it = params.begin(); it != params.end(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw DbError(q.lastError().text());
    return q;
}

TitledModel::TitledModel(const QStringList& titles, QObject* parent) : QSqlQueryModel(parent), titles_(titles) {}

QVariant TitledModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return titles_.value(section);
    return QSqlQueryModel::headerData(section, orientation, role);
}

QVariant TitledModel::raw(int row, int column) const
{
    return QSqlQueryModel::data(QSqlQueryModel::index(row, column), Qt::DisplayRole);
}

void TitledModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

} // namespace ReportQuery
