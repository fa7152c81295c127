#pragma once
// Check data of a period written to the card.
#include <QDialog>

class QDateEdit;
class QPushButton;

class TfrmHcsj : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHcsj(QWidget* parent = nullptr);

    QDateEdit* dtpQsrq = nullptr;
    QDateEdit* dtpZzrq = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOkClick();
};
