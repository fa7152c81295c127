#pragma once
// Chooses the contents of the machine data report and builds it.
#include <QDialog>

class QCheckBox;
class QPushButton;

class TfrmData : public QDialog {
    Q_OBJECT
public:
    explicit TfrmData(QWidget* parent = nullptr);

    QCheckBox* cbJqccsj = nullptr;  // 机器出厂数据
    QCheckBox* cbJqgzzt = nullptr;  // 机器工作状态
    QCheckBox* cbNsyhxx = nullptr;  // 纳税用户信息
    QCheckBox* cbSzsmxx = nullptr;  // 税种税目信息
    QCheckBox* cbJqsj = nullptr;    // 机器时间
    QCheckBox* cbPcsj = nullptr;    // PC时间
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOkClick();
};
