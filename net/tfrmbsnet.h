#pragma once
// "网上报税--数据申报": declaration of a period over the network with the write-back of the
// monitoring information to the card; its second button fetches the monitoring information alone.
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace Net {
class RecordBuffers;
}

class TfrmBsnet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBsnet(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QDateEdit* dtpRq = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnJkxx = nullptr;
    QPushButton* bbtnCancel = nullptr;

    void FormShow();
    void bbtnOkClick();
    void bbtnJkxxClick();
    void rbClick();
    int Disconnect();

private:
    Net::RecordBuffers* records_ = nullptr;
};
