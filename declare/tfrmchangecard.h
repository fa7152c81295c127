#pragma once
// Card change during a media write: the operator changes the card and resumes the write, or
// cancels it. Reads CardChangeOperation and CardChangeMessage when created.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmChangeCard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangeCard(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    void bbtnOkClick();
    void bbtnCancelClick();
    // Closing the window any other way cancels the write too, so the device is never left
    // with a half-written card.
    void reject() override;

private:
    bool cancelling_ = false;
};
