// Goods categories and goods: list windows, the category tree, the pinyin search, add/edit.
#include "tests/masterdata/fixture.h"

#include "masterdata/goods.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/stock.h"
#include "masterdata/tfrmblwh.h"
#include "masterdata/tfrmblwhaddoredit.h"
#include "masterdata/tfrmdpwh.h"
#include "masterdata/tfrmwhaddoredit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>

using namespace Masterdata;

namespace {

// Builds on the master-data fixture and seeds categories (qy_blwh) and goods (qy_blmx) straight
// through SQL, so each test starts from known rows without going through the windows it tests.
class Goods_ : public MasterdataFixture {
protected:
    // The price is always stored as the text '1.5', which the category list later shows as "1.50".
    // sm picks a tax item by its index from the fixture, so the default of 1 is 商业 at sl 300, and
    // 2 is 服务业 at sl 500.
    void addCategory(int blh, const QString& name, int sm = 1)
    {
        Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,price,sm) values(:b,:n,'1.5',:sm)"),
                 {{QStringLiteral("b"), blh}, {QStringLiteral("n"), name}, {QStringLiteral("sm"), sm}});
    }
    // The prices are fixed ('2', '1.8', '1'). code goes into pyjm, the column the pinyin search
    // looks in, and kc is stored as text, so a stock such as "12.5" keeps its fraction.
    void addGoods(int pluid, const QString& name, const QString& code, int blh, const QString& kc = QStringLiteral("0"))
    {
        Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,price,price1,jprice,kc,blh) "
                                "values(:p,:n,:c,'2','1.8','1',:kc,:b)"),
                 {{QStringLiteral("p"), pluid}, {QStringLiteral("n"), name}, {QStringLiteral("c"), code},
                  {QStringLiteral("kc"), kc}, {QStringLiteral("b"), blh}});
    }
    // Reads column 1 of the browser's grid for every row the browser reports, in model order, so
    // tests compare what the list shows rather than what the table holds.
    static QStringList goodsNames(GoodsBrowser* b)
    {
        QStringList names;
        for (int r = 0; r < b->rowCount(); ++r)
            names << b->dbgDp->model()->index(r, 1).data().toString();
        return names;
    }
};

// Each case fills the fields just far enough to pass the checks before it. One click must then
// show exactly one message and put focus on the field at fault, which pins the order: number
// empty, number taken, name empty, no tax item.
TEST_F(Goods_, CategoryAddRefusesInOrderThenSaves)
{
    // Category 3 exists so that the second case hits the duplicate-number check.
    addCategory(3, QStringLiteral("文具"));
    struct Case {
        QString blh, name;
        int sm;
        QString message, focus;
    };
    const QList<Case> cases{
        {QString(), QStringLiteral("饮料"), 0, QStringLiteral("请填写部类编号!"), QStringLiteral("edtBlh")},
        {QStringLiteral("3"), QStringLiteral("饮料"), 0, QStringLiteral("部类编号重复!"), QStringLiteral("edtBlh")},
        {QStringLiteral("4"), QString(), 0, QStringLiteral("请填写部类名称!"), QStringLiteral("edtBlmc")},
        {QStringLiteral("4"), QStringLiteral("饮料"), -1, QStringLiteral("请选择税目!"), QStringLiteral("cbSm")},
    };
    // FormMode 0 opens the editor in add mode; the title check below confirms it.
    dm_->FormMode = 0;
    for (const Case& c : cases) {
        // Clearing first leaves texts() holding only the messages from this case's click.
        dialogs().clear();
        // A fresh window per case keeps field values and focus from one case out of the next.
        TfrmBlwhAddOrEdit w;
        w.edtBlh->setText(c.blh);
        w.edtBlmc->setText(c.name);
        w.cbSm->setCurrentIndex(c.sm);
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{c.message});
        // focusWidget() can be null, so an empty name stands for "nothing focused" and makes the
        // comparison fail instead of crashing.
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), c.focus);
    }
    TfrmBlwhAddOrEdit w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("新增部类"));
    w.edtBlh->setText(QStringLiteral("4"));
    w.edtBlmc->setText(QStringLiteral("饮料"));
    w.edtPrice->setText(QStringLiteral("2.5"));
    w.cbSm->setCurrentIndex(0);
    // The rate shown follows the chosen tax item: index 0 is 商业, and its sl of 300 is shown as
    // "3.00%".
    EXPECT_EQ(w.edtSl->text(), QStringLiteral("3.00%"));
    dialogs().clear();
    w.bbtnOkClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("部类信息保存成功!")});
    const auto c = Categories::find(4);
    ASSERT_TRUE(c);
    // "2.5" yuan is stored as 250 fen.
    EXPECT_EQ(c->price, Money::fromFen(250));
    // Combo index 0 is stored as sm 1, the index of the first tax item, not the combo position.
    EXPECT_EQ(c->sm.toInt(), 1);
}

