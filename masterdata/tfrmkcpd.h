#pragma once
#include <QDialog>

class QToolButton;
namespace Masterdata { class GoodsBrowser; }

// Stock count "库存盘点": the goods by category, with a correction of one goods' stock.
class TfrmKcpd : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKcpd(QWidget* parent = nullptr);
    Masterdata::GoodsBrowser* browser = nullptr;
    QToolButton* tlbbEdit = nullptr;
    QToolButton* tlbbRefresh = nullptr;
    QToolButton* tlbbExit = nullptr;
public slots:
    // "修改库存"
    void tlbbEditClick();
    void tlbbRefreshClick();
};
