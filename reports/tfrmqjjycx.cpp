/*
 * Roll usage summary window of the usage kind. Its print button builds the usage report from its
 * model and the data module's date range, taxpayer and invoice number fields.
 */
#include "reports/tfrmqjjycx.h"

#include "core/datamodule.h"
#include "reports/tfrmreportpreview.h"

TFrmQjjyCx::TFrmQjjyCx(QWidget* parent)
    : Window(QStringLiteral("TFrmQjjyCx"), QStringLiteral("单卷发票使用汇总"), QStringLiteral("单卷发票使用汇总"),
             TradeSummary::Kind::Usage, parent)
{
}

void TFrmQjjyCx::ToolButton2Click()
{
    const Report::BandedReport report = TradeSummary::usageReport(
        model_, DataModule1->ReportDateRange, DataModule1->TaxpayerName, DataModule1->TaxpayerId,
        DataModule1->ReportFirstNo, DataModule1->ReportLastNo);
    Report::showPreview(report, this);
}
