// Master data windows on both engines: rows that stored rows refer to by number.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "masterdata/customers.h"
#include "masterdata/goods.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/stock.h"
#include "masterdata/tfrmblwh.h"
#include "masterdata/tfrmdpwh.h"
#include "masterdata/tfrmkhxxwh.h"
#include "tests/support/testroot.h"

#include <gtest/gtest.h>
#include <functional>

using namespace Masterdata;

namespace {

class OnEngines : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == DbEngine::PostgreSQL && !TestSupport::postgresAvailable())
            GTEST_SKIP() << "INVDESK_TEST_PG not set";
        root_ = std::make_unique<TestSupport::TestRoot>(GetParam());
        TDataModule1& dm = root_->startProgramState();
        dm.TaxpayerId = QStringLiteral("110101999999999");
        dialogs_ = std::make_unique<ScopedScriptedDialogs>();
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
        Stock::addPurchase(o);
    }
    void TearDown() override
    {
        dialogs_.reset();
        root_.reset();
    }

    ScriptedDialogService& dialogs() { return dialogs_->service(); }

    std::unique_ptr<TestSupport::TestRoot> root_;
    std::unique_ptr<ScopedScriptedDialogs> dialogs_;
};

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
        dialogs().buttonAnswers << DialogButton::Yes;
        c.deleteRow(0);
        EXPECT_EQ(dialogs().texts(), (QStringList{c.question, c.refusal}));
        EXPECT_EQ(rows(c.exists.arg(1)), 1);

        dialogs().clear();
        dialogs().buttonAnswers << DialogButton::Yes;
        c.deleteRow(1);
        EXPECT_EQ(dialogs().texts(), QStringList{c.question});
        EXPECT_EQ(rows(c.exists.arg(2)), 0);
    }
    // The purchase order still names its supplier and its goods.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from qy_jhd j where exists(select 1 from dm_khxx where id=j.gysbh) "
                                  "and exists(select 1 from qy_blmx where pluid=j.pluid)")),
              1);
}

INSTANTIATE_TEST_SUITE_P(Engines, OnEngines, testing::ValuesIn(TestSupport::engines()),
                         [](const testing::TestParamInfo<DbEngine>& i) {
                             return std::string(TestSupport::engineName(i.param));
                         });

} // namespace
