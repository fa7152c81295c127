#pragma once
// The query grids of the master data: display texts formatted per column, and the load
// that fetches every row or shows the provider's message.
#include <QSqlQueryModel>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace Masterdata {

// Non-null display values pass through `format(column, value)`.
class FormattedQueryModel : public QSqlQueryModel {
public:
    using Format = std::function<QVariant(int column, const QVariant& value)>;
    FormattedQueryModel(Format format, QObject* parent);
    QVariant data(const QModelIndex& index, int role) const override;

private:
    Format format_;
};

// Runs the query into the model and fetches all rows. A database error clears the model,
// is shown over `parent` and gives false.
bool loadGrid(QSqlQueryModel* model, QWidget* parent, const QString& sql, const QVariantMap& params);

} // namespace Masterdata
