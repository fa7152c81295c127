#pragma once
// Refund start "退票开具": the code and number of the invoice to refund decide whether the
// invoice window refunds the stored invoice (mode 4) or a keyed-in one (mode 5).
#include "invoice/issueroad.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDataModule1;

class TfrmTpkp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTpkp(QWidget* parent = nullptr, DeviceRunner run = {});

    QLineEdit* edtFpdm = nullptr;
    QLineEdit* edtFphm = nullptr;
    QLineEdit* edtConfirm = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOkClick();

private:
    void FormCreate();
    TDataModule1& dm();
    DeviceRunner run_;
};
