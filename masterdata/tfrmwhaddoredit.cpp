/*
 * Edits one goods record. The constructor builds the fields and fills the category combo from
 * Categories::all. For a new record it sets row_.kc to Money() and row_.pluid from
 * GoodsStore::nextPluid; for an edit it loads the goods numbered EditGoodsNo and disables the
 * number and stock boxes. bbtnOkClick checks the required fields. For a new record it also refuses
 * a number already in use and a stock below Money(). It then copies the boxes into a copy of row_
 * and inserts or updates that copy in a transaction.
 */
#include "masterdata/tfrmwhaddoredit.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "masterdata/goodsbrowser.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace Masterdata;

TfrmWhAddOrEdit::TfrmWhAddOrEdit(QWidget* parent) : EditWindow(QStringLiteral("TfrmWhAddOrEdit"), parent)
{
    adding_ = DataModule1->FormMode != 1;
    setWindowTitle(adding_ ? QStringLiteral("新增单品") : QStringLiteral("修改单品信息"));
    edtPluid = addEdit(QStringLiteral("edtPluid"), QStringLiteral("单品编号："));
    acceptDigitsOnly(edtPluid, 5);
    edtPlumc = addEdit(QStringLiteral("edtPlumc"), QStringLiteral("单品名称："), 50);
    edtPyjm = addEdit(QStringLiteral("edtPyjm"), QStringLiteral("拼音简码："), 50);
    edtPrice = addEdit(QStringLiteral("edtPrice"), QStringLiteral("销售价："));
    edtPrice1 = addEdit(QStringLiteral("edtPrice1"), QStringLiteral("会员价："));
    edtJprice = addEdit(QStringLiteral("edtJprice"), QStringLiteral("进  价："));
    for (QLineEdit* e : {edtPrice, edtPrice1, edtJprice})
        acceptDecimal(e, 4);
    edtKc = addEdit(QStringLiteral("edtKc"), QStringLiteral("库存数量："));
    acceptDecimal(edtKc, 4, true);
    auto* note = new QLabel(QStringLiteral("注：库存数量由进货单录入，也可手工输入。"), this);
    note->setObjectName(QStringLiteral("lblKcNote"));
    addRow(note);
    edtTm = addEdit(QStringLiteral("edtTm"), QStringLiteral("条  码："), 50);
    cbBlh = addCombo(QStringLiteral("cbBlh"), QStringLiteral("部  类："));
    edtBz = addEdit(QStringLiteral("edtBz"), QStringLiteral("备  注："), 50);
    finishLayout();

    QList<Category> categories;
    try {
        categories = Categories::all();
        if (adding_) {
            row_.kc = Money();
            row_.pluid = GoodsStore::nextPluid();
        } else if (auto g = GoodsStore::find(DataModule1->EditGoodsNo.toInt())) {
            row_ = *g;
        }
    } catch (const DbError& e) {
        Dialogs::error(this, e.text());
    }
    for (const Category& c : categories)
        cbBlh->addItem(c.blmc, c.blh);
    cbBlh->setCurrentIndex(row_.blh.isNull() ? -1 : cbBlh->findData(row_.blh.toInt()));
    // A pluid of 0 or below, as when neither branch filled row_, leaves the number box empty.
    if (row_.pluid > 0)
        showNumber(edtPluid, row_.pluid, 5);
    edtPlumc->setText(row_.plumc);
    edtPyjm->setText(row_.pyjm);
    edtPrice->setText(row_.price.toString2());
    edtPrice1->setText(row_.price1.toString2());
    edtJprice->setText(row_.jprice.toString2());
    // kc is optional, and goods without a stock value show an empty box.
    edtKc->setText(row_.kc ? quantityText(*row_.kc) : QString());
    edtTm->setText(row_.tm);
    edtBz->setText(row_.bz);
    if (!adding_) {
        edtPluid->setEnabled(false);
        edtKc->setEnabled(false);
    }
}

void TfrmWhAddOrEdit::bbtnOkClick()
{
    if (edtPluid->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写单品编号!"), edtPluid));
    if (edtPlumc->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写单品名称!"), edtPlumc));
    if (cbBlh->currentIndex() < 0)
        return void(refuse(this, QStringLiteral("请选择部类!"), cbBlh));
    Goods g = row_; // an edit saves the goods it loaded
    if (adding_) {
        g.pluid = edtPluid->text().trimmed().toInt();
        try {
            // The duplicate check runs only when adding. An edit keeps the loaded pluid, since its
            // box is disabled.
            if (GoodsStore::find(g.pluid))
                return void(refuse(this, QStringLiteral("单品编号重复!"), edtPluid));
        } catch (const DbError& e) {
            Dialogs::info(this, QStringLiteral("单品信息保存失败!错误原因\r\n") + e.text());
            return;
        }
        const auto kc = decimalValue(edtKc);
        // An empty stock box gives no value and is saved as Money(); only a value below Money() is
        // refused.
        if (kc && *kc < Money())
            return void(refuse(this, QStringLiteral("库存数只能大于零!"), edtKc));
        g.kc = kc.value_or(Money());
    }
    g.plumc = edtPlumc->text();
    // A blank pinyin box falls back to the name; for example, name 苹果 with an empty box saves pyjm
    // 苹果.
    g.pyjm = edtPyjm->text().trimmed().isEmpty() ? g.plumc : edtPyjm->text();
    // A box for which decimalValue gives no value is saved as Money().
    g.price = decimalValue(edtPrice).value_or(Money());
    g.price1 = decimalValue(edtPrice1).value_or(Money());
    g.jprice = decimalValue(edtJprice).value_or(Money());
    g.tm = edtTm->text();
    g.blh = cbBlh->currentData();
    g.bz = edtBz->text();
    const bool ok = saveInTransaction(
        [&] {
            if (adding_)
                GoodsStore::insert(g);
            else
                GoodsStore::update(g);
        },
        QStringLiteral("单品信息保存失败!错误原因\r\n"));
    if (!ok)
        return;
    // row_ is updated only after the transaction succeeds, so a failed save leaves the loaded
    // values intact.
    row_ = g;
    markSaved();
    Dialogs::info(this, QStringLiteral("单品信息保存成功!"));
    accept();
}
