// Purchase orders, their void, the order query, the stock count and the stock API of the issue road.
#include "tests/masterdata/fixture.h"

#include "masterdata/customers.h"
#include "masterdata/goods.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/stock.h"
#include "masterdata/tfrmjhd.h"
#include "masterdata/tfrmjhdadd.h"
#include "masterdata/tfrmjhdcx.h"
#include "masterdata/tfrmkcedit.h"
#include "masterdata/tfrmkcpd.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace Masterdata;

namespace {

// Each test starts with two goods 钢笔 and 铅笔, both with stock 0, and three customers; only the
// first two customers are suppliers.
class Stock_ : public MasterdataFixture {
protected:
    void SetUp() override
    {
        MasterdataFixture::SetUp();
        Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(1,'文具',1)"));
        addGoods(1, QStringLiteral("钢笔"), QStringLiteral("0"));
        addGoods(2, QStringLiteral("铅笔"), QStringLiteral("0"));
        addSupplier(1, QStringLiteral("甲供应商"), true);
        addSupplier(2, QStringLiteral("乙供应商"), true);
        addSupplier(3, QStringLiteral("客户丙"), false);
    }
    // kc is passed as a QVariant, so an empty QVariant stores a null stock (VoidCases uses this).
    // Every row gets code 'X', price 2 and category 1.
    void addGoods(int pluid, const QString& name, const QVariant& kc)
    {
        Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,price,kc,blh) values(:p,:n,'X','2',:kc,1)"),
                 {{QStringLiteral("p"), pluid}, {QStringLiteral("n"), name}, {QStringLiteral("kc"), kc}});
    }
    // The supplier argument sets gysbz. Customers without it are left out of the supplier combos.
    void addSupplier(int id, const QString& name, bool supplier)
    {
        Customer c;
        c.id = id;
        c.nsrdjh = dm_->TaxpayerId;
        c.khmc = name;
        c.gysbz = supplier;
        Customers::insert(c);
    }
    // Adds an order at a unit price of 1 yuan and returns the order number that addPurchase filled
    // in.
    int order(int gysbh, int pluid, const QString& quantity, const QDate& date = QDate::currentDate())
    {
        PurchaseOrder o;
        o.gysbh = gysbh;
        o.pluid = pluid;
        o.jhprice = Money::fromYuan(1);
        o.jhsl = *Money::parse(quantity);
        o.jhrq = date;
        Stock::addPurchase(o);
        return o.jhdxh;
    }
    // Shows the stock as quantityText prints it, or "null" when Stock::quantity has no value.
    static QString stock(int pluid)
    {
        const auto kc = Stock::quantity(pluid);
        return kc ? quantityText(*kc) : QStringLiteral("null");
    }
};

TEST_F(Stock_, PurchaseOfFiveRaisesTheStockAndItsVoidLowersItAgain)
{
    {
        TfrmJhdAdd w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("进货单录入"));
        EXPECT_EQ(w.dtpJhrq->date(), QDate::currentDate());
        ASSERT_EQ(w.cbGys->count(), 2); // suppliers only
        // Index 1 is 乙供应商 (id 2); the check on gysbh below confirms it.
        w.cbGys->setCurrentIndex(1);
        // Index 0 is 钢笔 (pluid 1).
        w.cbPlu->setCurrentIndex(0);
        w.edtJhprice->setText(QStringLiteral("1.20"));
        w.edtJhsl->setText(QStringLiteral("5"));
        w.edtJsr->setText(QStringLiteral("张三"));
        w.dtpJhrq->setDate(QDate(2026, 3, 1));
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("进货单保存成功!")});
    }
    EXPECT_EQ(stock(1), QStringLiteral("5"));
    EXPECT_EQ(Db::scalar(QStringLiteral("select gysbh from qy_jhd")).toInt(), 2);

    TfrmJhd list;
    EXPECT_EQ(list.windowTitle(), kAppTitle + QStringLiteral("---进货单录入"));
    EXPECT_EQ(list.tlbbDelete->text(), QStringLiteral("进货单作废(&F)"));
    ASSERT_EQ(list.rowCount(), 1);
    const auto* model = list.grid->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("乙供应商"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("钢笔"));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("1.20"));
    EXPECT_EQ(model->index(0, 5).data().toString(), QStringLiteral("2026-03-01"));
    // The save message is cleared, so only the confirmation question remains to be checked.
    dialogs().clear();
    list.selectRow(0);
    // Yes is queued as the answer to the confirmation that deleteClick asks.
    answer({DialogButton::Yes});
    list.deleteClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("确认要删除当前选中的进货单吗?")});
    EXPECT_EQ(dialogs().shown[0].icon, DialogIcon::Question);
    EXPECT_EQ(stock(1), QStringLiteral("0"));
    EXPECT_EQ(list.rowCount(), 0);
}

