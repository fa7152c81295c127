// Customers and invoice items: list windows, add/edit windows and the invoice entry's API.
#include "tests/masterdata/fixture.h"

#include "core/windowregistry.h"
#include "masterdata/customers.h"
#include "masterdata/registerwindows.h"
#include "masterdata/tfrmkhxxaddoredit.h"
#include "masterdata/tfrmkhxxwh.h"
#include "masterdata/tfrmkpxmaddoredit.h"
#include "masterdata/tfrmkpxmwh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QTest>

using namespace Masterdata;

namespace {

// Adds customers with SQL directly, so a test can set numbers, taxpayer ids and null flags that
// the windows would not produce.
class Customers_ : public MasterdataFixture {
protected:
    void addCustomer(int id, const QString& nsrdjh, const QString& name, const QVariant& gys = QVariant(),
                     const QString& khsbh = QString())
    {
        Db::exec(QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc,khsbh,gysbz) values(:id,:n,:k,:s,:g)"),
                 {{QStringLiteral("id"), id}, {QStringLiteral("n"), nsrdjh}, {QStringLiteral("k"), name},
                  {QStringLiteral("s"), khsbh}, {QStringLiteral("g"), gys}});
    }
};

// Display text of one grid cell, read through the view's model.
QString cell(QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

TEST_F(Customers_, AddNumbersFromOneAndReusesTheHighestNumberAfterItsDeletion)
{
    // FormMode 0 opens the window in add mode; 1 is used below for editing.
    dm_->FormMode = 0;
    {
        TfrmKhxxAddOrEdit w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("新增客户"));
        // In add mode the number is proposed and the field locked; on an empty table the proposal
        // is 1.
        EXPECT_EQ(w.edtId->text(), QStringLiteral("1"));
        EXPECT_FALSE(w.edtId->isEnabled());
        w.edtKhmc->setText(QStringLiteral("北京甲公司"));
        w.edtPyjm->setText(QStringLiteral("BJJGS"));
        w.cbGysbz->setChecked(true);
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{QStringLiteral("客户信息保存成功!")});
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    const auto c = Customers::findById(1);
    ASSERT_TRUE(c);
    // The window stores the current TaxpayerId as nsrdjh; the unticked seller flag is saved as
    // false.
    EXPECT_EQ(c->nsrdjh, dm_->TaxpayerId);
    EXPECT_TRUE(c->gysbz);
    EXPECT_FALSE(c->xssbz);

    addCustomer(2, dm_->TaxpayerId, QStringLiteral("乙"));
    // nextId is the highest number plus one: with 1 and 2 stored it gives 3, and after 2 is
    // removed the highest is 1, so 2 again.
    EXPECT_EQ(Customers::nextId(), 3);
    Customers::remove(2);
    TfrmKhxxAddOrEdit again;
    EXPECT_EQ(again.edtId->text(), QStringLiteral("2"));
}

TEST_F(Customers_, AddRefusesMissingFieldsAndATakenNumber)
{
    struct Case {
        QString id, name, message, focus;
    };
    // Number 7 is taken, so the third case collides with it.
    addCustomer(7, dm_->TaxpayerId, QStringLiteral("已有"));
    const QList<Case> cases{
        {QString(), QStringLiteral("甲"), QStringLiteral("请填写客户编号!"), QStringLiteral("edtId")},
        {QStringLiteral("9"), QStringLiteral("  "), QStringLiteral("请填写客户名称!"), QStringLiteral("edtKhmc")},
        {QStringLiteral("7"), QStringLiteral("甲"), QStringLiteral("客户编号重复!"), QStringLiteral("edtId")},
    };
    dm_->FormMode = 0;
    for (const Case& c : cases) {
        dialogs().clear();
        TfrmKhxxAddOrEdit w;
        // Shown so that focus moves can be observed.
        w.show();
        // The field is locked in add mode; unlocking it lets the test type an empty or taken
        // number.
        w.edtId->setEnabled(true); // the number may also be typed over in the original form
        w.edtId->setText(c.id);
        w.edtKhmc->setText(c.name);
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{c.message}) << c.message.toStdString();
        // Focus goes to the field at fault: the number field for an empty or taken number, the
        // name field for a blank name.
        EXPECT_EQ(w.focusWidget() ? w.focusWidget()->objectName() : QString(), c.focus);
        // A refusal keeps the window open.
        EXPECT_TRUE(w.isVisible());
    }
    // Only the row added above exists; no refused case saved anything.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dm_khxx")), 1);
}

