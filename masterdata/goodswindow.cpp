/*
 * Base dialog for the goods windows: a tool bar at the top of a vertical layout. Subclasses add
 * their own buttons with addTool and then call finishTools. That call appends refresh and exit,
 * places the browser under the bar and loads its categories. Refresh passes to the browser, and
 * exit closes the dialog.
 */
#include "masterdata/goodswindow.h"

#include "core/widgets/formparts.h"
#include "masterdata/goodsbrowser.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace Masterdata {

GoodsWindow::GoodsWindow(const QString& objectName, const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    bar_ = new QToolBar(this);
    layout_ = new QVBoxLayout(this);
    layout_->addWidget(bar_);
    resize(860, 520);
}

QToolButton* GoodsWindow::addTool(const QString& name, const QString& caption)
{
    return FormParts::toolButton(bar_, name, caption);
}

void GoodsWindow::finishTools()
{
    tlbbRefresh = addTool(QStringLiteral("tlbbRefresh"), QStringLiteral("刷新(&R)"));
    tlbbExit = addTool(QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));
    browser = new GoodsBrowser(this);
    layout_->addWidget(browser);
    connect(tlbbRefresh, &QToolButton::clicked, this, &GoodsWindow::tlbbRefreshClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::close);
    browser->loadCategories();
}

void GoodsWindow::tlbbRefreshClick() { browser->refresh(); }

} // namespace Masterdata
