/*
 * Declares the operator add/edit dialog. adding_ holds the mode chosen at construction, and
 * bbtnOkClick consults it to add or rename.
 */
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmUserAddOrEdit : public QDialog {
    Q_OBJECT
public:
    // Opens by DataModule1->FormMode: 0 add, 1 edit (key EditOperatorId).
    explicit TfrmUserAddOrEdit(QWidget* parent = nullptr);
    QLineEdit* edtId = nullptr;
    QLineEdit* edtName = nullptr;
    QLineEdit* edtPassword = nullptr;
    QLineEdit* edtConfirm = nullptr;
    QComboBox* cbRole = nullptr;
    QPushButton* bbtnOk = nullptr;
public slots:
    void bbtnOkClick();
private:
    bool adding_ = true;
};
