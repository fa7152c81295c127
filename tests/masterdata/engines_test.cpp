// Master data windows on both engines: rows that stored rows refer to by number, and numbers
// longer than the five digits an operator types.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "masterdata/customers.h"
#include "masterdata/goods.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/stock.h"
#include "masterdata/tfrmblwh.h"
#include "masterdata/tfrmblwhaddoredit.h"
#include "masterdata/tfrmjhdadd.h"
#include "masterdata/tfrmjhdcx.h"
#include "masterdata/tfrmdpwh.h"
#include "masterdata/tfrmkhxxwh.h"
#include "masterdata/tfrmwhaddoredit.h"
#include "tests/support/testroot.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <functional>

using namespace Masterdata;

namespace {

// Each test gets a fresh program state on its engine, seeded so that number 1 of suppliers, goods
// and categories is referred to by stored rows and number 2 is not.
class OnEngines : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        // PostgreSQL runs only when its test database is configured; otherwise the case is
        // skipped.
        if (GetParam() == DbEngine::PostgreSQL && !TestSupport::postgresAvailable())
            GTEST_SKIP() << "INVDESK_TEST_PG not set";
        root_ = std::make_unique<TestSupport::TestRoot>(GetParam());
        TDataModule1& dm = root_->startProgramState();
        dm.TaxpayerId = QStringLiteral("110101999999999");
        // Dialogs are recorded and answered from buttonAnswers instead of waiting for a user.
        dialogs_ = std::make_unique<ScopedScriptedDialogs>();
        // Leaves the tax item table with one known row.
        Db::exec(QStringLiteral("delete from fp_qyyphd"));
        Db::exec(QStringLiteral("insert into fp_qyyphd(szsmsyh,szxmdm,sl,jyxmzwmc) values(1,'0101',300,'商业')"));
        Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(1,'文具',1)"));
        Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(2,'空类',1)"));
        Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,kc,blh) values(1,'钢笔','GB',0,1)"));
        Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,kc,blh) values(2,'铅笔','QB',0,1)"));
        for (int id : {1, 2}) {
            Customer c;
            c.id = id;
            c.nsrdjh = dm.TaxpayerId;
            c.khmc = id == 1 ? QStringLiteral("甲供应商") : QStringLiteral("乙供应商");
            c.gysbz = true;
            Customers::insert(c);
        }
        PurchaseOrder o;
        o.gysbh = 1;
        o.pluid = 1;
        o.jhprice = Money::fromYuan(2);
        o.jhsl = Money::fromYuan(5);
        o.jhrq = QDate(2026, 3, 5);
        // This order refers to supplier 1 and goods 1; category 1 already holds both goods.
        Stock::addPurchase(o);
    }
    void TearDown() override
    {
        // Released in reverse order of creation, dialogs before the program state.
        dialogs_.reset();
        root_.reset();
    }

    ScriptedDialogService& dialogs() { return dialogs_->service(); }

    std::unique_ptr<TestSupport::TestRoot> root_;
    std::unique_ptr<ScopedScriptedDialogs> dialogs_;
};

// First column of the first result row, as an int.
int rows(const QString& sql) { return Db::scalar(sql).toInt(); }

// Deleting master data that stored rows name by number would leave them naming nobody.
TEST_P(OnEngines, ReferencedRowsAreRefusedUnreferencedOnesDeleted)
{
    struct Case {
        const char* what;
        // Selects row `row` of the list and presses delete.
        std::function<void(int row)> deleteRow;
        QString question, refusal, exists;
    };
    const Case cases[] = {
        {"supplier named by a purchase order",
         [](int row) {
             TfrmKhxxWh w;
             w.selectRow(row);
             w.deleteClick();
         },
         QStringLiteral("确认要删除当前选中的客户信息吗?"), QStringLiteral("该客户是已有进货单的供应商，不允许删除!"),
         QStringLiteral("select count(*) from dm_khxx where id=%1")},
        {"goods named by a purchase order",
         [](int row) {
             TfrmDpwh w;
             w.browser->selectRow(row);
             w.tlbbDeleteClick();
         },
         QStringLiteral("确认要删除当前选中的单品信息吗?"), QStringLiteral("该单品下已有进货单生成，不允许删除!"),
         QStringLiteral("select count(*) from qy_blmx where pluid=%1")},
        {"category holding goods",
         [](int row) {
             TfrmBlwh w;
             w.selectRow(row);
             w.deleteClick();
         },
         QStringLiteral("确认要删除当前选中的部类信息吗?"), QStringLiteral("该部类下已有单品名称,不允许删除!"),
         QStringLiteral("select count(*) from qy_blwh where blh=%1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Row 0 (number 1) is referred to, row 1 (number 2) is not.
        dialogs().clear();
        // Yes answers the delete question; a refusal, when it comes, follows it.
        dialogs().buttonAnswers << DialogButton::Yes;
        c.deleteRow(0);
        EXPECT_EQ(dialogs().texts(), (QStringList{c.question, c.refusal}));
        // Number 1 is still there after the refusal.
        EXPECT_EQ(rows(c.exists.arg(1)), 1);

        dialogs().clear();
        dialogs().buttonAnswers << DialogButton::Yes;
        c.deleteRow(1);
        EXPECT_EQ(dialogs().texts(), QStringList{c.question});
        // Number 2, which nothing refers to, is gone after one question and no other message.
        EXPECT_EQ(rows(c.exists.arg(2)), 0);
    }
    // The purchase order still names its supplier and its goods.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from qy_jhd j where exists(select 1 from dm_khxx where id=j.gysbh) "
                                  "and exists(select 1 from qy_blmx where pluid=j.pluid)")),
              1);
}

