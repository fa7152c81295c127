#pragma once
// Blank void "空白作废": the device marks an unused number void and fp_zb gets a void row; one
// number, or the rest of the roll number after number.
#include "invoice/issueroad.h"

#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDataModule1;

class TfrmFpkj : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFpkj(QWidget* parent = nullptr, DeviceRunner run = {});

    // Reads the current code and number; false when the window has to close at once.
    bool FormCreate();
    // One void (or the whole roll): 0 or -1.
    int UpdateZffp();
    // Card check and machine number: 0 or -1.
    int LoadYhxx();

    QLineEdit* edtFphm = nullptr;
    QCheckBox* cbxTotal = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOkClick();

private:
    int voidOnce();
    TDataModule1& dm();

    DeviceRunner run_;
    QDateTime machineTime_;
    QString machineNo16_;
};

// Opens the blank-void window (closed at once when no number can be read).
void openBlankVoid(QWidget* parent);
