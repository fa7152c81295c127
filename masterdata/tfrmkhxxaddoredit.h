/*
 * Declares the customer editor as an EditWindow whose public line edits and check boxes carry one
 * customer's fields. bbtnOkClick replaces the base OK handler. The private adding_ flag starts
 * true, and row_ holds the Customer the dialog works on.
 */
#pragma once
#include "masterdata/customers.h"
#include "masterdata/editwindow.h"

class QCheckBox;
class QLineEdit;

// Customer add/edit: FormMode 0 adds, 1 edits the customer named by EditCustomerName.
class TfrmKhxxAddOrEdit : public Masterdata::EditWindow {
    Q_OBJECT
public:
    explicit TfrmKhxxAddOrEdit(QWidget* parent = nullptr);
    QLineEdit* edtId = nullptr;
    QLineEdit* edtKhmc = nullptr;
    QLineEdit* edtPyjm = nullptr;
    QLineEdit* edtKhsbh = nullptr;
    QLineEdit* edtLxdz = nullptr;
    QLineEdit* edtLxdh = nullptr;
    QCheckBox* cbGysbz = nullptr;
    QCheckBox* cbXssbz = nullptr;
    QLineEdit* edtBz = nullptr;
public slots:
    void bbtnOkClick() override;
private:
    bool adding_ = true;
    Masterdata::Customer row_;
};
