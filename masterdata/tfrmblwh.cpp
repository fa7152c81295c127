#include "masterdata/tfrmblwh.h"

#include "core/datamodule.h"
#include "core/db/money.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "masterdata/goods.h"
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
    setColumnFormatter(2, [](const QVariant& v) { return v.isNull() ? QString() : Money::fromVariant(v).toString2(); });
    refresh();
}

void TfrmBlwh::addClick()
{
    DataModule1->FormMode = 0;
    TfrmBlwhAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmBlwh::editClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有可修改的记录选中!"));
        return;
    }
    DataModule1->FormMode = 1;
    DataModule1->EditCategoryNo = currentValue(QStringLiteral("blh")).toInt();
    TfrmBlwhAddOrEdit window(this);
    window.exec();
    refresh();
}

void TfrmBlwh::deleteClick()
{
    if (!hasCurrentRow()) {
        Dialogs::info(this, QStringLiteral("当前没有删除的记录选中!"));
        return;
    }
    if (!Dialogs::askYesNo(this, QStringLiteral("确认要删除当前选中的部类信息吗?")))
        return;
    const int blh = currentValue(QStringLiteral("blh")).toInt();
    try {
        if (Categories::hasGoods(blh)) {
            Dialogs::info(this, QStringLiteral("该部类下已有单品名称,不允许删除!"));
            return;
        }
        Categories::remove(blh);
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("删除当前部类信息出错!"));
    }
    refresh();
}