// FormMode 1 together with EditCategoryNo makes the editor load category 3 for editing.
TEST_F(Goods_, CategoryEditKeepsTheNumberAndListShowsTaxItemName)
{
    addCategory(3, QStringLiteral("文具"), 2);
    dm_->FormMode = 1;
    dm_->EditCategoryNo = 3;
    {
        TfrmBlwhAddOrEdit w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("修改部类"));
        // The number field is disabled, so an edit cannot move the row to another key.
        EXPECT_FALSE(w.edtBlh->isEnabled());
        // sm 2 selects the second tax item, and its sl of 500 shows as "5.00%".
        EXPECT_EQ(w.cbSm->currentText(), QStringLiteral("服务业"));
        EXPECT_EQ(w.edtSl->text(), QStringLiteral("5.00%"));
        w.edtBlmc->setText(QStringLiteral("办公用品"));
        w.bbtnOkClick();
    }
    // The list shows the tax item's name in column 3 rather than the stored sm number, and shows
    // the price with two decimals.
    TfrmBlwh list;
    EXPECT_EQ(list.windowTitle(), kAppTitle + QStringLiteral("---部类维护"));
    EXPECT_EQ(list.lblCount->text(), QStringLiteral("共  1 条记录"));
    EXPECT_EQ(list.grid->model()->index(0, 1).data().toString(), QStringLiteral("办公用品"));
    EXPECT_EQ(list.grid->model()->index(0, 2).data().toString(), QStringLiteral("1.50"));
    EXPECT_EQ(list.grid->model()->index(0, 3).data().toString(), QStringLiteral("服务业"));
}

// Category 1 holds a goods row and category 2 is empty, so only the second delete may go through.
TEST_F(Goods_, CategoryWithGoodsCannotBeDeleted)
{
    addCategory(1, QStringLiteral("文具"));
    addCategory(2, QStringLiteral("空类"));
    addGoods(1, QStringLiteral("钢笔"), QStringLiteral("GB"), 1);
    TfrmBlwh w;
    w.selectRow(0);
    // Answers are queued in order for the dialogs that the two deletes raise.
    answer({DialogButton::Yes, DialogButton::Yes});
    // Even after a Yes, the delete is refused because goods point at category 1.
    w.deleteClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确认要删除当前选中的部类信息吗?"),
                                   QStringLiteral("该部类下已有单品名称,不允许删除!")}));
    EXPECT_TRUE(Categories::find(1));
    // Category 2 has no goods, so the delete runs and the list refreshes down to one row.
    w.selectRow(1);
    w.deleteClick();
    EXPECT_FALSE(Categories::find(2));
    EXPECT_EQ(w.rowCount(), 1);
}

