#pragma once
#include "core/widgets/listwindow.h"

// Customer list "客户信息维护": every customer of the database.
class TfrmKhxxWh : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmKhxxWh(QWidget* parent = nullptr);
public slots:
    void addClick() override;
    void editClick() override;
    void deleteClick() override;
};
