#pragma once
#include "core/widgets/listwindow.h"

// Invoice item list "开票项目维护": the items of the current taxpayer.
class TfrmKpxmWh : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmKpxmWh(QWidget* parent = nullptr);
public slots:
    void addClick() override;
    void editClick() override;
    void deleteClick() override;
};