TEST_F(Goods_, TreeCarriesTheNumberAndTheSearchIsCaseSensitiveUpperCase)
{
    // The dash in the name gives the tree label two dashes, which the category lookup below has to
    // get past.
    addCategory(5, QStringLiteral("饮料-冷饮"));
    addCategory(12, QStringLiteral("文具"));
    addGoods(1, QStringLiteral("可乐"), QStringLiteral("KL"), 5);
    addGoods(2, QStringLiteral("雪碧"), QStringLiteral("xb"), 5); // stored in lower case
    addGoods(3, QStringLiteral("钢笔"), QStringLiteral("GB"), 12);
    TfrmDpwh w;
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---单品维护"));
    QTreeWidget* tree = w.browser->tvBl;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("可用部类"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("饮料-冷饮-5"));
    // The tree opens expanded with the first category current, so its goods load without a click.
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(tree->currentItem(), root->child(0));
    EXPECT_EQ(w.browser->currentCategory(), 5); // not the text after the first "-"
    EXPECT_EQ(goodsNames(w.browser), (QStringList{QStringLiteral("可乐"), QStringLiteral("雪碧")}));

    // A lower-case "k" finds "KL", so the typed text is upper-cased before it is compared
    // case-sensitively with pyjm.
    w.browser->edtPyjm->setText(QStringLiteral("k"));
    w.browser->bbtnFindClick();
    EXPECT_EQ(goodsNames(w.browser), QStringList{QStringLiteral("可乐")});
    w.browser->edtPyjm->setText(QStringLiteral("xb"));
    w.browser->bbtnFindClick();
    EXPECT_EQ(goodsNames(w.browser), QStringList()); // "XB" does not match "xb"
    w.browser->edtPyjm->clear();
    w.browser->bbtnFindClick();
    // An empty search only shows a prompt.
    EXPECT_EQ(texts(), QStringList{QStringLiteral("请输入拼音简码!")});

    // Changing the current category reloads the grid with that category's goods.
    tree->setCurrentItem(root->child(1));
    EXPECT_EQ(goodsNames(w.browser), QStringList{QStringLiteral("钢笔")});
    tree->setCurrentItem(root);
    EXPECT_EQ(w.browser->currentCategory(), 0);
    EXPECT_EQ(goodsNames(w.browser), QStringList{QStringLiteral("钢笔")}); // left as it is
    // With the root current (category 0), "gb" finds nothing even though 钢笔 has code GB, so the
    // search stays inside the current category.
    w.browser->edtPyjm->setText(QStringLiteral("gb"));
    w.browser->bbtnFindClick();
    EXPECT_EQ(goodsNames(w.browser), QStringList());
}

TEST_F(Goods_, GoodsAddNumbersNextAndTakesTheNameAsMissingCode)
{
    addCategory(1, QStringLiteral("文具"));
    // Goods 7 exists, so the editor proposes 8, one past it.
    addGoods(7, QStringLiteral("钢笔"), QStringLiteral("GB"), 1);
    dm_->FormMode = 0;
    {
        TfrmWhAddOrEdit w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("新增单品"));
        EXPECT_EQ(w.edtPluid->text(), QStringLiteral("8"));
        EXPECT_EQ(w.edtKc->text(), QStringLiteral("0"));
        // No pinyin code is typed, so the name stands in for it on save.
        w.edtPlumc->setText(QStringLiteral("ABC记号笔"));
        w.edtPrice->setText(QStringLiteral("3.5"));
        w.edtKc->setText(QStringLiteral("0"));
        w.cbBlh->setCurrentIndex(0);
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("单品信息保存成功!")});
    }
    const auto g = GoodsStore::find(8);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pyjm, QStringLiteral("ABC记号笔"));
    EXPECT_EQ(g->price, Money::fromFen(350));
    // A stock of "0" reads back as a zero Money.
    EXPECT_EQ(g->kc, Money());
    // The invoice entry finds goods and categories by name.
    EXPECT_EQ(GoodsStore::findByName(QStringLiteral("ABC记号笔"))->pluid, 8);
    // Name lookup is exact: a mere prefix of the name finds nothing.
    EXPECT_FALSE(GoodsStore::findByName(QStringLiteral("ABC")));
    EXPECT_EQ(Categories::findByName(QStringLiteral("文具"))->blh, 1);

    // The list opens on 文具, and "bc", upper-cased, is found inside the code "ABC记号笔".
    TfrmDpwh list;
    list.browser->edtPyjm->setText(QStringLiteral("bc"));
    list.browser->bbtnFindClick();
    EXPECT_EQ(goodsNames(list.browser), QStringList{QStringLiteral("ABC记号笔")});
}