TEST_F(Customers_, EditLoadsTheFirstRowOfTheNameForTheCurrentTaxpayer)
{
    // Row 1 has the name but another taxpayer id, so the edit must pass it over and load row 2,
    // the first match for the current taxpayer.
    addCustomer(1, QStringLiteral("OTHER"), QStringLiteral("同名"), QVariant(), QStringLiteral("X"));
    addCustomer(2, dm_->TaxpayerId, QStringLiteral("同名"), QVariant(), QStringLiteral("A"));
    addCustomer(3, dm_->TaxpayerId, QStringLiteral("同名"), QVariant(), QStringLiteral("B"));
    dm_->FormMode = 1;
    dm_->EditCustomerName = QStringLiteral("同名");
    TfrmKhxxAddOrEdit w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("修改客户资料"));
    EXPECT_EQ(w.edtId->text(), QStringLiteral("2"));
    EXPECT_EQ(w.edtKhsbh->text(), QStringLiteral("A"));
    w.edtKhsbh->setText(QStringLiteral("A2"));
    w.bbtnOkClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("客户信息保存成功!")});
    EXPECT_EQ(Customers::findById(2)->khsbh, QStringLiteral("A2"));
    // Only the loaded row changes; row 3 with the same name keeps its value.
    EXPECT_EQ(Customers::findById(3)->khsbh, QStringLiteral("B"));
    EXPECT_EQ(Customers::findById(1)->khsbh, QStringLiteral("X"));
}

TEST_F(Customers_, SaveFailureShowsTheProviderTextAndKeepsTheWindowOpen)
{
    // A SQLite-style trigger makes every insert into dm_khxx fail with a known text.
    Db::exec(QStringLiteral("create trigger no_customers before insert on dm_khxx "
                            "begin select raise(abort, 'customers are locked'); end"));
    dm_->FormMode = 0;
    TfrmKhxxAddOrEdit w;
    w.show();
    w.edtKhmc->setText(QStringLiteral("甲"));
    w.bbtnOkClick();
    ASSERT_EQ(dialogs().shown.size(), 1);
    // The message is a fixed prefix followed by the database's error text.
    EXPECT_TRUE(dialogs().lastText().startsWith(QStringLiteral("客户信息保存失败!错误原因\r\n")));
    EXPECT_TRUE(dialogs().lastText().contains(QStringLiteral("customers are locked")));
    EXPECT_TRUE(w.isVisible());
    // saved() stays false, so a caller does not treat the failed save as done.
    EXPECT_FALSE(w.saved());
}

TEST_F(Customers_, ListShowsEveryTaxpayerFlagsAsTextAndDeletesAfterYes)
{
    // Dialect::boolValue gives the stored form of true for the fixture's engine.
    addCustomer(1, dm_->TaxpayerId, QStringLiteral("甲"), Dialect::boolValue(true));
    addCustomer(2, QStringLiteral("OTHER"), QStringLiteral("乙")); // null flags count as false
    TfrmKhxxWh w;
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---客户信息维护"));
    EXPECT_EQ(w.tlbbAdd->text(), QStringLiteral("新增客户(&A)"));
    // The count covers every taxpayer's rows, here 2, including the row with another taxpayer id.
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("共  2 条记录"));
    EXPECT_EQ(w.grid->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("是否供应商"));
    // Flag columns show as text, and a null flag shows the same as false.
    EXPECT_EQ(cell(w.grid, 0, 4), QStringLiteral("是"));
    EXPECT_EQ(cell(w.grid, 1, 4), QStringLiteral("否"));
    EXPECT_EQ(cell(w.grid, 1, 5), QStringLiteral("否"));

    w.selectRow(1);
    // A No answer leaves the row; the Yes below deletes it and updates the count label.
    answer({DialogButton::No});
    w.deleteClick();
    EXPECT_EQ(dialogs().shown.last().icon, DialogIcon::Question);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("确认要删除当前选中的客户信息吗?"));
    EXPECT_EQ(w.rowCount(), 2);
    answer({DialogButton::Yes});
    w.deleteClick();
    EXPECT_EQ(w.rowCount(), 1);
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("共  1 条记录"));
    EXPECT_FALSE(Customers::findById(2));
}

