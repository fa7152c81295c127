/*
 * A query model whose non-null display values pass through a per-column formatter, and a loader
 * that runs a query into such a model.
 */
#include "masterdata/gridquery.h"

#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"

namespace Masterdata {

FormattedQueryModel::FormattedQueryModel(Format format, QObject* parent)
    : QSqlQueryModel(parent), format_(std::move(format))
{
}

QVariant FormattedQueryModel::data(const QModelIndex& index, int role) const
{
    const QVariant v = QSqlQueryModel::data(index, role);
    if (role != Qt::DisplayRole || v.isNull())
        return v;
    return format_(index.column(), v);
}

bool loadGrid(QSqlQueryModel* model, QWidget* parent, const QString& sql, const QVariantMap& params)
{
    try {
        model->setQuery(Db::exec(sql, params));
    } catch (const DbError& e) {
        model->clear();
        Dialogs::error(parent, e.text());
        return false;
    }
    // The model fetches rows in batches. Fetching them all makes rowCount the full result, which
    // the grids check and clamp rows against.
    while (model->canFetchMore())
        model->fetchMore();
    return true;
}

} // namespace Masterdata
