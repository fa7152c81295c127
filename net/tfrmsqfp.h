#pragma once
// "网上报税--购买发票": buys a roll of invoices from the tax server and writes it to the user card.
#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

class TfrmSqfp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSqfp(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* edtFpdm = nullptr;
    QLineEdit* edtFphm = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

    void bbtnOkClick();
    int Disconnect();
};