TEST_F(Customers_, ListWithoutRowsRefusesEditAndDelete)
{
    TfrmKhxxWh w;
    w.editClick();
    w.deleteClick();
    // Each button gives its own message when nothing is selected.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("当前没有可修改的记录选中!"), QStringLiteral("当前没有删除的记录选中!")}));
}

TEST_F(Customers_, ListEditOpensTheRowAndShowsTheChange)
{
    addCustomer(4, dm_->TaxpayerId, QStringLiteral("甲"));
    TfrmKhxxWh w;
    w.selectRow(0);
    // onModal runs the lambda on the edit window once editClick opens it modally.
    onModal<TfrmKhxxAddOrEdit>([](TfrmKhxxAddOrEdit* e) {
        EXPECT_EQ(e->edtId->text(), QStringLiteral("4"));
        e->edtKhmc->setText(QStringLiteral("甲改"));
        e->bbtnOkClick();
    });
    w.editClick();
    // editClick leaves FormMode at 1, the edit mode.
    EXPECT_EQ(dm_->FormMode, 1);
    // The list reloads after the edit and shows the new name in column 1.
    EXPECT_EQ(cell(w.grid, 0, 1), QStringLiteral("甲改"));
}

TEST_F(Customers_, InvoiceEntrySavesATypedPayer)
{
    addCustomer(5, dm_->TaxpayerId, QStringLiteral("甲"));
    // The number follows the highest stored one (5 gives 6); pyjm is filled as BJYGS, the seller
    // flag comes from the last argument and the supplier flag stays false.
    const int id = Customers::addFromInvoice(dm_->TaxpayerId, QStringLiteral("北京乙公司"), true);
    EXPECT_EQ(id, 6);
    const auto c = Customers::findByName(dm_->TaxpayerId, QStringLiteral("北京乙公司"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->pyjm, QStringLiteral("BJYGS"));
    EXPECT_FALSE(c->gysbz);
    EXPECT_TRUE(c->xssbz);
}

// Adds items with SQL directly; the unit is always the same fixed text.
class Items_ : public MasterdataFixture {
protected:
    void addItem(const QString& nsrdjh, const QString& name, const QVariant& sm, const QString& dj)
    {
        Db::exec(QStringLiteral("insert into dm_kpxm(nsrdjh,xmmc,sm,dw,dj) values(:n,:x,:sm,'个',:dj)"),
                 {{QStringLiteral("n"), nsrdjh}, {QStringLiteral("x"), name}, {QStringLiteral("sm"), sm},
                  {QStringLiteral("dj"), dj}});
    }
};

TEST_F(Items_, ListShowsOnlyTheCurrentTaxpayerWithTaxItemNames)
{
    addItem(dm_->TaxpayerId, QStringLiteral("钢笔"), 1, QStringLiteral("2.5"));
    // Tax item 99 is not in the tax item table, so its name column stays blank.
    addItem(dm_->TaxpayerId, QStringLiteral("旧项目"), 99, QStringLiteral("1"));
    // Another taxpayer's item, which the list must leave out.
    addItem(QStringLiteral("OTHER"), QStringLiteral("别家"), 1, QStringLiteral("1"));
    TfrmKpxmWh w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("开票项目维护"));
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("共 2 条记录"));
    EXPECT_EQ(cell(w.grid, 0, 0), QStringLiteral("钢笔"));
    EXPECT_EQ(cell(w.grid, 0, 1), QStringLiteral("商业"));
    // Prices show with two decimals: 2.5 becomes 2.50.
    EXPECT_EQ(cell(w.grid, 0, 3), QStringLiteral("2.50"));
    EXPECT_EQ(cell(w.grid, 1, 1), QString()); // tax item no longer known

    w.selectRow(0);
    answer({DialogButton::Yes});
    w.deleteClick();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("确认要删除当前选中的开票项目吗?"));
    EXPECT_EQ(w.rowCount(), 1);
    // The list loses one row while the table keeps 2: the other taxpayer's item and the one still
    // listed.
    EXPECT_EQ(count(QStringLiteral("select count(*) from dm_kpxm")), 2);
}

