/*
 * Declares the separate-declaration dialog: one radio button and a date edit, OK and Cancel, and a
 * private record buffer that gathers the detail records while bbtnOkClick runs.
 */
#pragma once
// "网上报税--单独申报明细": the invoice details of a period, declared on their own.
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace Net {
class RecordBuffers;
}

class TfrmSbmx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSbmx(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QDateEdit* dtpRq = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

    void FormShow();
    void bbtnOkClick();
    int Disconnect();

private:
    Net::RecordBuffers* records_ = nullptr;
};
