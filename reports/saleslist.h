#pragma once
// Sales list: invoice lines of the sales invoices with their tax item (joined), the booked
// amount by the stored invoice's flag (joined), the goods category (one small cache per
// query), fetched lazily; the total of the whole result read in slices after the first screen.
#include "core/db/money.h"
#include "reports/bandedreport.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QHash>

namespace SalesList {

struct Criteria {
    QString goods;        // names beginning with it
    QString payer;        // names containing it
    bool byDate = false;
    QDate from, to;
};

QString validate(const Criteria& c);

enum Column {
    ColXh, ColFphm, ColXmmc, ColBl, ColKpr, ColSm, ColKprq, ColFkhm, ColSl, ColJe, ColDj, GridColumns,
    // hidden: the raw line amount, the stored invoice's flag and whether it exists
    ColRawJe = GridColumns, ColZbFpbz, ColZbFound, ColumnCount
};

class Model : public ReportQuery::TitledModel {
    Q_OBJECT
public:
    explicit Model(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QString text(int row, int column) const; // the grid's text of a cell
    // The amount as booked: 0 without a stored invoice, negated for a refund.
    Money jeright(int row) const;
    // The quantity with the sign of the booked amount: negated for a refund.
    QString quantity(int row) const;
    void setCategories(QHash<QString, QString> categories) { categories_ = std::move(categories); }

private:
    QHash<QString, QString> categories_; // goods name -> category name
};

struct Totals {
    int count = 0;
    Money amount; // sum of jeright
};

// Runs the query into the model: the first rows at once, the rest as the view asks for them.
// Throws DbError.
void open(Model* model, const Criteria& c, const QString& taxpayerId);
// Starts reading the count and total of the whole result into `totals`, complete when the scan
// has finished. Throws DbError.
void startTotal(ReportQuery::SlicedScan* scan, Totals* totals, const Criteria& c, const QString& taxpayerId);
// open() and the complete total at once.
Totals run(Model* model, const Criteria& c, const QString& taxpayerId);
// "共" n "条记录   共计开票金额:" "%.2m".
QString resultLine(const Totals& t);

// Goods names whose pinyin initials begin with `initials`.
QStringList goodsByInitials(const QString& initials);
QStringList allGoods();

// TfrmQRXsqd.
Report::BandedReport salesReport(Model* model);

} // namespace SalesList
