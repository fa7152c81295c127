#include "masterdata/tfrmkpxmwh.h"

#include "core/datamodule.h"
#include "core/db/money.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "masterdata/customers.h"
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
    setQueryParams({{QStringLiteral("nsrdjh"), DataModule1->TaxpayerId}});
    setColumnFormatter(3, [](const QVariant& v) {
        return v.isNull() ? QString() : Money::fromVariant(v).toString2();
    });
    refresh();
}

void TfrmKpxmWh::addClick()
{
    DataModule1->FormMode = 0;
    DataModule1->ItemPrefill = false;
    TfrmKpxmAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmKpxmWh::editClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有可修改的记录选中!"));
        return;
    }
    DataModule1->FormMode = 1;
    DataModule1->ItemName = currentValue(QStringLiteral("xmmc")).toString();
    TfrmKpxmAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmKpxmWh::deleteClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有删除的记录选中!"));
        return;
    }
    if (!Dialogs::askYesNo(this, QStringLiteral("确认要删除当前选中的开票项目吗?")))
        return;
    try {
        Masterdata::Items::remove(currentValue(QStringLiteral("id")).toInt());
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("删除当前开票项目出错!"));
    }
    refresh();
}
