/*
 * Stock count window on the goods browser, with one tool for correcting the selected item's stock.
 * That tool passes the goods number and name through DataModule1, opens the correction dialog and
 * refreshes afterwards.
 */
#include "masterdata/tfrmkcpd.h"

#include "core/datamodule.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/listactions.h"
#include "masterdata/tfrmkcedit.h"

#include <QToolButton>

using namespace Masterdata;

TfrmKcpd::TfrmKcpd(QWidget* parent)
    : GoodsWindow(QStringLiteral("TfrmKcpd"), kAppTitle + QStringLiteral("---库存盘点"), parent)
{
    tlbbEdit = addTool(QStringLiteral("tlbbEdit"), QStringLiteral("修改库存"));
    connect(tlbbEdit, &QToolButton::clicked, this, &TfrmKcpd::tlbbEditClick);
    finishTools();
}

void TfrmKcpd::tlbbEditClick()
{
    if (!hasRowToEdit(this, browser->hasCurrentRow()))
        return;
    // Both values must be set before TfrmKcedit is constructed, because its constructor reads
    // them.
    DataModule1->EditStockGoodsNo = browser->currentValue(QStringLiteral("pluid")).toString();
    DataModule1->EditStockGoodsName = browser->currentValue(QStringLiteral("plumc")).toString();
    TfrmKcedit window(this);
    window.exec();
    // Refreshes whether the correction was saved or cancelled.
    tlbbRefreshClick();
}
