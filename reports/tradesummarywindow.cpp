/*
 * Builds the shared summary dialog: a toolbar, a grid bound to a Model, and a status bar. The
 * model is opened during construction for DataModule1's taxpayer and report date range. Export and
 * exit are handled here, while the print slot is pure virtual, so each subclass supplies its own
 * report. The export title is computed once from the window's name and the date range, and every
 * export reuses it.
 */
#include "reports/tradesummarywindow.h"

#include "core/datamodule.h"
#include "reports/qjjycx.h"
#include "reports/reportformat.h"
#include "reports/reportparts.h"
#include "reports/spreadsheet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace TradeSummary {

Window::Window(const QString& objectName, const QString& title, const QString& name, Kind kind, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    model_ = new Model(kind, this);
    auto* tools = new QHBoxLayout;
    ToolButton1 = ReportParts::toolButton(this, tools, QStringLiteral("ToolButton1"), QStringLiteral("导出Excel(&X)"));
    ToolButton2 = ReportParts::toolButton(this, tools, QStringLiteral("ToolButton2"), QStringLiteral("打印报表(P)"));
    ToolButton4 = ReportParts::toolButton(this, tools, QStringLiteral("ToolButton4"), QStringLiteral("退出(&C)"));
    tools->addStretch();
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(model_);
    ReportParts::setUpGrid(DBGrid1);
    stbInfo = new QStatusBar(this);
    stbInfo->setObjectName(QStringLiteral("stbInfo"));
    stbInfo->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(stbInfo);
    resize(900, 360);
    connect(ToolButton1, &QToolButton::clicked, this, &Window::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &Window::ToolButton2Click);
    connect(ToolButton4, &QToolButton::clicked, this, &Window::ToolButton4Click);
    // The model is opened only after it is bound to the grid, so a DbError from open() propagates
    // out of the constructor. The column hiding and fitting below work on the loaded columns.
    model_->open(DataModule1->TaxpayerId, DataModule1->ReportDateRange);
    QDate from, to;
    Qjjycx::splitDateRange(DataModule1->ReportDateRange, &from, &to);
    exportTitle_ = Spreadsheet::exportTitle(
        name, ReportFormat::dateText(from) + QStringLiteral("至") + ReportFormat::dateText(to));
    // Hides the column at index gridColumns(), the first one past the grid's own columns.
    DBGrid1->setColumnHidden(model_->gridColumns(), true);
    ReportParts::fitColumns(DBGrid1);
}

void Window::ToolButton1Click() { CopyDbDataToExcel(this, {DBGrid1}, stbInfo, exportTitle_); }

void Window::ToolButton4Click() { reject(); }

} // namespace TradeSummary
