/*
 * Interval summary window. Its title carries the data module's report date range, read once at
 * construction, and its print button fetches the device's user info before previewing the interval
 * report.
 */
#include "reports/tfrmrjycx.h"

#include "core/datamodule.h"
#include "device/commands.h"
#include "device/tfrmpackage.h"
#include "reports/tfrmreportpreview.h"

TFrmRjyCx::TFrmRjyCx(QWidget* parent)
    : Window(QStringLiteral("TFrmRjyCx"),
             QStringLiteral("区间交易查询[") + DataModule1->ReportDateRange + QStringLiteral("]"),
             QStringLiteral("区间交易查询"), TradeSummary::Kind::Interval, parent)
{
}

void TFrmRjyCx::ToolButton2Click()
{
    CUserInfoUpData cmd;
    if (runCommand(&cmd, this) != 0)
        return; // the runner has shown the error
    // Only the first 276 bytes are kept; the report takes the card number from this buffer.
    DataModule1->UserInfo = cmd.UserInfo.bytes().left(276);
    const Report::BandedReport report = TradeSummary::intervalReport(model_, DataModule1->ReportDateRange,
                                                                     DataModule1->TaxpayerName, DataModule1->UserInfo);
    Report::showPreview(report, this);
}
