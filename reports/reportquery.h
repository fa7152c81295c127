#pragma once
// Statements of the report queries on the program's connection: rows for the first screen at
// once, totals over the whole result in slices from the event loop.
#include <QObject>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QTimer;

namespace ReportQuery {
// Prepares, binds `params` by name and executes. Throws DbError when the database is not
// open or the provider refuses the statement.
QSqlQuery prepared(const QString& sql, const QVariantMap& params);

// A result of at least this many rows is read in the order of an index instead of being sorted
// (SQLite), so that its first rows come at once; a smaller one is sorted, as quick.
inline constexpr int kOrderedScanRows = 2000;
// SQLite: whether `from` (the tables and conditions after "from") has at least `threshold`
// rows; the count stops there.
bool atLeast(const QString& from, const QVariantMap& params, int threshold = kOrderedScanRows);
bool indexExists(const QString& name);

// A statement stepped forward in slices of about 20 ms from the event loop, each row handed to
// `row`; finished() when the last row is done. For totals that must not hold up the first
// screen.
class SlicedScan : public QObject {
    Q_OBJECT
public:
    using RowFn = std::function<void(const QSqlQuery&)>;
    explicit SlicedScan(QObject* parent = nullptr);
    ~SlicedScan() override;

    // Starts the statement from the event loop (a running one is dropped): nothing of it runs
    // before the caller's first screen is painted.
    void start(const QString& sql, const QVariantMap& params, RowFn row);
    // Steps the rest now; finished() is emitted before it returns. Throws DbError.
    void finish();
    // Drops the rest without finished().
    void cancel();
    bool running() const { return row_ != nullptr; }

signals:
    void finished();

private:
    void execute();
    bool step(qint64 budgetMs); // false once the last row is done
    void slice();
    void done();

    QString sql_;
    QVariantMap params_;
    std::unique_ptr<QSqlQuery> query_;
    RowFn row_;
    QTimer* timer_ = nullptr;
};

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
