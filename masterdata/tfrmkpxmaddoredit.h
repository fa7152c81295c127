#pragma once
#include "masterdata/customers.h"
#include "masterdata/editwindow.h"

class QComboBox;
class QLineEdit;

// Invoice item add/edit: FormMode 0 adds (ItemName filled in when ItemPrefill), 1 edits the
// item named by ItemName. On closing by a button, ItemAddCancelled gets 1 (cancelled) or 0.
class TfrmKpxmAddOrEdit : public Masterdata::EditWindow {
    Q_OBJECT
public:
    explicit TfrmKpxmAddOrEdit(QWidget* parent = nullptr);
    QLineEdit* edtXmmc = nullptr;
    QLineEdit* edtDw = nullptr;
    QLineEdit* edtGg = nullptr;
    QLineEdit* edtDj = nullptr;
    QComboBox* cbSm = nullptr;
    QLineEdit* edtSl = nullptr;
public slots:
    void bbtnOkClick() override;
    void bbtnCancelClick() override;
    void cbSmChange();
private:
    bool adding_ = true;
    Masterdata::InvoiceItem row_;
    QList<Masterdata::TaxItem> taxItems_;
};