// Selling 2 of the 5 bought leaves 3, which is below the order's 5, so the void is refused and
// both the stock and the row stay.
TEST_F(Stock_, VoidAfterTheStockWasSoldBelowTheOrderIsRefused)
{
    order(1, 1, QStringLiteral("5"));
    // lowerByName returns 1 here for the one goods row it changed.
    EXPECT_EQ(Stock::lowerByName(QStringLiteral("钢笔"), Money::fromYuan(2)), 1);
    EXPECT_EQ(stock(1), QStringLiteral("3"));
    TfrmJhd list;
    list.selectRow(0);
    answer({DialogButton::Yes});
    list.deleteClick();
    EXPECT_EQ(texts().last(), QStringLiteral("该张进货单不允许删除!"));
    EXPECT_EQ(stock(1), QStringLiteral("3"));
    EXPECT_EQ(list.rowCount(), 1);

    // Answering No to the confirmation leaves the order in place.
    answer({DialogButton::No});
    list.deleteClick();
    EXPECT_EQ(list.rowCount(), 1);
}

TEST_F(Stock_, VoidCases)
{
    // Without stock recorded nothing changes; a second void of the same order changes nothing.
    addGoods(3, QStringLiteral("橡皮"), QVariant());
    const int nullStock = order(1, 3, QStringLiteral("2")); // a purchase starts a null stock from 0
    EXPECT_EQ(stock(3), QStringLiteral("2"));
    // The stock is forced back to null after the purchase. The void then reports NothingChanged
    // and keeps the order row.
    Db::exec(QStringLiteral("update qy_blmx set kc=null where pluid=3"));
    EXPECT_EQ(Stock::voidPurchase(nullStock), Stock::VoidResult::NothingChanged);
    EXPECT_EQ(count(QStringLiteral("select count(*) from qy_jhd where jhdxh=:id"), {{QStringLiteral("id"), nullStock}}), 1);

    const int first = order(1, 1, QStringLiteral("4"));
    order(1, 1, QStringLiteral("4"));
    EXPECT_EQ(Stock::voidPurchase(first), Stock::VoidResult::Voided);
    // The first order is already voided, so the second attempt changes nothing. Stock: 4 + 4 - 4 =
    // 4.
    EXPECT_EQ(Stock::voidPurchase(first), Stock::VoidResult::NothingChanged);
    EXPECT_EQ(stock(1), QStringLiteral("4"));

    // Equal at four decimals is enough.
    const int exact = order(1, 2, QStringLiteral("0.3"));
    EXPECT_EQ(Stock::voidPurchase(exact), Stock::VoidResult::Voided);
    EXPECT_EQ(stock(2), QStringLiteral("0"));
}

TEST_F(Stock_, QuantitiesStayExactDecimals)
{
    // Thirty purchases of 0.1 sum to exactly 3, with no binary rounding drift.
    for (int i = 0; i < 30; ++i)
        order(1, 2, QStringLiteral("0.1"));
    EXPECT_EQ(Stock::quantity(2), Money::fromYuan(3));
    // 3 - 2.9 = 0.1 exactly.
    Stock::lowerByName(QStringLiteral("铅笔"), *Money::parse(QStringLiteral("2.9")));
    EXPECT_EQ(Stock::quantity(2), *Money::parse(QStringLiteral("0.1")));
    EXPECT_EQ(Stock::quantityByName(QStringLiteral("铅笔")), *Money::parse(QStringLiteral("0.1")));
    // A name that matches no goods gives an empty result rather than zero.
    EXPECT_FALSE(Stock::quantityByName(QStringLiteral("没有")));
    // A refund raises the stock again.
    Stock::lowerByName(QStringLiteral("铅笔"), -*Money::parse(QStringLiteral("1.25")));
    EXPECT_EQ(stock(2), QStringLiteral("1.35"));
}

