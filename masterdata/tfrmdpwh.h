#pragma once
#include "masterdata/goodswindow.h"

class QToolButton;

// Goods list "单品维护": the category tree, the pinyin search and the goods of a category.
class TfrmDpwh : public Masterdata::GoodsWindow {
    Q_OBJECT
public:
    explicit TfrmDpwh(QWidget* parent = nullptr);
    QToolButton* tlbbAdd = nullptr;
    QToolButton* tlbbEdit = nullptr;
    QToolButton* tlbbDelete = nullptr;
public slots:
    void tlbbAddClick();
    void tlbbEditClick();
    void tlbbDeleteClick();
};
