#pragma once
// The report pack's modal preview: the pages of a banded report, from which the user prints
// (printer set-up through the dialog service) or saves a PDF file.
#include "reports/bandedreport.h"

#include <QDialog>

class QPrintPreviewWidget;
class QPrinter;
class QToolButton;
class QLabel;

class TfrmReportPreview : public QDialog {
    Q_OBJECT
public:
    TfrmReportPreview(const Report::BandedReport& report, QWidget* parent = nullptr);
    ~TfrmReportPreview() override;

    QPrintPreviewWidget* preview = nullptr;
    QToolButton* tlbbPrint = nullptr;
    QToolButton* tlbbPdf = nullptr;
    QToolButton* tlbbExit = nullptr;
    QLabel* lblPages = nullptr;

    int pageCount() const;
    const Report::BandedReport& report() const { return report_; }

public slots:
    void tlbbPrintClick();
    void tlbbPdfClick();

private:
    const Report::BandedReport& report_;
    QPrinter* printer_;
};

namespace Report {
// Shows the report in the modal preview.
void showPreview(const BandedReport& report, QWidget* parent);
}
