#pragma once
// Sets the declaration cycle of the device.
#include <QDialog>

class QPushButton;
class QRadioButton;

class TfrmSbzqsz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSbzqsz(QWidget* parent = nullptr);

    QRadioButton* rbZdrq = nullptr;
    QRadioButton* rbZry = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    // DeclareCycle follows only a cycle the device accepted.
    void bbtnOkClick();
};
