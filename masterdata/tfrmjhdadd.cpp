/*
 * Dialog for entering one purchase order. It fills the supplier and goods combos with their ids as
 * item data and leaves both unselected, so the user must choose. OK checks the inputs in form
 * order, builds a PurchaseOrder and hands it to Stock::addPurchase.
 */
#include "masterdata/tfrmjhdadd.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "masterdata/customers.h"
#include "masterdata/goods.h"
#include "masterdata/stock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

using namespace Masterdata;

TfrmJhdAdd::TfrmJhdAdd(QWidget* parent) : EditWindow(QStringLiteral("TfrmJhdAdd"), parent)
{
    setWindowTitle(QStringLiteral("进货单录入"));
    cbGys = addCombo(QStringLiteral("cbGys"), QStringLiteral("供应商："));
    cbPlu = addCombo(QStringLiteral("cbPlu"), QStringLiteral("单品名称："));
    edtJhprice = addEdit(QStringLiteral("edtJhprice"), QStringLiteral("进货价格："));
    // Price and quantity allow up to four decimals.
    acceptDecimal(edtJhprice, 4);
    edtJhsl = addEdit(QStringLiteral("edtJhsl"), QStringLiteral("进货数量："));
    acceptDecimal(edtJhsl, 4);
    edtJsr = addEdit(QStringLiteral("edtJsr"), QStringLiteral("经手人："), 50);
    // The order date starts at today's date.
    dtpJhrq = new QDateEdit(QDate::currentDate(), this);
    dtpJhrq->setObjectName(QStringLiteral("dtpJhrq"));
    dtpJhrq->setCalendarPopup(true);
    dtpJhrq->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    addRow(QStringLiteral("进货日期："), dtpJhrq);
    edtBz = addEdit(QStringLiteral("edtBz"), QStringLiteral("备注："), 50);
    finishLayout();
    try {
        for (const Customer& c : Customers::suppliers())
            cbGys->addItem(c.khmc, c.id);
        for (const Goods& g : GoodsStore::all())
            cbPlu->addItem(g.plumc, g.pluid);
    } catch (const DbError& e) {
        Dialogs::error(this, e.text());
    }
    cbGys->setCurrentIndex(-1);
    cbPlu->setCurrentIndex(-1);
}

void TfrmJhdAdd::bbtnOkClick()
{
    if (cbGys->currentIndex() < 0)
        return void(refuse(this, QStringLiteral("请选择供应商!"), cbGys));
    if (cbPlu->currentIndex() < 0)
        return void(refuse(this, QStringLiteral("请选择进货单品!"), cbPlu));
    // The emptiness checks come first; text that then fails to parse or is zero or negative is
    // refused with the same message. Example: "0" passes the first check but fails on <= Money().
    if (edtJhprice->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写进货价格!"), edtJhprice));
    if (edtJhsl->text().trimmed().isEmpty())
        return void(refuse(this, QStringLiteral("请填写进货数量!"), edtJhsl));
    const auto price = decimalValue(edtJhprice);
    if (!price || *price <= Money())
        return void(refuse(this, QStringLiteral("请填写进货价格!"), edtJhprice));
    const auto quantity = decimalValue(edtJhsl);
    if (!quantity || *quantity <= Money())
        return void(refuse(this, QStringLiteral("请填写进货数量!"), edtJhsl));
    PurchaseOrder order;
    order.gysbh = cbGys->currentData().toInt();
    order.pluid = cbPlu->currentData().toInt();
    order.jhprice = *price;
    order.jhsl = *quantity;
    order.jsr = edtJsr->text();
    order.jhrq = dtpJhrq->date();
    order.bz = edtBz->text();
    try {
        // Any DbError is logged and shown, and the dialog stays open with its inputs unchanged.
        Stock::addPurchase(order);
    } catch (const DbError& e) {
        Log::error(e.text());
        Dialogs::info(this, QStringLiteral("进货单保存失败!错误原因\r\n") + e.text());
        return;
    }
    markSaved();
    Dialogs::info(this, QStringLiteral("进货单保存成功!"));
    accept();
}
