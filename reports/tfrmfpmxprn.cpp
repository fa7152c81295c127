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
    dbgFpmx->setModel(model_);
    InvoiceDetail::setUpGrid(dbgFpmx);
    stbHj = new QStatusBar(this);
    stbHj->setObjectName(QStringLiteral("stbHj"));
    InvoiceDetail::setUpStatusBar(stbHj);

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
    totals_ = InvoiceDetail::runNumberRange(model_, DataModule1->ReportFirstNo.trimmed().toLongLong(),
                                            DataModule1->ReportLastNo.trimmed().toLongLong());
    InvoiceDetail::setUpGrid(dbgFpmx);
    InvoiceDetail::showTotals(stbHj, totals_);
    if (model_->rowCount() > 0)
        dbgFpmx->selectRow(0);
}

void TfrmFpmxprn::tlbbPrintClick()
{
    const Report::BandedReport report = InvoiceDetail::detailReport(model_, QStringLiteral("发票明细数据报表"));
    Report::showPreview(report, this);
}
