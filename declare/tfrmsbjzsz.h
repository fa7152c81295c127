#pragma once
// Sets the medium of the declaration details.
#include <QDialog>

class QPushButton;
class QRadioButton;

class TfrmSbjzsz : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSbjzsz(QWidget* parent = nullptr);

    QRadioButton* rbIC = nullptr;
    QRadioButton* rbDisk = nullptr;
    QRadioButton* rbNet = nullptr;
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;

public slots:
    // DeclareMedia follows only a medium the device accepted.
    void bbtnOkClick();
};
