#pragma once
// Base of the two summary windows: the fp_qjjycx row for ReportDateRange in a grid, with the
// spreadsheet export, the report (each window its own) and exit.
#include "reports/tradesummary.h"

#include <QDialog>

class QStatusBar;
class QTableView;
class QToolButton;

namespace TradeSummary {

class Window : public QDialog {
    Q_OBJECT
public:
    QTableView* DBGrid1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QStatusBar* stbInfo = nullptr;

    Model* model() const { return model_; }

public slots:
    void ToolButton1Click();
    virtual void ToolButton2Click() = 0;
    void ToolButton4Click();

protected:
    // Builds the window and opens the row of DataModule1's taxpayer and ReportDateRange;
    // `name` names its exports.
    Window(const QString& objectName, const QString& title, const QString& name, Kind kind, QWidget* parent);

    Model* model_ = nullptr;
    QString exportTitle_;
};

} // namespace TradeSummary
