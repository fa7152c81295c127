#include "masterdata/tfrmkcpd.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/tfrmkcedit.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Masterdata;

namespace {
QToolButton* makeButton(QToolBar* bar, const QString& name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}
} // namespace

TfrmKcpd::TfrmKcpd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmKcpd"));
    setWindowTitle(kAppTitle + QStringLiteral("---库存盘点"));
    auto* bar = new QToolBar(this);
    tlbbEdit = makeButton(bar, QStringLiteral("tlbbEdit"), QStringLiteral("修改库存"));
    tlbbRefresh = makeButton(bar, QStringLiteral("tlbbRefresh"), QStringLiteral("刷新(&R)"));
    tlbbExit = makeButton(bar, QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));
    browser = new GoodsBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(browser);
    resize(860, 520);
    connect(tlbbEdit, &QToolButton::clicked, this, &TfrmKcpd::tlbbEditClick);
    connect(tlbbRefresh, &QToolButton::clicked, this, &TfrmKcpd::tlbbRefreshClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::close);
    browser->loadCategories();
}

void TfrmKcpd::tlbbEditClick()
{
    if (!browser->hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有可修改的记录选中!"));
        return;
    }
    DataModule1->EditStockGoodsNo = browser->currentValue(QStringLiteral("pluid")).toString();
    DataModule1->EditStockGoodsName = browser->currentValue(QStringLiteral("plumc")).toString();
    TfrmKcedit window(this);
    window.exec();
    tlbbRefreshClick();
}

void TfrmKcpd::tlbbRefreshClick() { browser->refresh(); }
