#pragma once
// The summary windows' dataset over fp_qjjycx (the row of ReportDateRange) and their two
// reports: the interval trade table and the invoice usage table.
#include "reports/bandedreport.h"

#include <QSqlQueryModel>

namespace TradeSummary {

enum class Kind { Interval, Usage }; // TFrmRjyCx: dates; TFrmQjjyCx: invoice code

class Model : public QSqlQueryModel {
    Q_OBJECT
public:
    Model(Kind kind, QObject* parent = nullptr);

    // Opens the summary row of ReportDateRange for the taxpayer. Throws DbError.
    void open(const QString& taxpayerId, const QString& dateRange);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Value of a fp_qjjycx column of a row.
    QVariant field(int row, const QString& column) const;
    int gridColumns() const { return int(columns_.size()); }

private:
    Kind kind_;
    QStringList columns_;
    QStringList titles_;
};

// TfrmQR_rjy: A4 portrait; taxpayer name and card number as the caller knows them.
Report::BandedReport intervalReport(Model* model, const QString& dateRange, const QString& taxpayerName,
                                    const QByteArray& userInfo);
// TfrmQR_qjjy: A4 landscape.
Report::BandedReport usageReport(Model* model, const QString& dateRange, const QString& taxpayerName,
                                 const QString& taxpayerId, const QString& firstNo, const QString& lastNo);

} // namespace TradeSummary
