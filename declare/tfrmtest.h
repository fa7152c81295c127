#pragma once
// Diagnostic: fetches the detail record of one invoice from the device.
#include <QByteArray>
#include <QDialog>

class DeviceMessageReceiver;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmTest : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTest(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* bbtnCancel = nullptr; // "取消(&C)" closes the window

public slots:
    void Button1Click();

private:
    DeviceMessageReceiver* receiver_ = nullptr;
    QByteArray collected_;
};