TEST_F(Items_, AddStartsWithThePrefilledNameAndTheFirstTaxItem)
{
    dm_->FormMode = 0;
    // ItemPrefill makes the add window start with ItemName in the name field.
    dm_->ItemPrefill = true;
    dm_->ItemName = QStringLiteral("铅笔");
    TfrmKpxmAddOrEdit w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("新增开票项目"));
    EXPECT_EQ(w.edtXmmc->text(), QStringLiteral("铅笔"));
    EXPECT_EQ(w.cbSm->currentText(), QStringLiteral("商业"));
    // The rate shown follows the selected tax item and changes with the selection.
    EXPECT_EQ(w.edtSl->text(), QStringLiteral("3.00%"));
    w.cbSm->setCurrentIndex(1);
    EXPECT_EQ(w.edtSl->text(), QStringLiteral("5.00%"));
    // Typed keys pass the field's input rules: the letter is dropped and only four decimals are
    // kept, so "1a2.3456789" becomes "12.3456".
    QTest::keyClicks(w.edtDj, QStringLiteral("1a2.3456789"));
    EXPECT_EQ(w.edtDj->text(), QStringLiteral("12.3456"));
    w.edtGg->setText(QStringLiteral("HB"));
    w.bbtnOkClick();
    EXPECT_EQ(texts(), QStringList{QStringLiteral("开票项目信息保存成功!")});
    EXPECT_EQ(dm_->ItemAddCancelled, 0);
    const auto item = Items::findByName(dm_->TaxpayerId, QStringLiteral("铅笔"));
    ASSERT_TRUE(item);
    // Index 1 of the drop-down is saved as tax item 2.
    EXPECT_EQ(item->sm.toInt(), 2);
    EXPECT_EQ(item->gg, QStringLiteral("HB"));
    EXPECT_EQ(item->dj.toString4(), QStringLiteral("12.3456"));
}

TEST_F(Items_, RateTextOfTaxItems)
{
    // Stored rates are hundredths of a percent: 300 gives 3.00%, 5 gives 0.05%.
    const QList<std::pair<int, QString>> cases{{300, "3.00%"}, {1700, "17.00%"}, {5, "0.05%"}, {0, "0.00%"}};
    for (const auto& [sl, text] : cases)
        EXPECT_EQ(TaxItems::rateText(sl), text) << sl;
}

