#pragma once
#include "masterdata/editwindow.h"

class QLineEdit;

// Stock correction "修改库存" of the goods EditStockGoodsNo / EditStockGoodsName.
class TfrmKcedit : public Masterdata::EditWindow {
    Q_OBJECT
public:
    explicit TfrmKcedit(QWidget* parent = nullptr);
    QLineEdit* edtPlumc = nullptr;
    QLineEdit* edtKc = nullptr;
public slots:
    void bbtnOkClick() override;
};
