#pragma once
#include "masterdata/systemsettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// System settings "系统设置": the device's serial link, invoicing options and the network
// declaration parameters, each bound to its sys_bmzd row.
class TfrmXtsz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXtsz(QWidget* parent = nullptr);
    QComboBox* cbCom = nullptr;
    QComboBox* cbBaudrate = nullptr;
    QCheckBox* cbKhxx = nullptr;   // kp/01
    QCheckBox* cbSpxx = nullptr;   // kp/02
    QCheckBox* cbRefresh = nullptr; // kp/03
    QCheckBox* cbReal = nullptr;   // real/01
    QCheckBox* cbCopy = nullptr;   // xt/07
    QCheckBox* cbDelay = nullptr;  // delay
    QLineEdit* edtUrl = nullptr;
    QLineEdit* edtSize = nullptr;
    QLineEdit* edtTimeout = nullptr;
    QLineEdit* edtSerial = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;
public slots:
    void bbtnOkClick();
private:
    void FormCreate();
    Masterdata::SystemSettings settings_;
};
