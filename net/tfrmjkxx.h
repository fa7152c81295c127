/*
 * Declares the monitoring dialog: two cycle radio buttons and a date edit in one group, OK and
 * Cancel, FormShow to preset them, bbtnOkClick to run the fetch, and Disconnect.
 */
#pragma once
// "网上报税--获取监控信息": the monitoring information alone.
#include <QDialog>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;

class TfrmJkxx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJkxx(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QDateEdit* dtpRq = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

    void FormShow();
    void bbtnOkClick();
    int Disconnect();
};
