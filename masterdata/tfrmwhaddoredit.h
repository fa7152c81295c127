#pragma once
#include "masterdata/editwindow.h"
#include "masterdata/goods.h"

class QComboBox;
class QLabel;
class QLineEdit;

// Goods add/edit: FormMode 0 adds, 1 edits the goods EditGoodsNo. The stock quantity can be
// given for new goods only; afterwards purchases and the stock count change it.
class TfrmWhAddOrEdit : public Masterdata::EditWindow {
    Q_OBJECT
public:
    explicit TfrmWhAddOrEdit(QWidget* parent = nullptr);
    QLineEdit* edtPluid = nullptr;
    QLineEdit* edtPlumc = nullptr;
    QLineEdit* edtPyjm = nullptr;
    QLineEdit* edtPrice = nullptr;
    QLineEdit* edtPrice1 = nullptr;
    QLineEdit* edtJprice = nullptr;
    QLineEdit* edtKc = nullptr;
    QLineEdit* edtTm = nullptr;
    QComboBox* cbBlh = nullptr;
    QLineEdit* edtBz = nullptr;
public slots:
    void bbtnOkClick() override;
private:
    bool adding_ = true;
    Masterdata::Goods row_;
};