TEST_F(Items_, OkRefusesInOrderAndCancelReportsCancelled)
{
    struct Case {
        QString name;
        int sm;
        QString price;
        QString message;
    };
    // Checks run in order: name, tax item, price; a lone "." counts as no price.
    const QList<Case> cases{
        {QStringLiteral(" "), 0, QStringLiteral("1"), QStringLiteral("请填写开票项目名称!")},
        {QStringLiteral("笔"), -1, QStringLiteral("1"), QStringLiteral("请选择税种税目索引!")},
        {QStringLiteral("笔"), 0, QString(), QStringLiteral("请填写单价!")},
        {QStringLiteral("笔"), 0, QStringLiteral("."), QStringLiteral("请填写单价!")},
    };
    dm_->FormMode = 0;
    for (const Case& c : cases) {
        dialogs().clear();
        TfrmKpxmAddOrEdit w;
        w.edtXmmc->setText(c.name);
        // Index -1 leaves no tax item selected.
        w.cbSm->setCurrentIndex(c.sm);
        w.edtDj->setText(c.price);
        w.bbtnOkClick();
        EXPECT_EQ(texts(), QStringList{c.message});
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from dm_kpxm")), 0);

    // The cancel button sets ItemAddCancelled to 1; closing by the close box leaves it untouched.
    dm_->ItemAddCancelled = 0;
    {
        TfrmKpxmAddOrEdit w;
        w.bbtnCancelClick();
    }
    EXPECT_EQ(dm_->ItemAddCancelled, 1);
    {
        TfrmKpxmAddOrEdit w; // closed by the close box: the previous result stays
        w.show();
        w.close();
    }
    EXPECT_EQ(dm_->ItemAddCancelled, 1);
}

TEST_F(Items_, EditChangesTheFirstItemOfTheName)
{
    addItem(dm_->TaxpayerId, QStringLiteral("钢笔"), 1, QStringLiteral("2.5"));
    dm_->FormMode = 1;
    dm_->ItemName = QStringLiteral("钢笔");
    TfrmKpxmAddOrEdit w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("修改开票项目"));
    EXPECT_EQ(w.edtDj->text(), QStringLiteral("2.50"));
    EXPECT_EQ(w.edtDw->text(), QStringLiteral("个"));
    w.edtDj->setText(QStringLiteral("3"));
    w.bbtnOkClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dm_kpxm")), 1);
    // The new price replaces the old one on the same row; no second row is added.
    EXPECT_EQ(Items::findByName(dm_->TaxpayerId, QStringLiteral("钢笔"))->dj, Money::fromYuan(3));
}

TEST_F(Items_, InvoiceEntryOpensTheItemWindowAndGetsItsModeBack)
{
    // openItemWindowFor puts FormMode back as it found it and clears ItemPrefill.
    dm_->FormMode = 3;
    onModal<TfrmKpxmAddOrEdit>([](TfrmKpxmAddOrEdit* w) {
        EXPECT_EQ(w->edtXmmc->text(), QStringLiteral("新品"));
        w->edtDj->setText(QStringLiteral("9.9"));
        w->bbtnOkClick();
    });
    // Returns true when the item was saved and false when the window was cancelled.
    EXPECT_TRUE(openItemWindowFor(nullptr, QStringLiteral("新品")));
    EXPECT_EQ(dm_->FormMode, 3);
    EXPECT_FALSE(dm_->ItemPrefill);
    EXPECT_TRUE(Items::findByName(dm_->TaxpayerId, QStringLiteral("新品")));

    onModal<TfrmKpxmAddOrEdit>([](TfrmKpxmAddOrEdit* w) { w->bbtnCancelClick(); });
    EXPECT_FALSE(openItemWindowFor(nullptr, QStringLiteral("另一个")));
    EXPECT_EQ(dm_->ItemAddCancelled, 1);
    EXPECT_EQ(dm_->FormMode, 3);
}

} // namespace

namespace {
TEST(MasterdataWiring, EveryWindowIsReachableFromTheMainWindow)
{
    // Cleared before and after, so neither earlier registrations nor these ones reach other tests.
    clearWindowRegistry();
    Masterdata::registerWindows();
    for (const char* action : {"atKhwh", "atKpxm", "atBlwh", "atBlmx", "atJhd", "atJhdcx", "atKcpd", "atXtsz"})
        EXPECT_TRUE(isWindowRegistered(QLatin1String(action))) << action;
    // Not registered here; the existing comment names where it belongs.
    EXPECT_FALSE(isWindowRegistered(QStringLiteral("atXsqdcx"))); // the sales list belongs to the reports
    clearWindowRegistry();
}
} // namespace
