#pragma once
// Interval trade summary: the fp_qjjycx row for ReportDateRange, its export and report.
#include "reports/tradesummarywindow.h"

class TFrmRjyCx : public TradeSummary::Window {
    Q_OBJECT
public:
    explicit TFrmRjyCx(QWidget* parent = nullptr);

public slots:
    void ToolButton2Click() override;
};
