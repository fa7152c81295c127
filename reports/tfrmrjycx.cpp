#include "reports/tfrmrjycx.h"

#include "core/datamodule.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "reports/spreadsheet.h"
#include "reports/tfrmreportpreview.h"
#include "reports/tradesummarywindow.h"

#include <QTableView>
#include <QToolButton>

TFrmRjyCx::TFrmRjyCx(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmRjyCx"));
    setWindowTitle(QStringLiteral("区间交易查询[") + DataModule1->ReportDateRange + QStringLiteral("]"));
    model_ = new TradeSummary::Model(TradeSummary::Kind::Interval, this);
    const auto parts = TradeSummary::buildWindow(this, model_);
    DBGrid1 = parts.grid;
    ToolButton1 = parts.exportButton;
    ToolButton2 = parts.printButton;
    ToolButton4 = parts.exitButton;
    stbInfo = parts.status;
    connect(ToolButton1, &QToolButton::clicked, this, &TFrmRjyCx::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TFrmRjyCx::ToolButton2Click);
    connect(ToolButton4, &QToolButton::clicked, this, &TFrmRjyCx::ToolButton4Click);
    model_->open(DataModule1->TaxpayerId, DataModule1->ReportDateRange);
    DBGrid1->setColumnHidden(model_->gridColumns(), true);
}

void TFrmRjyCx::ToolButton1Click() { CopyDbDataToExcel(this, {DBGrid1}, stbInfo); }

void TFrmRjyCx::ToolButton2Click()
{
    CUserInfoUpData cmd;
    if (runCommand(&cmd, this) != 0)
        return; // the runner has shown the error
    DataModule1->UserInfo = cmd.UserInfo.bytes().left(276);
    const Report::BandedReport report = TradeSummary::intervalReport(model_, DataModule1->ReportDateRange,
                                                                     DataModule1->TaxpayerName, DataModule1->UserInfo);
    Report::showPreview(report, this);
}

void TFrmRjyCx::ToolButton4Click() { reject(); }
