#include "masterdata/tfrmkhxxwh.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "masterdata/customers.h"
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
    DataModule1->FormMode = 0;
    TfrmKhxxAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmKhxxWh::editClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有可修改的记录选中!"));
        return;
    }
    DataModule1->FormMode = 1;
    DataModule1->EditCustomerName = currentValue(QStringLiteral("khmc")).toString();
    TfrmKhxxAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmKhxxWh::deleteClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有删除的记录选中!"));
        return;
    }
    if (!Dialogs::askYesNo(this, QStringLiteral("确认要删除当前选中的客户信息吗?")))
        return;
    try {
        Masterdata::Customers::remove(currentValue(QStringLiteral("id")).toInt());
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("删除当前客户信息出错!"));
    }
    refresh();
}
