/*
 * Lists every row of dm_khxx, with the query itself turning the two flag columns into 是/否 text,
 * and opens TfrmKhxxAddOrEdit to add or edit a customer. Adding and editing refresh the list once
 * the editor returns. Deleting asks for confirmation and refreshes only when removeConfirmed
 * returns true.
 */
#include "masterdata/tfrmkhxxwh.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "masterdata/customers.h"
#include "masterdata/listactions.h"
#include "masterdata/tfrmkhxxaddoredit.h"

TfrmKhxxWh::TfrmKhxxWh(QWidget* parent)
    : ListWindow(QStringLiteral("新增客户(&A)"),
                 QStringLiteral("select id, khmc, pyjm, khsbh, "
                                "case when gysbz then '是' else '否' end as gys, "
                                "case when xssbz then '是' else '否' end as xss, bz from dm_khxx order by id"),
                 {QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("拼音简码"),
                  QStringLiteral("客户识别号"), QStringLiteral("是否供应商"), QStringLiteral("是否销售商"),
                  QStringLiteral("备注")},
                 parent)
{
    setObjectName(QStringLiteral("TfrmKhxxWh"));
    setWindowTitle(kAppTitle + QStringLiteral("---客户信息维护"));
    setCountPrefix(QStringLiteral("共  "));
    refresh();
}

void TfrmKhxxWh::addClick()
{
    Masterdata::showEditor<TfrmKhxxAddOrEdit>(this, 0);
    refresh();
}

void TfrmKhxxWh::editClick()
{
    if (!Masterdata::hasRowToEdit(this, hasCurrentRow()))
        return;
    // The editor finds its customer through this name, so it must be set from the current row
    // before showEditor opens the dialog.
    DataModule1->EditCustomerName = currentValue(QStringLiteral("khmc")).toString();
    Masterdata::showEditor<TfrmKhxxAddOrEdit>(this, 1);
    refresh();
}

void TfrmKhxxWh::deleteClick()
{
    if (!Masterdata::hasRowToDelete(this, hasCurrentRow()))
        return;
    const int id = currentValue(QStringLiteral("id")).toInt();
    if (Masterdata::removeConfirmed(this, QStringLiteral("确认要删除当前选中的客户信息吗?"),
                                    QStringLiteral("删除当前客户信息出错!"), [&] {
                                        // Purchase orders name their supplier by number.
                                        if (Masterdata::Customers::hasPurchaseOrders(id)) {
                                            Dialogs::info(this, QStringLiteral("该客户是已有进货单的供应商，不允许删除!"));
                                            // Returning false skips remove, so a supplier with
                                            // purchase orders stays in the list.
                                            return false;
                                        }
                                        Masterdata::Customers::remove(id);
                                        return true;
                                    }))
        refresh();
}
