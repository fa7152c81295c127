#pragma once
// Base of the windows built on the goods browser: a tool bar over the browser, ending in
// "刷新(&R)" and "退出(&C)".
#include <QDialog>

class QToolBar;
class QToolButton;
class QVBoxLayout;
namespace Masterdata { class GoodsBrowser; }

namespace Masterdata {

class GoodsWindow : public QDialog {
    Q_OBJECT
public:
    Masterdata::GoodsBrowser* browser = nullptr;
    QToolButton* tlbbRefresh = nullptr;
    QToolButton* tlbbExit = nullptr;

public slots:
    void tlbbRefreshClick();

protected:
    GoodsWindow(const QString& objectName, const QString& title, QWidget* parent);
    // A button of the window's own, placed before the refresh and exit buttons.
    QToolButton* addTool(const QString& name, const QString& caption);
    // Adds refresh, exit and the browser, then loads the categories; call after the own buttons.
    void finishTools();

private:
    QToolBar* bar_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

} // namespace Masterdata
