/*
 * Declares the three operator windows. TfrmChangePwd and TfrmUserAddOrEdit are dialogs whose OK
 * slot validates the input and saves it. TfrmUser is a ListWindow whose add and edit slots open
 * TfrmUserAddOrEdit and whose delete slot removes the selected row.
 */
#pragma once
// Password change, operator list and operator add/edit windows.
#include "widgets/listwindow.h"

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

class TfrmUser : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmUser(QWidget* parent = nullptr);
public slots:
    void addClick() override;
    void editClick() override;
    void deleteClick() override;
protected:
    void closeEvent(QCloseEvent* e) override;
};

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
    // Fixed in the constructor from FormMode; it decides which checks and which save bbtnOkClick
    // runs.
    bool adding_ = true;
};
