#include "reports/tfrmqjjycx.h"

#include "core/datamodule.h"
#include "reports/spreadsheet.h"
#include "reports/tfrmreportpreview.h"
#include "reports/tradesummarywindow.h"

#include <QTableView>
#include <QToolButton>

TFrmQjjyCx::TFrmQjjyCx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmQjjyCx"));
    setWindowTitle(QStringLiteral("单卷发票使用汇总"));
    model_ = new TradeSummary::Model(TradeSummary::Kind::Usage, this);
    const auto parts = TradeSummary::buildWindow(this, model_);
    DBGrid1 = parts.grid;
    ToolButton1 = parts.exportButton;
    ToolButton2 = parts.printButton;
    ToolButton4 = parts.exitButton;
    stbInfo = parts.status;
    connect(ToolButton1, &QToolButton::clicked, this, &TFrmQjjyCx::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TFrmQjjyCx::ToolButton2Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TFrmQjjyCx::ToolButton4Click);
    model_->open(DataModule1->TaxpayerId, DataModule1->ReportDateRange);
    DBGrid1->setColumnHidden(model_->gridColumns(), true);
}

void TFrmQjjyCx::ToolButton1Click() { CopyDbDataToExcel(this, {DBGrid1}, stbInfo); }

void TFrmQjjyCx::ToolButton2Click()
{
    const Report::BandedReport report = TradeSummary::usageReport(
        model_, DataModule1->ReportDateRange, DataModule1->TaxpayerName, DataModule1->TaxpayerId,
        DataModule1->ReportFirstNo, DataModule1->ReportLastNo);
    Report::showPreview(report, this);
}

void TFrmQjjyCx::ToolButton4Click() { reject(); }
