/*
 * Lists goods categories with their tax item name and opens the category editor to add or edit
 * one. Each action reloads the list after the editor or the delete finishes. Deleting is refused
 * while goods still belong to the category.
 */
#include "masterdata/tfrmblwh.h"

#include "core/datamodule.h"
#include "core/db/money.h"
#include "core/dialogs/dialogservice.h"
#include "masterdata/goods.h"
#include "masterdata/listactions.h"
#include "masterdata/tfrmblwhaddoredit.h"

using namespace Masterdata;

TfrmBlwh::TfrmBlwh(QWidget* parent)
    : ListWindow(QStringLiteral("新增部类(&A)"),
                 QStringLiteral("select blh, blmc, price, (select jyxmzwmc from fp_qyyphd where szsmsyh=b.sm) as smmc, bz "
                                "from qy_blwh b order by blh"),
                 {QStringLiteral("部类编号"), QStringLiteral("部类名称"), QStringLiteral("价格"),
                  QStringLiteral("税目名称"), QStringLiteral("备注")},
                 parent)
{
    setObjectName(QStringLiteral("TfrmBlwh"));
    setWindowTitle(kAppTitle + QStringLiteral("---部类维护"));
    setCountPrefix(QStringLiteral("共  "));
    // Column 2 is the price; null prices stay blank, and other prices are shown with two decimals.
    setColumnFormatter(2, [](const QVariant& v) { return v.isNull() ? QString() : Money::fromVariant(v).toString2(); });
    refresh();
}

void TfrmBlwh::addClick()
{
    // Mode 0 makes the editor start empty for a new category.
    showEditor<TfrmBlwhAddOrEdit>(this, 0);
    refresh();
}

void TfrmBlwh::editClick()
{
    if (!hasRowToEdit(this, hasCurrentRow()))
        return;
    // Set before opening because the editor reads EditCategoryNo in its constructor to load the
    // row.
    DataModule1->EditCategoryNo = currentValue(QStringLiteral("blh")).toInt();
    showEditor<TfrmBlwhAddOrEdit>(this, 1);
    refresh();
}

void TfrmBlwh::deleteClick()
{
    if (!hasRowToDelete(this, hasCurrentRow()))
        return;
    const int blh = currentValue(QStringLiteral("blh")).toInt();
    if (removeConfirmed(this, QStringLiteral("确认要删除当前选中的部类信息吗?"),
                        QStringLiteral("删除当前部类信息出错!"), [&] {
                            // Returning false after the message keeps the category in place, and
                            // the list is refreshed only when removeConfirmed returns true.
                            if (Categories::hasGoods(blh)) {
                                Dialogs::info(this, QStringLiteral("该部类下已有单品名称,不允许删除!"));
                                return false;
                            }
                            Categories::remove(blh);
                            return true;
                        }))
        refresh();
}
