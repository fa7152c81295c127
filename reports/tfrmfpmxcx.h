#pragma once
// Invoice detail query: fp_zb by date or number range, payer, type and buyer; counts and totals
// in the status bar, the detail report, the interval summary and the reprint of an invoice.
#include "reports/invoicedetail.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class QTableView;
class QToolButton;
class QPushButton;

class TfrmFpmxcx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFpmxcx(QWidget* parent = nullptr);

    QComboBox* cbxFkdwmc = nullptr;
    QComboBox* cbxFplx = nullptr;
    QRadioButton* rbKprq = nullptr;
    QRadioButton* rbPh = nullptr;
    QDateEdit* dtpQsrq = nullptr;
    QDateEdit* dtpZzrq = nullptr;
    QLineEdit* edtQshm = nullptr;
    QLineEdit* edtZzhm = nullptr;
    QLineEdit* edtGfmc = nullptr;
    QToolButton* tlbbFind = nullptr;
    QToolButton* tlbbPrint = nullptr;
    QToolButton* tlbbExit = nullptr;
    QPushButton* bbtnHzbb = nullptr;
    QTableView* dbgFpmx = nullptr;
    QStatusBar* stbHj = nullptr;

    InvoiceDetail::Model* model() const { return model_; }
    bool queryOpen() const { return queryOpen_; }
    const InvoiceDetail::Totals& totals() const { return totals_; }
    // Completes the totals of the last query now (they are otherwise read after its first
    // screen): the status bar, the session fields and fp_qjjycx.
    void finishQuery();
    // The criteria as the controls stand.
    InvoiceDetail::Criteria criteria() const;

public slots:
    void tlbbFindClick();
    void tlbbPrintClick();
    void bbtnHzbbClick();
    void dbgFpmxDblClick();
    void rbKprqClick();
    void rbPhClick();
    void dtpQsrqChange();

    void done(int result) override;

private:
    void FormCreate();
    void totalsDone();

    InvoiceDetail::Model* model_ = nullptr;
    InvoiceDetail::TotalsScan* totalsScan_ = nullptr;
    InvoiceDetail::Totals totals_;
    bool queryOpen_ = false;
};
