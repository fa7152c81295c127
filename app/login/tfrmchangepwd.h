#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmChangePwd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangePwd(QWidget* parent = nullptr);
    QLineEdit* edtOld = nullptr;
    QLineEdit* edtNew = nullptr;
    QLineEdit* edtConfirm = nullptr;
    QPushButton* bbtnOk = nullptr;
public slots:
    void bbtnOkClick();
};
