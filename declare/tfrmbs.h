#pragma once
// Declaration by card: writes the declaration data up to a date to the tax-control media.
#include <QDialog>

class QDateEdit;
class QPushButton;
class QRadioButton;

class TfrmBs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBs(QWidget* parent = nullptr);

    QRadioButton* rb1 = nullptr;
    QRadioButton* rb2 = nullptr;
    QDateEdit* dtpRq = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void FormShow();
    void rb1Click();
    void rb2Click();
    void bbtnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool shown_ = false;
};
