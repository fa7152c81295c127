/*
 * Lists purchase orders with supplier and goods names and lets the user enter a new order or void
 * the selected one. There is no edit tool, so the list only grows through entry and shrinks
 * through voiding. Every action reloads the list afterwards.
 */
#include "masterdata/tfrmjhd.h"

#include "core/datamodule.h"
#include "core/db/money.h"
#include "core/dialogs/dialogservice.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/listactions.h"
#include "masterdata/stock.h"
#include "masterdata/tfrmjhdadd.h"

#include <QDate>
#include <QToolButton>

using namespace Masterdata;

// Null dates show blank; others show as yyyy-MM-dd.
static QString orderDateText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The query returns ten columns but only seven headings; the last three carry the order number and
// the goods and supplier ids, which the actions read by name.
TfrmJhd::TfrmJhd(QWidget* parent)
    : ListWindow(QStringLiteral("录入进货单(&A)"),
                 QStringLiteral("select (select khmc from dm_khxx where id=j.gysbh) as gys, "
                                "(select plumc from qy_blmx where pluid=j.pluid) as plumc, "
                                "jhprice, jhsl, jsr, jhrq, bz, jhdxh, pluid, gysbh from qy_jhd j order by jhdxh"),
                 {QStringLiteral("供应商"), QStringLiteral("产品名称"), QStringLiteral("进货价格"),
                  QStringLiteral("进货数量"), QStringLiteral("经手人"), QStringLiteral("进货日期"),
                  QStringLiteral("备注")},
                 parent)
{
    setObjectName(QStringLiteral("TfrmJhd"));
    setWindowTitle(kAppTitle + QStringLiteral("---进货单录入"));
    hideToolButton(tlbbEdit);
    tlbbDelete->setText(QStringLiteral("进货单作废(&F)"));
    // Columns 2, 3 and 5 are price, quantity and date; null cells stay blank in each.
    setColumnFormatter(2, [](const QVariant& v) { return v.isNull() ? QString() : Money::fromVariant(v).toString2(); });
    setColumnFormatter(3, [](const QVariant& v) { return v.isNull() ? QString() : quantityText(Money::fromVariant(v)); });
    setColumnFormatter(5, [](const QVariant& v) { return orderDateText(v); });
    refresh();
}

void TfrmJhd::addClick()
{
    showEditor<TfrmJhdAdd>(this, 0);
    refresh();
}

void TfrmJhd::deleteClick()
{
    if (!hasRowToDelete(this, hasCurrentRow()))
        return;
    // A refused order is said so and the list is still refreshed.
    if (removeConfirmed(this, QStringLiteral("确认要删除当前选中的进货单吗?"), QStringLiteral("删除当前进货单出错!"),
                        [&] {
                            // The order number is read from the current row at the moment the void
                            // runs, inside the confirmed action.
                            if (Stock::voidPurchase(currentValue(QStringLiteral("jhdxh")).toInt()) ==
                                Stock::VoidResult::Refused)
                                Dialogs::info(this, QStringLiteral("该张进货单不允许删除!"));
                            // Returns true in both outcomes, so a failed void never counts as a
                            // refusal here.
                            return true;
                        }))
        refresh();
}
