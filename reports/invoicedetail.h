#pragma once
// Invoice detail query over fp_zb: criteria and their checks, one statement with the household
// name joined in, a lazily fetching model that adds the calculated fields and the row colours,
// the totals of the whole result read in slices after the first screen, and the detail report.
#include "core/db/money.h"
#include "reports/bandedreport.h"
#include "reports/reportquery.h"
#include "reports/qjjycx.h"

#include <QDate>
#include <QString>

class QStatusBar;
class QLabel;
class QTableView;

namespace InvoiceDetail {

enum class Mode { ByDate, ByNumber };

struct Criteria {
    Mode mode = Mode::ByDate;
    QDate from, to;          // date mode
    QString firstNo, lastNo; // number mode, as typed
    QString payer;           // empty: every payer
    int typeIndex = 0;       // 0 all, 1 normal, 2 refund, 3 void
    QString buyer;           // nsrmc, number mode only
};

// The message that stops the query, or an empty string.
QString validate(const Criteria& c);
QString flagPattern(int typeIndex);
QString flagText(const QString& fpbz); // "正常票", "退票", "废票" or ""

// Columns of the dataset: the grid's ten first, in grid order, then the hidden ones.
enum Column {
    ColFpmc, ColFphm, ColKprq, ColFkhm, ColKpje, ColFpbz, ColJqbh, ColJqsj, ColFhbh, ColSkm,
    GridColumns,
    ColFpdm = GridColumns, ColYfphm, ColKpr, ColSkr, ColNsrmc, ColumnCount
};

class Model : public ReportQuery::TitledModel {
    Q_OBJECT
public:
    explicit Model(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Calculated fields.
    QString fphmstr(int row) const;
    QString fpbzstr(int row) const;
    QString fhbhstr(int row) const;
    QString fpbz(int row) const;
    // kpje, negated for a refund; null stays null.
    QVariant kpjeact(int row) const;
};

struct Totals {
    int count = 0;
    int normal = 0, refund = 0, voided = 0;
    Money normalAmount, refundAmount; // refund positive
    Money turnover() const { return normalAmount - refundAmount; }
    qint64 firstNo = 0, lastNo = 0;
    QDate firstDate, lastDate;
    QString lastCode; // fpdm of the last row
};

// Runs the query into the model: the first rows at once, the rest as the view asks for them.
// Throws DbError.
void open(Model* model, const Criteria& c, const QString& taxpayerId);
// Every invoice of a number range, of any taxpayer (the roll's list). Throws DbError.
void openNumberRange(Model* model, qint64 first, qint64 last);

// The totals of a query's whole result, read in slices from the event loop; finished() when
// they are complete. Throws DbError.
class TotalsScan : public QObject {
    Q_OBJECT
public:
    explicit TotalsScan(QObject* parent = nullptr);
    void start(const Criteria& c, const QString& taxpayerId);
    void startNumberRange(qint64 first, qint64 last);
    // Reads the rest now; finished() comes before it returns.
    void finish();
    void cancel();
    bool running() const;
    const Totals& totals() const { return totals_; }

signals:
    void finished();

private:
    void startWith(const QString& where, const QVariantMap& params);
    ReportQuery::SlicedScan* scan_;
    Totals totals_;
    QVariant lastRawDate_;
    QDate lastDate_;
};

// open() / openNumberRange() and the complete totals at once.
Totals run(Model* model, const Criteria& c, const QString& taxpayerId);
Totals runNumberRange(Model* model, qint64 first, qint64 last);

// The summary row of a non-empty result.
Qjjycx::Summary summaryOf(const Totals& t, const QString& taxpayerId);

// Grid set-up: hidden extra columns, widths.
void setUpGrid(QTableView* grid);
// Status bar with seven panels ("合计", counts, amounts); showTotals writes them.
void setUpStatusBar(QStatusBar* bar);
void showTotals(QStatusBar* bar, const Totals& t);

// The detail report over the whole dataset (all rows are fetched).
Report::BandedReport detailReport(Model* model, const QString& caption);

} // namespace InvoiceDetail
