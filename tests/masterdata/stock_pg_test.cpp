// Two workstations on one PostgreSQL database buy, sell and void the same goods at once:
// no movement is lost and no order is voided twice.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "masterdata/customers.h"
#include "masterdata/goods.h"
#include "masterdata/sqlrun.h"
#include "masterdata/stock.h"
#include "core/widgets/scripteddialogs.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/tfrmblwh.h"
#include "masterdata/tfrmdpwh.h"
#include "masterdata/tfrmjhd.h"
#include "masterdata/tfrmjhdcx.h"
#include "masterdata/tfrmkhxxwh.h"
#include "masterdata/tfrmkpxmaddoredit.h"
#include "masterdata/tfrmkpxmwh.h"
#include "masterdata/tfrmxtsz.h"
#include "tests/support/testroot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include <QSqlDatabase>
#include <QThread>
#include <QUuid>
#include <atomic>
#include <gtest/gtest.h>

using namespace Masterdata;

namespace {

// One workstation: its own connection on its own thread.
class Workstation : public QThread {
public:
    // The work function runs later on this thread, against the connection that run() opens for it.
    explicit Workstation(std::function<void(const QSqlDatabase&)> work) : work_(std::move(work)) {}
    // Stays empty when the connection opened and the work finished without a DbError; otherwise it
    // holds the error text. Read it only after wait() has returned.
    QString failure;

protected:
    // Each workstation opens its own QPSQL connection on its own thread, so two workstations
    // exchange data only through the server.
    void run() override
    {
        // The UUID makes each connection name unique, so the second workstation's addDatabase does
        // not replace the first one's connection.
        const QString name = QStringLiteral("ws-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            // The same host, port, database and credentials as the program's main connection.
            const DbSettings& s = Db::settings();
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setDatabaseName(s.name);
            db.setUserName(s.user);
            db.setPassword(s.password);
            // If the connection does not open, the work is skipped and the driver's error text
            // becomes the failure.
            if (!db.open()) {
                failure = db.lastError().text();
            } else {
                try {
                    work_(db);
                } catch (const DbError& e) {
                    failure = e.text();
                }
                db.close();
            }
        }
        // The block above has closed, so no QSqlDatabase copy made in this function is still alive
        // when the named connection is removed.
        QSqlDatabase::removeDatabase(name);
    }

private:
    std::function<void(const QSqlDatabase&)> work_;
};

// Two threads change the same stock row at once; the final counts show whether any update or void
// was lost or applied twice.
TEST(StockOnPostgres, TwoWorkstationsBuyingSellingAndVoidingLoseNoMovement)
{
    if (!TestSupport::postgresAvailable())
        GTEST_SKIP() << "INVDESK_TEST_PG not set";
    // The fresh program state on PostgreSQL is set up here; the rows below are inserted through
    // the main connection before either thread starts.
    TestSupport::TestRoot root(DbEngine::PostgreSQL);
    root.startProgramState();
    Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(1,'文具',1)"));
    // The goods 钢笔 (pluid 1) starts with a stock of 100.
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,kc,blh) values(1,'钢笔','GB',100,1)"));
    Customer supplier;
    supplier.id = 1;
    supplier.khmc = QStringLiteral("甲供应商");
    // The gysbz flag marks the customer as a supplier; the orders below use it as gysbh 1.
    supplier.gysbz = true;
    Customers::insert(supplier);

    constexpr int kRounds = 60;
    // Each workstation buys 1.25 and sells 0.5 per round, as the issue road does (inside a
    // transaction of its own invoice).
    auto trade = [&](const QSqlDatabase& db) {
        // Each round adds one purchase order and one sale on the thread's own connection. This
        // gives 60 orders per workstation and 120 orders in all.
        for (int i = 0; i < kRounds; ++i) {
            PurchaseOrder o;
            o.gysbh = 1;
            o.pluid = 1;
            o.jhprice = Money::fromYuan(2);
            o.jhsl = *Money::parse(QStringLiteral("1.25"));
            o.jhrq = QDate::currentDate();
            Stock::addPurchase(o, db);
            inTransaction(db, [&] { Stock::lowerByName(QStringLiteral("钢笔"), *Money::parse(QStringLiteral("0.5")), db); });
        }
    };
    // Both threads run the same lambda, but each gets the connection its own run() opened.
    Workstation a(trade), b(trade);
    a.start();
    b.start();
    // Both threads must have finished before their failure texts and the database are read.
    a.wait();
    b.wait();
    ASSERT_EQ(a.failure, QString());
    ASSERT_EQ(b.failure, QString());
    // 100 + 2 * 60 * (1.25 - 0.5)
    EXPECT_EQ(Stock::quantity(1).value_or(Money()).toString4(), QStringLiteral("190.0000"));
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from qy_jhd")).toInt(), 2 * kRounds);

    // Both void every order at the same time: each order is voided once.
    QList<int> orders;
    // The order numbers are read once on the main connection, in ascending order. Both voiding
    // threads walk the same list in the same order, so they compete for every order.
    QSqlQuery q = Db::exec(QStringLiteral("select jhdxh from qy_jhd order by jhdxh"));
    while (q.next())
        orders << q.value(0).toInt();
    // The counter is atomic because both threads increment it.
    std::atomic<int> voided{0};
    // Only a Voided result counts. When the other thread has already voided an order, this
    // thread's result for that order is not counted.
    auto voidAll = [&](const QSqlDatabase& db) {
        for (int id : orders)
            if (Stock::voidPurchase(id, db) == Stock::VoidResult::Voided)
                ++voided;
    };
    Workstation c(voidAll), d(voidAll);
    c.start();
    d.start();
    c.wait();
    d.wait();
    ASSERT_EQ(c.failure, QString());
    ASSERT_EQ(d.failure, QString());
    // 120 voids in total across both threads means each order was voided by exactly one of them.
    EXPECT_EQ(voided.load(), 2 * kRounds);
    // A voided order's row is removed from qy_jhd.
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from qy_jhd")).toInt(), 0);
    // 190 - 120 * 1.25
    EXPECT_EQ(Stock::quantity(1).value_or(Money()).toString4(), QStringLiteral("40.0000"));
}

