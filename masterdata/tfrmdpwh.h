#pragma once
#include <QDialog>

class QToolButton;
namespace Masterdata { class GoodsBrowser; }

// Goods list "单品维护": the category tree, the pinyin search and the goods of a category.
class TfrmDpwh : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDpwh(QWidget* parent = nullptr);
    Masterdata::GoodsBrowser* browser = nullptr;
    QToolButton* tlbbAdd = nullptr;
    QToolButton* tlbbEdit = nullptr;
    QToolButton* tlbbDelete = nullptr;
    QToolButton* tlbbRefresh = nullptr;
    QToolButton* tlbbExit = nullptr;
public slots:
    void tlbbAddClick();
    void tlbbEditClick();
    void tlbbDeleteClick();
    void tlbbRefreshClick();
};
