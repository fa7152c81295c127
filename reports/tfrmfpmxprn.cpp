/*
 * Lists the invoices whose numbers lie in DataModule1->ReportFirstNo to ReportLastNo, which the
 * caller must set before constructing the window, as TfrmDjfphz does. FormCreate opens the model
 * on that range and starts a TotalsScan whose finished signal fills the status bar; totals()
 * finishes that scan first, so it returns the totals of the whole range. Print previews the detail
 * report of the model's rows.
 */
#include "reports/tfrmfpmxprn.h"

#include "core/datamodule.h"
#include "reports/tfrmreportpreview.h"

#include <QHBoxLayout>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmFpmxprn::TfrmFpmxprn(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmFpmxprn"));
    setWindowTitle(kAppTitle + QStringLiteral("---发票明细报表"));
    auto* tools = new QHBoxLayout;
    tlbbPrint = new QToolButton(this);
    tlbbPrint->setObjectName(QStringLiteral("tlbbPrint"));
    tlbbPrint->setText(QStringLiteral("打印报表(&P)"));
    tlbbExit = new QToolButton(this);
    tlbbExit->setObjectName(QStringLiteral("tlbbExit"));
    tlbbExit->setText(QStringLiteral("退出(&C)"));
    tools->addWidget(tlbbPrint);
    tools->addWidget(tlbbExit);
    tools->addStretch();

    dbgFpmx = new QTableView(this);
    dbgFpmx->setObjectName(QStringLiteral("dbgFpmx"));
    model_ = new InvoiceDetail::Model(this);
    totalsScan_ = new InvoiceDetail::TotalsScan(this);
    dbgFpmx->setModel(model_);
    InvoiceDetail::setUpGrid(dbgFpmx);
    stbHj = new QStatusBar(this);
    stbHj->setObjectName(QStringLiteral("stbHj"));
    InvoiceDetail::setUpStatusBar(stbHj);
    // Connected before FormCreate starts the scan, so its finished signal reaches the status bar.
    connect(totalsScan_, &InvoiceDetail::TotalsScan::finished, this,
            [this] { InvoiceDetail::showTotals(stbHj, totalsScan_->totals()); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(dbgFpmx, 1);
    layout->addWidget(stbHj);
    connect(tlbbPrint, &QToolButton::clicked, this, &TfrmFpmxprn::tlbbPrintClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::reject);
    resize(1100, 640);
    FormCreate();
}

void TfrmFpmxprn::FormCreate()
{
    // The texts are zero-padded numbers: toLongLong reads 00004521 as 4521 and gives 0 for empty
    // or non-numeric text.
    const qint64 first = DataModule1->ReportFirstNo.trimmed().toLongLong();
    const qint64 last = DataModule1->ReportLastNo.trimmed().toLongLong();
    InvoiceDetail::openNumberRange(model_, first, last);
    InvoiceDetail::setUpGrid(dbgFpmx);
    if (model_->rowCount() > 0)
        dbgFpmx->selectRow(0);
    totalsScan_->startNumberRange(first, last);
}

const InvoiceDetail::Totals& TfrmFpmxprn::totals()
{
    totalsScan_->finish();
    return totalsScan_->totals();
}

void TfrmFpmxprn::tlbbPrintClick()
{
    const Report::BandedReport report = InvoiceDetail::detailReport(model_, QStringLiteral("发票明细数据报表"));
    Report::showPreview(report, this);
}
