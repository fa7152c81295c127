#pragma once
// Usage summary of one roll: the fp_qjjycx row for ReportDateRange, its export and report.
#include "reports/tradesummarywindow.h"

class TFrmQjjyCx : public TradeSummary::Window {
    Q_OBJECT
public:
    explicit TFrmQjjyCx(QWidget* parent = nullptr);

public slots:
    void ToolButton2Click() override;
};
