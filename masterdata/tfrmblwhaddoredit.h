#pragma once
#include "masterdata/customers.h"
#include "masterdata/editwindow.h"
#include "masterdata/goods.h"

#include <optional>

class QComboBox;
class QLineEdit;

// Category add/edit: FormMode 0 adds, 1 edits the category EditCategoryNo.
class TfrmBlwhAddOrEdit : public Masterdata::EditWindow {
    Q_OBJECT
public:
    explicit TfrmBlwhAddOrEdit(QWidget* parent = nullptr);
    QLineEdit* edtBlh = nullptr;
    QLineEdit* edtBlmc = nullptr;
    QLineEdit* edtPrice = nullptr;
    QComboBox* cbSm = nullptr;
    QLineEdit* edtSl = nullptr;
    QLineEdit* edtBz = nullptr;
public slots:
    void bbtnOkClick() override;
    void cbSmChange();
private:
    bool adding_ = true;
    std::optional<int> loadedBlh_; // the number of the category being edited
    QList<Masterdata::TaxItem> taxItems_;
};
