/*
 * Runs report statements on the program's connection, either at once through prepared() or in
 * timed slices through SlicedScan. start() stores the statement and arms a zero-interval
 * single-shot timer. Each timeout runs slice(), which executes the statement on first use, hands
 * rows to the callback for about 20 ms and re-arms the timer, then emits finished() once the rows
 * run out. finish() reads the remainder synchronously, and cancel() clears the callback that
 * running() tests. TitledModel adds fixed titles and raw cell access to a query model.
 */
#include "reports/reportquery.h"

#include "core/db/database.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTimer>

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

bool atLeast(const QString& from, const QVariantMap& params, int threshold)
{
    // The inner limit caps the counted rows at threshold, so the count stops early on large
    // tables. from and threshold are pasted into the text; only params are bound.
    QSqlQuery q = prepared(QStringLiteral("select count(*) from (select 1 from %1 limit %2) t").arg(from).arg(threshold),
                           params);
    return q.next() && q.value(0).toInt() >= threshold;
}

bool indexExists(const QString& name)
{
    QSqlQuery q = prepared(QStringLiteral("select count(*) from sqlite_master where type='index' and name=:n"),
                           {{QStringLiteral("n"), name}});
    return q.next() && q.value(0).toInt() > 0;
}

SlicedScan::SlicedScan(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &SlicedScan::slice);
}

SlicedScan::~SlicedScan() = default;

void SlicedScan::start(const QString& sql, const QVariantMap& params, RowFn row)
{
    cancel();
    sql_ = sql;
    params_ = params;
    row_ = std::move(row);
    timer_->start();
}

void SlicedScan::execute()
{
    auto q = std::make_unique<QSqlQuery>(Db::connection());
    q->setForwardOnly(true);
    if (!q->prepare(sql_))
        throw DbError(q->lastError().text());
    for (auto it = params_.begin(); it != params_.end(); ++it)
        q->bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q->exec()) {
        const QString error = q->lastError().text();
        // The scan is reset before throwing, so running() is false after a failed execute.
        cancel();
        throw DbError(error);
    }
    query_ = std::move(q);
}

bool SlicedScan::step(qint64 budgetMs)
{
    if (!query_)
        execute();
    QElapsedTimer t;
    t.start();
    while (query_->next()) {
        row_(*query_);
        // A negative budget never returns early, which finish() uses to read every remaining row.
        // Otherwise time is checked after each row, so a slice handles at least one row when one
        // is available.
        if (budgetMs >= 0 && t.elapsed() >= budgetMs)
            return true;
    }
    if (query_->lastError().isValid()) {
        const QString error = query_->lastError().text();
        cancel();
        throw DbError(error);
    }
    return false;
}

void SlicedScan::slice()
{
    // A timeout arriving after cancel() finds no callback and does nothing.
    if (!row_)
        return;
    // About 20 ms of rows per slice keeps the window responsive.
    if (step(20))
        timer_->start();
    else
        done();
}

void SlicedScan::finish()
{
    if (!row_)
        return;
    timer_->stop();
    // With budget -1, step() returns only after the last row, so done() follows a complete read.
    step(-1);
    done();
}

void SlicedScan::done()
{
    cancel();
    emit finished();
}

void SlicedScan::cancel()
{
    timer_->stop();
    query_.reset();
    row_ = nullptr;
    params_.clear();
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