TEST_F(Stock_, EntryRefusesInOrder)
{
    struct Case {
        int gys, plu;
        QString price, quantity, message, focus;
    };
    // Index -1 leaves a combo without a selection. A price of "0" or "0.00" counts as unfilled,
    // and so does a quantity of "0" or ".". Each case should show exactly one message and put
    // focus on the named widget.
    const QList<Case> cases{
        {-1, 0, "1", "1", "请选择供应商!", "cbGys"},
        {0, -1, "1", "1", "请选择进货单品!", "cbPlu"},
        {0, 0, "", "1", "请填写进货价格!", "edtJhprice"},
        {0, 0, "1", "", "请填写进货数量!", "edtJhsl"},
        {0, 0, "0", "1", "请填写进货价格!", "edtJhprice"},
        {0, 0, "0.00", "1", "请填写进货价格!", "edtJhprice"},
        {0, 0, "1", "0", "请填写进货数量!", "edtJhsl"},
        {0, 0, "1", ".", "请填写进货数量!", "edtJhsl"},
    };
    for (const Case& c : cases) {
        dialogs().clear();
        // A fresh window and an empty dialog list for each case keep the cases independent.
        TfrmJhdAdd w;
        w.cbGys->setCurrentIndex(c.gys);
        w.cbPlu->setCurrentIndex(c.plu);
        w.edtJhprice->setText(c.price);
        w.edtJhsl->setText(c.quantity);
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{c.message}) << c.price.toStdString() << "/" << c.quantity.toStdString();
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), c.focus);
    }
    // None of the refused entries saved an order or changed the stock.
    EXPECT_EQ(count(QStringLiteral("select count(*) from qy_jhd")), 0);
    EXPECT_EQ(stock(1), QStringLiteral("0"));
}

TEST_F(Stock_, FailedStockUpdateRollsTheOrderBack)
{
    // The trigger aborts every update of qy_blmx, so the stock update made after the order insert
    // fails.
    Db::exec(QStringLiteral("create trigger no_stock before update on qy_blmx "
                            "begin select raise(abort, 'stock is locked'); end"));
    TfrmJhdAdd w;
    // The window is shown so that the test can check it stays open after the failure.
    w.show();
    w.cbGys->setCurrentIndex(0);
    w.cbPlu->setCurrentIndex(0);
    w.edtJhprice->setText(QStringLiteral("1"));
    w.edtJhsl->setText(QStringLiteral("5"));
    w.bbtnOkClick();
    ASSERT_EQ(dialogs().shown.size(), 1);
    EXPECT_TRUE(dialogs().lastText().startsWith(QStringLiteral("进货单保存失败!错误原因\r\n")));
    EXPECT_TRUE(dialogs().lastText().contains(QStringLiteral("stock is locked")));
    EXPECT_TRUE(w.isVisible());
    // The order insert was rolled back together with the failed stock update.
    EXPECT_EQ(count(QStringLiteral("select count(*) from qy_jhd")), 0);
}

TEST_F(Stock_, QueryRunsOneOfFourQueriesWithBothDatesIncluded)
{
    // Four orders over three dates: supplier/goods pairs 1/1 on d1, 2/1 and 1/2 on d2, and 2/2 on
    // d3.
    const QDate d1(2026, 3, 1), d2(2026, 3, 5), d3(2026, 3, 9);
    order(1, 1, "1", d1);
    order(2, 1, "2", d2);
    order(1, 2, "3", d2);
    order(2, 2, "4", d3);
    TfrmJhdcx w;
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---进货单查询"));
    EXPECT_EQ(w.dtpQsrq->date(), QDate::currentDate());
    EXPECT_EQ(w.cbGys->itemText(0), QStringLiteral("所有供应商"));
    EXPECT_EQ(w.cbGys->itemText(1), QStringLiteral("1 甲供应商"));
    // The "all" entry plus the two suppliers; the customer 丙 is not listed.
    EXPECT_EQ(w.cbGys->count(), 3);
    EXPECT_EQ(w.cbPlu->itemText(2), QStringLiteral("2 铅笔"));

    struct Case {
        int gys, plu;
        QDate from, to;
        QStringList quantities;
    };
    // Index 0 of either combo means all; the other indexes follow the item order "id name". Column
    // 4 shows the quantity with two decimals. The d2..d2 case shows that both end dates are
    // included.
    const QList<Case> cases{
        {0, 0, d1, d3, {"1.00", "2.00", "3.00", "4.00"}},
        {0, 0, d2, d2, {"2.00", "3.00"}},
        {1, 0, d1, d3, {"1.00", "3.00"}},
        {0, 1, d1, d3, {"1.00", "2.00"}}, // every supplier's orders of that goods
        {2, 2, d1, d3, {"4.00"}},
        {2, 2, d1, d2, {}},
    };
    for (const Case& c : cases) {
        w.cbGys->setCurrentIndex(c.gys);
        w.cbPlu->setCurrentIndex(c.plu);
        w.dtpQsrq->setDate(c.from);
        w.dtpZzrq->setDate(c.to);
        w.bbtnOkClick();
        QStringList quantities;
        for (int r = 0; r < w.rowCount(); ++r)
            quantities << w.dbgJhd->model()->index(r, 4).data().toString();
        EXPECT_EQ(quantities, c.quantities) << c.gys << "/" << c.plu;
    }
    EXPECT_EQ(w.dbgJhd->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("单据编号"));
}

