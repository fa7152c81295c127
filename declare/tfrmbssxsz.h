#pragma once
// Sets the reporting time limit (1 to 10 days) on the device and in the settings.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmBssxsz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBssxsz(QWidget* parent = nullptr);

    QLineEdit* edtSj = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    // The setting row and DeclareDeadlineDays follow only a limit the device accepted.
    void bbtnOkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
