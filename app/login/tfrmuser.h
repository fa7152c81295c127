/*
 * Declares the operator list, which overrides ListWindow's add, edit and delete slots and its
 * close event.
 */
#pragma once
#include "core/widgets/listwindow.h"

// The operator list "操作员管理".
class TfrmUser : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmUser(QWidget* parent = nullptr);
public slots:
    void addClick() override;
    void editClick() override;
    void deleteClick() override;
protected:
    void closeEvent(QCloseEvent* e) override;
};
