/*
 * Lists the invoice items of the taxpayer in DataModule1->TaxpayerId. Each row's tax item name is
 * looked up from fp_qyyphd, and prices are shown through Money::toString2, with null prices left
 * blank. Add opens TfrmKpxmAddOrEdit without prefill. Edit passes the selected item's name through
 * ItemName. Delete removes the row's id after confirmation.
 */
#include "masterdata/tfrmkpxmwh.h"

#include "core/datamodule.h"
#include "core/db/money.h"
#include "masterdata/customers.h"
#include "masterdata/listactions.h"
#include "masterdata/tfrmkpxmaddoredit.h"

TfrmKpxmWh::TfrmKpxmWh(QWidget* parent)
    : ListWindow(QStringLiteral("新增项目(&A)"),
                 QStringLiteral("select xmmc, (select jyxmzwmc from fp_qyyphd where szsmsyh=k.sm) as smmc, dw, dj, id "
                                "from dm_kpxm k where nsrdjh=:nsrdjh order by id"),
                 {QStringLiteral("项目名称"), QStringLiteral("税目名称"), QStringLiteral("计量单位"),
                  QStringLiteral("单价")},
                 parent)
{
    setObjectName(QStringLiteral("TfrmKpxmWh"));
    setWindowTitle(QStringLiteral("开票项目维护"));
    // The taxpayer id is copied into the parameter here, once, when the window is built.
    setQueryParams({{QStringLiteral("nsrdjh"), DataModule1->TaxpayerId}});
    setColumnFormatter(3, [](const QVariant& v) {
        return v.isNull() ? QString() : Money::fromVariant(v).toString2();
    });
    refresh();
}

void TfrmKpxmWh::addClick()
{
    // Without this, a true ItemPrefill would put a leftover ItemName into the new item.
    DataModule1->ItemPrefill = false;
    Masterdata::showEditor<TfrmKpxmAddOrEdit>(this, 0);
    refresh();
}

void TfrmKpxmWh::editClick()
{
    if (!Masterdata::hasRowToEdit(this, hasCurrentRow()))
        return;
    // The editor loads the item by TaxpayerId and this name.
    DataModule1->ItemName = currentValue(QStringLiteral("xmmc")).toString();
    Masterdata::showEditor<TfrmKpxmAddOrEdit>(this, 1);
    refresh();
}

void TfrmKpxmWh::deleteClick()
{
    if (!Masterdata::hasRowToDelete(this, hasCurrentRow()))
        return;
    if (Masterdata::removeConfirmed(this, QStringLiteral("确认要删除当前选中的开票项目吗?"),
                                    QStringLiteral("删除当前开票项目出错!"), [&] {
                                        Masterdata::Items::remove(currentValue(QStringLiteral("id")).toInt());
                                        return true;
                                    }))
        refresh();
}
