#pragma once
#include "masterdata/goodswindow.h"

class QToolButton;

// Stock count "库存盘点": the goods by category, with a correction of one goods' stock.
class TfrmKcpd : public Masterdata::GoodsWindow {
    Q_OBJECT
public:
    explicit TfrmKcpd(QWidget* parent = nullptr);
    QToolButton* tlbbEdit = nullptr;
public slots:
    // "修改库存"
    void tlbbEditClick();
};
