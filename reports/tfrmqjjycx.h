#pragma once
// The summary row of fp_qjjycx for ReportDateRange: grid, spreadsheet export and report.
#include "reports/tradesummary.h"

#include <QDialog>

class QStatusBar;
class QTableView;
class QToolButton;

class TFrmQjjyCx : public QDialog {
    Q_OBJECT
public:
    explicit TFrmQjjyCx(QWidget* parent = nullptr);

    QTableView* DBGrid1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QStatusBar* stbInfo = nullptr;

    TradeSummary::Model* model() const { return model_; }

public slots:
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton4Click();

private:
    TradeSummary::Model* model_ = nullptr;
};
