#pragma once
// The current invoice number and the rolls distributed to the device but not used up.
#include <QDialog>

class DeviceMessageReceiver;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class TfrmFPXX : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFPXX(QWidget* parent = nullptr);

    QLineEdit* edtFphm = nullptr;
    QTreeWidget* lvInvInfo = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOkClick();

private:
    void rollReceived(quintptr wparam, const QByteArray& record);
    DeviceMessageReceiver* receiver_ = nullptr;
};
