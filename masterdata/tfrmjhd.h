#pragma once
#include "core/widgets/listwindow.h"

// Purchase orders "进货单录入": entry of new orders and their void.
class TfrmJhd : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmJhd(QWidget* parent = nullptr);
public slots:
    void addClick() override;
    void editClick() override {}
    // "进货单作废(&F)"
    void deleteClick() override;
};
