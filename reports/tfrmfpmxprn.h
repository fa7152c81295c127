#pragma once
// The invoices of the number range ReportFirstNo..ReportLastNo (a roll), with the detail
// grid, colours and totals of the detail query and its report.
#include "reports/invoicedetail.h"

#include <QDialog>

class QStatusBar;
class QTableView;
class QToolButton;

class TfrmFpmxprn : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFpmxprn(QWidget* parent = nullptr);

    QToolButton* tlbbPrint = nullptr;
    QToolButton* tlbbExit = nullptr;
    QTableView* dbgFpmx = nullptr;
    QStatusBar* stbHj = nullptr;

    InvoiceDetail::Model* model() const { return model_; }
    // The totals, complete (they are otherwise read after the first screen).
    const InvoiceDetail::Totals& totals();

public slots:
    void tlbbPrintClick();

private:
    void FormCreate();

    InvoiceDetail::Model* model_ = nullptr;
    InvoiceDetail::TotalsScan* totalsScan_ = nullptr;
};
