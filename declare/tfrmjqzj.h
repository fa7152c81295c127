#pragma once
// Self-test of the device.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmJqzj : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJqzj(QWidget* parent = nullptr);

    // CPU, RAM, ROM, FLASH, CLOCK, TID, TSAM, reliable time.
    QLineEdit* edtCpu = nullptr;
    QLineEdit* edtRam = nullptr;
    QLineEdit* edtRom = nullptr;
    QLineEdit* edtFlash = nullptr;
    QLineEdit* edtClock = nullptr;
    QLineEdit* edtTid = nullptr;
    QLineEdit* edtTsam = nullptr;
    QLineEdit* edtReliableTime = nullptr;
    QPushButton* bbtnZj = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnZjClick();
};