TEST_F(Stock_, StockCorrectionTakesWholeNumbersTypedAndAsksFirst)
{
    // Stock 2.5 checks that the edit window shows decimals even though it accepts only whole
    // numbers.
    Db::exec(QStringLiteral("update qy_blmx set kc='2.5' where pluid=1"));
    TfrmKcpd count_;
    EXPECT_EQ(count_.windowTitle(), kAppTitle + QStringLiteral("---库存盘点"));
    EXPECT_EQ(count_.tlbbEdit->text(), QStringLiteral("修改库存"));
    count_.browser->selectRow(0);
    // The callback runs when tlbbEditClick opens TfrmKcedit modally, below.
    onModal<TfrmKcedit>([this](TfrmKcedit* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("修改库存"));
        EXPECT_EQ(w->edtPlumc->text(), QStringLiteral("钢笔"));
        EXPECT_TRUE(w->edtPlumc->isReadOnly());
        EXPECT_EQ(w->edtKc->text(), QStringLiteral("2.5")); // shown with its decimals
        w->edtKc->clear();
        w->bbtnOkClick();
        EXPECT_EQ(texts().last(), QStringLiteral("请输入库存数量!"));
        // Only the digits of the typed text are kept, so the field shows "123".
        QTest::keyClicks(w->edtKc, QStringLiteral("1a.2-3"));
        EXPECT_EQ(w->edtKc->text(), QStringLiteral("123"));
        QTest::keyClick(w->edtKc, Qt::Key_Backspace);
        EXPECT_EQ(w->edtKc->text(), QStringLiteral("12"));
        // Declining the confirmation leaves the stock at 2.5.
        answer({DialogButton::No});
        w->bbtnOkClick();
        EXPECT_EQ(stock(1), QStringLiteral("2.5"));
        answer({DialogButton::Yes});
        w->bbtnOkClick();
        EXPECT_EQ(texts().last(), QStringLiteral("修改库存成功!"));
    });
    count_.tlbbEditClick();
    EXPECT_EQ(stock(1), QStringLiteral("12"));
    // The count window's grid shows the new stock after the edit window closes.
    EXPECT_EQ(count_.browser->dbgDp->model()->index(0, 5).data().toString(), QStringLiteral("12"));
}

TEST_F(Stock_, StockCorrectionFailureShowsTheErrorIcon)
{
    Db::exec(QStringLiteral("create trigger no_stock before update on qy_blmx "
                            "begin select raise(abort, 'stock is locked'); end"));
    // The goods number and name are set directly because the edit window is opened here without
    // the count window.
    dm_->EditStockGoodsNo = QStringLiteral("1");
    dm_->EditStockGoodsName = QStringLiteral("钢笔");
    TfrmKcedit w;
    w.show();
    w.edtKc->setText(QStringLiteral("7"));
    answer({DialogButton::Yes});
    w.bbtnOkClick();
    // Two boxes appear: the confirmation first, then the error.
    ASSERT_EQ(dialogs().shown.size(), 2);
    EXPECT_EQ(dialogs().shown[1].icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs().shown[1].text.startsWith(QStringLiteral("修改库存失败!错误原因:\r\n")));
    EXPECT_TRUE(w.isVisible());
    // The trigger aborted the update, so the stock stays 0.
    EXPECT_EQ(stock(1), QStringLiteral("0"));
}

TEST_F(Stock_, StockCountWithoutRowRefuses)
{
    // With every goods row deleted, no row can be selected.
    Db::exec(QStringLiteral("delete from qy_blmx"));
    TfrmKcpd w;
    w.tlbbEditClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("当前没有可修改的记录选中!")});
}

} // namespace