// The cases pin the check order for goods: number empty, name blank (a single space counts as
// blank), no category, number taken, negative stock.
TEST_F(Goods_, GoodsAddRefusesInOrder)
{
    addCategory(1, QStringLiteral("文具"));
    addGoods(7, QStringLiteral("钢笔"), QStringLiteral("GB"), 1);
    struct Case {
        QString pluid, name;
        int blh;
        QString kc, message, focus;
    };
    const QList<Case> cases{
        {QString(), QStringLiteral("笔"), 0, QString(), QStringLiteral("请填写单品编号!"), QStringLiteral("edtPluid")},
        {QStringLiteral("9"), QStringLiteral(" "), 0, QString(), QStringLiteral("请填写单品名称!"), QStringLiteral("edtPlumc")},
        {QStringLiteral("9"), QStringLiteral("笔"), -1, QString(), QStringLiteral("请选择部类!"), QStringLiteral("cbBlh")},
        {QStringLiteral("7"), QStringLiteral("笔"), 0, QString(), QStringLiteral("单品编号重复!"), QStringLiteral("edtPluid")},
        {QStringLiteral("9"), QStringLiteral("笔"), 0, QStringLiteral("-1"), QStringLiteral("库存数只能大于零!"), QStringLiteral("edtKc")},
    };
    dm_->FormMode = 0;
    for (const Case& c : cases) {
        dialogs().clear();
        TfrmWhAddOrEdit w;
        w.edtPluid->setText(c.pluid);
        w.edtPlumc->setText(c.name);
        w.cbBlh->setCurrentIndex(c.blh);
        w.edtKc->setText(c.kc);
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{c.message});
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), c.focus);
    }
    // None of the refused clicks wrote a row; only the seeded goods 7 is there.
    EXPECT_EQ(count(QStringLiteral("select count(*) from qy_blmx")), 1);
}

TEST_F(Goods_, GoodsEditCannotChangeTheStock)
{
    addCategory(1, QStringLiteral("文具"));
    // The stock is seeded as 12.5 to check that an edit keeps it.
    addGoods(7, QStringLiteral("钢笔"), QStringLiteral("GB"), 1, QStringLiteral("12.5"));
    dm_->FormMode = 1;
    dm_->EditGoodsNo = QStringLiteral("7");
    TfrmWhAddOrEdit w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("修改单品信息"));
    EXPECT_FALSE(w.edtPluid->isEnabled());
    EXPECT_FALSE(w.edtKc->isEnabled());
    EXPECT_EQ(w.edtKc->text(), QStringLiteral("12.5"));
    // The text is changed in code even though the field is disabled; the save must still ignore
    // it.
    w.edtKc->setText(QStringLiteral("99"));
    w.edtPlumc->setText(QStringLiteral("钢笔A"));
    w.bbtnOkClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("单品信息保存成功!")});
    const auto g = GoodsStore::find(7);
    EXPECT_EQ(g->plumc, QStringLiteral("钢笔A"));
    // 12.5 at four decimal places is 125000 units, the seeded value, not 99.
    EXPECT_EQ(g->kc, Money::fromUnits(125000));
}

TEST_F(Goods_, GoodsWithPurchaseOrdersCannotBeDeleted)
{
    addCategory(1, QStringLiteral("文具"));
    addGoods(1, QStringLiteral("钢笔"), QStringLiteral("GB"), 1);
    addGoods(2, QStringLiteral("铅笔"), QStringLiteral("QB"), 1);
    // A purchase order that references goods 1 is what blocks its removal.
    PurchaseOrder order;
    order.gysbh = 1;
    order.pluid = 1;
    order.jhprice = Money::fromYuan(1);
    order.jhsl = Money::fromYuan(5);
    order.jhrq = QDate::currentDate();
    Stock::addPurchase(order);
    TfrmDpwh w;
    w.browser->selectRow(0);
    // Answers are queued in order for the dialogs that the two deletes raise.
    answer({DialogButton::Yes, DialogButton::Yes});
    w.tlbbDeleteClick();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("确认要删除当前选中的单品信息吗?"),
                                   QStringLiteral("该单品下已有进货单生成，不允许删除!")}));
    EXPECT_TRUE(GoodsStore::find(1));
    // Row 1 is 铅笔, which has no purchase orders, so it is removed and the grid reloads to 钢笔
    // alone.
    w.browser->selectRow(1);
    w.tlbbDeleteClick();
    EXPECT_FALSE(GoodsStore::find(2));
    EXPECT_EQ(goodsNames(w.browser), QStringList{QStringLiteral("钢笔")});
}

} // namespace
