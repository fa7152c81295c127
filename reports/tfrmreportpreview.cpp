/*
 * Modal preview of a banded report. The preview widget draws through a high-resolution printer set
 * up from the report, and the report paints the pages whenever the widget asks. Printing uses a
 * separate printer that goes through the dialog service's set-up, while saving a PDF hands the
 * chosen file name to the report. The dialog keeps only a reference to the report, so the report
 * must outlive it, as it does inside showPreview.
 */
#include "reports/tfrmreportpreview.h"

#include "core/dialogs/dialogservice.h"
#include "core/widgets/printing.h"
#include "reports/reportparts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolButton>
#include <QVBoxLayout>

TfrmReportPreview::TfrmReportPreview(const Report::BandedReport& report, QWidget* parent)
    : QDialog(parent), report_(report), printer_(new QPrinter(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("TfrmReportPreview"));
    setWindowTitle(report.caption);
    report_.setUpPrinter(printer_);

    auto* tools = new QHBoxLayout;
    tlbbPrint = ReportParts::toolButton(this, tools, QStringLiteral("tlbbPrint"), QStringLiteral("打印(&P)"));
    tlbbPdf = ReportParts::toolButton(this, tools, QStringLiteral("tlbbPdf"), QStringLiteral("保存为PDF(&S)"));
    tlbbExit = ReportParts::toolButton(this, tools, QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));
    lblPages = new QLabel(this);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    tools->addStretch();
    tools->addWidget(lblPages);

    preview = new QPrintPreviewWidget(printer_, this);
    preview->setObjectName(QStringLiteral("preview"));
    connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        report_.paint(printer);
    });
    preview->fitToWidth();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(preview, 1);

    connect(tlbbPrint, &QToolButton::clicked, this, &TfrmReportPreview::tlbbPrintClick);
    connect(tlbbPdf, &QToolButton::clicked, this, &TfrmReportPreview::tlbbPdfClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::accept);
    // The preview is built before the page count is read, so the label shows the real count.
    preview->updatePreview();
    lblPages->setText(QStringLiteral("共 %1 页").arg(preview->pageCount()));
    resize(1000, 720);
}

TfrmReportPreview::~TfrmReportPreview()
{
    // The preview widget goes before the printer it draws on; left to Qt's child cleanup it would
    // be destroyed only after this body had deleted printer_.
    delete preview;
    delete printer_;
}

int TfrmReportPreview::pageCount() const { return preview->pageCount(); }

void TfrmReportPreview::tlbbPrintClick()
{
    // A fresh printer is used, so changes made in the set-up dialog do not alter the preview's
    // printer.
    QPrinter printer(QPrinter::HighResolution);
    report_.setUpPrinter(&printer);
    // Without a print queue the configured PDF output is the printer.
    const QString pdf = QPrinterInfo::availablePrinters().isEmpty() ? Printing::configuredPdfFile(report_.caption)
                                                                    : QString();
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }
    if (!DialogService::instance().printerSetup(this, &printer))
        return;
    // A zero return from paint is taken as nothing printed.
    if (report_.paint(&printer) == 0)
        Dialogs::error(this, QStringLiteral("打印失败: 无法在打印机上输出报表。"));
}

void TfrmReportPreview::tlbbPdfClick()
{
    const QString file = DialogService::instance().saveFileName(this, QStringLiteral("保存为PDF"),
                                                                 report_.caption + QStringLiteral(".pdf"),
                                                                 QStringLiteral("PDF (*.pdf)"));
    // An empty name ends the action without output.
    if (file.isEmpty())
        return;
    QString error;
    if (!report_.printToPdf(file, &error))
        Dialogs::error(this, error);
}

namespace Report {
void showPreview(const BandedReport& report, QWidget* parent)
{
    // The dialog lives on the stack for the whole modal loop, which keeps the referenced report
    // valid while the dialog uses it.
    TfrmReportPreview preview(report, parent);
    preview.exec();
}
} // namespace Report
