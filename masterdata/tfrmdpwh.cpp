/*
 * Goods maintenance window built on the category and goods browser, with add, edit and delete
 * tools. Add and edit open the goods editor in mode 0 or 1; edit first passes the selected goods
 * number through DataModule1. Delete is refused while purchase orders exist for the goods. Each
 * action ends by refreshing the browser.
 */
#include "masterdata/tfrmdpwh.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "masterdata/goods.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/listactions.h"
#include "masterdata/tfrmwhaddoredit.h"

#include <QToolButton>

using namespace Masterdata;

TfrmDpwh::TfrmDpwh(QWidget* parent)
    : GoodsWindow(QStringLiteral("TfrmDpwh"), kAppTitle + QStringLiteral("---单品维护"), parent)
{
    tlbbAdd = addTool(QStringLiteral("tlbbAdd"), QStringLiteral("新增单品(&A)"));
    tlbbEdit = addTool(QStringLiteral("tlbbEdit"), QStringLiteral("编辑(&E)"));
    tlbbDelete = addTool(QStringLiteral("tlbbDelete"), QStringLiteral("删除(&D)"));
    connect(tlbbAdd, &QToolButton::clicked, this, &TfrmDpwh::tlbbAddClick);
    connect(tlbbEdit, &QToolButton::clicked, this, &TfrmDpwh::tlbbEditClick);
    connect(tlbbDelete, &QToolButton::clicked, this, &TfrmDpwh::tlbbDeleteClick);
    // Called after the tools are added, so it runs once with all three in place.
    finishTools();
}

void TfrmDpwh::tlbbAddClick()
{
    showEditor<TfrmWhAddOrEdit>(this, 0);
    // Refreshes whether the editor saved or was cancelled.
    tlbbRefreshClick();
}

void TfrmDpwh::tlbbEditClick()
{
    if (!hasRowToEdit(this, browser->hasCurrentRow()))
        return;
    // Stored as text because EditGoodsNo holds a string, and set before the editor is constructed.
    DataModule1->EditGoodsNo = browser->currentValue(QStringLiteral("pluid")).toString();
    showEditor<TfrmWhAddOrEdit>(this, 1);
    tlbbRefreshClick();
}

void TfrmDpwh::tlbbDeleteClick()
{
    if (!hasRowToDelete(this, browser->hasCurrentRow()))
        return;
    const int pluid = browser->currentValue(QStringLiteral("pluid")).toInt();
    if (removeConfirmed(this, QStringLiteral("确认要删除当前选中的单品信息吗?"),
                        QStringLiteral("删除当前单品信息出错!"), [&] {
                            // Returning false after the message leaves the goods in place; the
                            // browser is refreshed only when removeConfirmed returns true.
                            if (GoodsStore::hasPurchaseOrders(pluid)) {
                                Dialogs::info(this, QStringLiteral("该单品下已有进货单生成，不允许删除!"));
                                return false;
                            }
                            GoodsStore::remove(pluid);
                            return true;
                        }))
        tlbbRefreshClick();
}
