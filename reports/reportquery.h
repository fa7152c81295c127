#pragma once
// Statements of the report queries on the program's connection.
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>
#include <QString>
#include <QVariantMap>

namespace ReportQuery {
// Prepares, binds `params` by name and executes. Throws DbError when the database is not
// open or the provider refuses the statement.
QSqlQuery prepared(const QString& sql, const QVariantMap& params);

// A query model with fixed column titles, the raw values of its cells and a full fetch.
class TitledModel : public QSqlQueryModel {
    Q_OBJECT
public:
    TitledModel(const QStringList& titles, QObject* parent);

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The value of a cell as the dataset holds it.
    QVariant raw(int row, int column) const;
    void fetchAll();

private:
    QStringList titles_;
};

} // namespace ReportQuery
