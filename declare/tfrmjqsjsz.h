#pragma once
// Sets the device's time of day.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmJqsjsz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJqsjsz(QWidget* parent = nullptr);

    QLineEdit* bsSkinTimeEdit1 = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr; // "取消(&C)" closes the window

public slots:
    void FormShow();
    void bbtnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};
