/*
 * Declares a QDialog with three public line edits, a public OK button and the public slot
 * bbtnOkClick; all four pointers start as null.
 */
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// The password change "更改密码".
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
