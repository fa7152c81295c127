/*
 * Correction dialog for the stock quantity of one goods item, whose number and name the caller
 * puts into DataModule1 before opening it. The constructor shows the name and the current
 * quantity; OK parses the new quantity, asks for confirmation and writes it with
 * Stock::setQuantity.
 */
#include "masterdata/tfrmkcedit.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/stock.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

using namespace Masterdata;

TfrmKcedit::TfrmKcedit(QWidget* parent) : EditWindow(QStringLiteral("TfrmKcedit"), parent)
{
    setWindowTitle(QStringLiteral("修改库存"));
    auto* group = new QGroupBox(QStringLiteral("修改单品库存"), this);
    group->setObjectName(QStringLiteral("gbKc"));
    auto* groupForm = new QFormLayout(group);
    edtPlumc = makeEdit(group, QStringLiteral("edtPlumc"));
    edtPlumc->setReadOnly(true);
    edtKc = makeEdit(group, QStringLiteral("edtKc"));
    // Only digit keys are accepted, so the field holds whole numbers.
    acceptDigitKeysOnly(edtKc);
    groupForm->addRow(QStringLiteral("单品名称："), edtPlumc);
    groupForm->addRow(QStringLiteral("库存数量："), edtKc);
    addRow(group);
    finishLayout();

    edtPlumc->setText(DataModule1->EditStockGoodsName);
    try {
        // The field stays empty when Stock::quantity returns no value.
        if (const auto kc = Stock::quantity(DataModule1->EditStockGoodsNo.toInt()))
            edtKc->setText(quantityText(*kc));
    } catch (const DbError& e) {
        Dialogs::error(this, e.text());
    }
}

void TfrmKcedit::bbtnOkClick()
{
    const QString text = edtKc->text().trimmed();
    const auto quantity = Money::parse(text);
    // Empty text and text that Money::parse rejects are both refused with the same message.
    if (text.isEmpty() || !quantity)
        return void(refuse(this, QStringLiteral("请输入库存数量!"), edtKc));
    // Answering no leaves the dialog open and writes nothing.
    if (!Dialogs::askYesNo(this, QStringLiteral("确认要做修改库存操作吗?")))
        return;
    try {
        Stock::setQuantity(DataModule1->EditStockGoodsNo.toInt(), *quantity);
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::error(this, QStringLiteral("修改库存失败!错误原因:\r\n") + e.text());
        return;
    }
    markSaved();
    Dialogs::info(this, QStringLiteral("修改库存成功!"));
    accept();
}