// Goods and category numbers of six digits and more (the next goods number after 99999, or
// rows that came in otherwise) show whole, and an edit saves the row it loaded.
TEST_P(OnEngines, NumbersLongerThanFiveDigitsShowWholeAndSaveTheirRow)
{
    // With 99999 the highest goods number, the add window proposes 100000.
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,kc,blh) values(99999,'末号','MH',0,1)"));
    DataModule1->FormMode = 0;
    {
        TfrmWhAddOrEdit w;
        // The proposed number shows whole, not cut to five digits.
        EXPECT_EQ(w.edtPluid->text(), QStringLiteral("100000"));
        w.edtPlumc->setText(QStringLiteral("新品"));
        w.cbBlh->setCurrentIndex(0);
        dialogs().clear();
        w.bbtnOkClick();
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("单品信息保存成功!")});
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from qy_blmx where pluid=100000 and plumc='新品'")), 1);
    // No row was saved under 10000, the five-digit cut of 100000.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from qy_blmx where pluid=10000")), 0);

    Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(12345,'五位',1)"));
    Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(123456,'六位',1)"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,kc,blh) values(12345,'五位','WW',0,1)"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,kc,blh) values(123456,'六位','LW',0,1)"));
    struct Case {
        const char* what;
        // Opens the edit window on number 123456, checks the number shown and saves the new name.
        std::function<QString(const QString& newName)> edit;
        QString names; // select of the name by :k
    };
    const Case cases[] = {
        {"goods",
         [](const QString& newName) {
             // Goods are chosen by text and categories by int, matching the data module fields.
             DataModule1->EditGoodsNo = QStringLiteral("123456");
             TfrmWhAddOrEdit w;
             const QString shown = w.edtPluid->text();
             w.edtPlumc->setText(newName);
             w.bbtnOkClick();
             return shown;
         },
         QStringLiteral("select plumc from qy_blmx where pluid=:k")},
        {"category",
         [](const QString& newName) {
             DataModule1->EditCategoryNo = 123456;
             TfrmBlwhAddOrEdit w;
             const QString shown = w.edtBlh->text();
             w.edtBlmc->setText(newName);
             w.bbtnOkClick();
             return shown;
         },
         QStringLiteral("select blmc from qy_blwh where blh=:k")},
    };
    DataModule1->FormMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clear();
        EXPECT_EQ(c.edit(QStringLiteral("改名")), QStringLiteral("123456"));
        EXPECT_EQ(dialogs().texts().size(), 1);
        // The row with the shown number is renamed.
        EXPECT_EQ(Db::scalar(c.names, {{QStringLiteral("k"), 123456}}).toString(), QStringLiteral("改名"));
        // 12345, the first five digits of 123456, keeps its name, so the save did not go to a
        // shortened number.
        EXPECT_EQ(Db::scalar(c.names, {{QStringLiteral("k"), 12345}}).toString(), QStringLiteral("五位"));
    }
}

// Stored names of up to 200 characters do not make the purchase windows wider than the screen
// (their buttons would be out of reach); the drop-downs still hold the names whole.
TEST_P(OnEngines, LongNamesKeepThePurchaseWindowsWithinTheScreen)
{
    // Long names stored straight into the supplier and goods rows.
    const QString supplier(200, QChar(0x4F9B));
    const QString goods(50, QChar(0x54C1));
    Db::exec(QStringLiteral("update dm_khxx set khmc=:n where id=1"), {{QStringLiteral("n"), supplier}});
    Db::exec(QStringLiteral("update qy_blmx set plumc=:n where pluid=1"), {{QStringLiteral("n"), goods}});
    // Width of the primary screen's available area, excluding what the desktop reserves.
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    TfrmJhdAdd entry;
    TfrmJhdcx query;
    for (QDialog* w : {static_cast<QDialog*>(&entry), static_cast<QDialog*>(&query)}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // The smallest width each window accepts must fit the screen.
        EXPECT_LE(w->minimumSizeHint().width(), screenWidth);
    }
    EXPECT_EQ(entry.cbGys->itemText(entry.cbGys->findData(1)), supplier);
    EXPECT_EQ(entry.cbPlu->itemText(entry.cbPlu->findData(1)), goods);
    // The query window's drop-down puts the number and a space before the name; the entry window
    // shows the name alone.
    EXPECT_EQ(query.cbGys->itemText(query.cbGys->findData(1)), QStringLiteral("1 ") + supplier);
}

// Names each instance after its engine.
INSTANTIATE_TEST_SUITE_P(Engines, OnEngines, testing::ValuesIn(TestSupport::engines()),
                         [](const testing::TestParamInfo<DbEngine>& i) {
                             return std::string(TestSupport::engineName(i.param));
                         });

} // namespace
