#include "masterdata/tfrmdpwh.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "masterdata/goods.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/tfrmwhaddoredit.h"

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

TfrmDpwh::TfrmDpwh(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDpwh"));
    setWindowTitle(kAppTitle + QStringLiteral("---单品维护"));
    auto* bar = new QToolBar(this);
    tlbbAdd = makeButton(bar, QStringLiteral("tlbbAdd"), QStringLiteral("新增单品(&A)"));
    tlbbEdit = makeButton(bar, QStringLiteral("tlbbEdit"), QStringLiteral("编辑(&E)"));
    tlbbDelete = makeButton(bar, QStringLiteral("tlbbDelete"), QStringLiteral("删除(&D)"));
    tlbbRefresh = makeButton(bar, QStringLiteral("tlbbRefresh"), QStringLiteral("刷新(&R)"));
    tlbbExit = makeButton(bar, QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));
    browser = new GoodsBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(browser);
    resize(860, 520);
    connect(tlbbAdd, &QToolButton::clicked, this, &TfrmDpwh::tlbbAddClick);
    connect(tlbbEdit, &QToolButton::clicked, this, &TfrmDpwh::tlbbEditClick);
    connect(tlbbDelete, &QToolButton::clicked, this, &TfrmDpwh::tlbbDeleteClick);
    connect(tlbbRefresh, &QToolButton::clicked, this, &TfrmDpwh::tlbbRefreshClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::close);
    browser->loadCategories();
}

void TfrmDpwh::tlbbAddClick()
{
    DataModule1->FormMode = 0;
    TfrmWhAddOrEdit window(this);
    window.exec();
    tlbbRefreshClick();
}

void TfrmDpwh::tlbbEditClick()
{
    if (!browser->hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有可修改的记录选中!"));
        return;
    }
    DataModule1->FormMode = 1;
    DataModule1->EditGoodsNo = browser->currentValue(QStringLiteral("pluid")).toString();
    TfrmWhAddOrEdit window(this);
    window.exec();
    tlbbRefreshClick();
}

void TfrmDpwh::tlbbDeleteClick()
{
    if (!browser->hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有删除的记录选中!"));
        return;
    }
    if (!Dialogs::askYesNo(this, QStringLiteral("确认要删除当前选中的单品信息吗?")))
        return;
    const int pluid = browser->currentValue(QStringLiteral("pluid")).toInt();
    try {
        if (GoodsStore::hasPurchaseOrders(pluid)) {
            Dialogs::info(this, QStringLiteral("该单品下已有进货单生成，不允许删除!"));
            return;
        }
        GoodsStore::remove(pluid);
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("删除当前单品信息出错!"));
    }
    tlbbRefreshClick();
}

void TfrmDpwh::tlbbRefreshClick() { browser->refresh(); }
