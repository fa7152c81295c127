/*
 * Category list window that overrides the list's add, edit and delete actions.
 */
#pragma once
#include "core/widgets/listwindow.h"

// Goods categories "部类维护".
class TfrmBlwh : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmBlwh(QWidget* parent = nullptr);
public slots:
    void addClick() override;
    void editClick() override;
    void deleteClick() override;
};