// The windows' own statements on the server engine: flags, sub-selects, the pinyin match,
// date ranges and the settings save.
TEST(MasterdataOnPostgres, WindowsReadAndWriteTheServerDatabase)
{
    if (!TestSupport::postgresAvailable())
        GTEST_SKIP() << "INVDESK_TEST_PG not set";
    TestSupport::TestRoot root(DbEngine::PostgreSQL);
    TDataModule1& dm = root.startProgramState();
    // The customer created below copies this taxpayer id into nsrdjh.
    dm.TaxpayerId = QStringLiteral("110101999999999");
    dm.TemplateFile = QStringLiteral("00000.xml");
    // Every message box shown from here on is recorded; the list is checked at the end of the
    // test.
    ScopedScriptedDialogs dialogs;
    Db::exec(QStringLiteral("delete from fp_qyyphd"));
    // The single fp_qyyphd row supplies the text 商业 that the item and category grids show.
    Db::exec(QStringLiteral("insert into fp_qyyphd(szsmsyh,sl,jyxmzwmc) values(1,300,'商业')"));
    Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,price,sm) values(1,'文具',2,1)"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,price,kc,blh) values(1,'钢笔','GB',2,0,1)"));
    // The code for 雪碧 is stored in lower case; the pinyin search below depends on this.
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,price,kc,blh) values(2,'雪碧','xb',2,0,1)"));
    Customer c;
    c.id = Customers::nextId();
    c.nsrdjh = dm.TaxpayerId;
    c.khmc = QStringLiteral("甲供应商");
    c.gysbz = true;
    Customers::insert(c);

    TfrmKhxxWh customers;
    // The customer window counts the one customer and shows its supplier flag as 是 in column 4.
    EXPECT_EQ(customers.lblCount->text(), QStringLiteral("共  1 条记录"));
    EXPECT_EQ(customers.grid->model()->index(0, 4).data().toString(), QStringLiteral("是"));

    dm.FormMode = 0;
    {
        // The add window lives in this scope, so it is destroyed before the item list is built.
        TfrmKpxmAddOrEdit item;
        item.edtXmmc->setText(QStringLiteral("钢笔"));
        item.edtDj->setText(QStringLiteral("2.5"));
        item.bbtnOkClick();
    }
    TfrmKpxmWh items;
    EXPECT_EQ(items.rowCount(), 1);
    // The new item's second column comes from the fp_qyyphd row inserted above.
    EXPECT_EQ(items.grid->model()->index(0, 1).data().toString(), QStringLiteral("商业"));

    TfrmBlwh categories;
    EXPECT_EQ(categories.grid->model()->index(0, 3).data().toString(), QStringLiteral("商业"));

    TfrmDpwh goods;
    // With no filter the browser lists both goods rows.
    EXPECT_EQ(goods.browser->rowCount(), 2);
    goods.browser->edtPyjm->setText(QStringLiteral("xb"));
    goods.browser->bbtnFindClick();
    EXPECT_EQ(goods.browser->rowCount(), 0); // codes stored in lower case are not found
    goods.browser->edtPyjm->setText(QStringLiteral("g"));
    goods.browser->bbtnFindClick();
    // "g" finds only 钢笔, whose code GB is stored in upper case.
    EXPECT_EQ(goods.browser->rowCount(), 1);

    PurchaseOrder o;
    o.gysbh = c.id;
    o.pluid = 1;
    o.jhprice = Money::fromYuan(1);
    o.jhsl = Money::fromYuan(5);
    o.jhrq = QDate(2026, 3, 5);
    // Without a connection argument, addPurchase uses the main connection and fills in o.jhdxh.
    Stock::addPurchase(o);
    EXPECT_GT(o.jhdxh, 0);
    TfrmJhd orders;
    EXPECT_EQ(orders.grid->model()->index(0, 0).data().toString(), QStringLiteral("甲供应商"));
    // The order date is shown in ISO form.
    EXPECT_EQ(orders.grid->model()->index(0, 5).data().toString(), QStringLiteral("2026-03-05"));
    TfrmJhdcx query;
    query.dtpQsrq->setDate(QDate(2026, 3, 5));
    query.dtpZzrq->setDate(QDate(2026, 3, 5));
    // Index 0 of each combo is the "all" entry, so index 1 picks the single supplier and the first
    // goods.
    query.cbGys->setCurrentIndex(1);
    query.cbPlu->setCurrentIndex(1);
    query.bbtnOkClick();
    EXPECT_EQ(query.rowCount(), 1);

    TfrmXtsz settings;
    // Choosing COM9 sets the program's port number to 9.
    settings.cbCom->setCurrentText(QStringLiteral("COM9"));
    settings.cbReal->setChecked(true);
    settings.bbtnOkClick();
    EXPECT_EQ(dm.ComPort.load(), 9);
    // The real-time flag is saved to sys_bmzd (xm 'real', bm '01') as the text "1".
    EXPECT_EQ(Db::scalar(QStringLiteral("select nr from sys_bmzd where xm='real' and bm='01'")).toString(),
              QStringLiteral("1"));
    // Exactly two information boxes were shown, in this order: the item save and the settings
    // save.
    EXPECT_EQ(dialogs->texts(), (QStringList{QStringLiteral("开票项目信息保存成功!"),
                                             QStringLiteral("系统设置信息保存成功!")}));
}

} // namespace
