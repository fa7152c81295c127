// Two workstations on one PostgreSQL database buy, sell and void the same goods at once:
// no movement is lost and no order is voided twice.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "masterdata/customers.h"
#include "masterdata/goods.h"
#include "masterdata/sqlrun.h"
#include "masterdata/stock.h"
#include "tests/support/testroot.h"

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
    explicit Workstation(std::function<void(const QSqlDatabase&)> work) : work_(std::move(work)) {}
    QString failure;

protected:
    void run() override
    {
        const QString name = QStringLiteral("ws-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            const DbSettings& s = Db::settings();
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setDatabaseName(s.name);
            db.setUserName(s.user);
            db.setPassword(s.password);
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
        QSqlDatabase::removeDatabase(name);
    }

private:
    std::function<void(const QSqlDatabase&)> work_;
};

TEST(StockOnPostgres, TwoWorkstationsBuyingSellingAndVoidingLoseNoMovement)
{
    if (!TestSupport::postgresAvailable())
        GTEST_SKIP() << "INVDESK_TEST_PG not set";
    TestSupport::TestRoot root(DbEngine::PostgreSQL);
    root.startProgramState();
    Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(1,'文具',1)"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,kc,blh) values(1,'钢笔','GB',100,1)"));
    Customer supplier;
    supplier.id = 1;
    supplier.khmc = QStringLiteral("甲供应商");
    supplier.gysbz = true;
    Customers::insert(supplier);

    constexpr int kRounds = 60;
    // Each workstation buys 1.25 and sells 0.5 per round, as the issue road does (inside a
    // transaction of its own invoice).
    auto trade = [&](const QSqlDatabase& db) {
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
    Workstation a(trade), b(trade);
    a.start();
    b.start();
    a.wait();
    b.wait();
    ASSERT_EQ(a.failure, QString());
    ASSERT_EQ(b.failure, QString());
    // 100 + 2 * 60 * (1.25 - 0.5)
    EXPECT_EQ(Stock::quantity(1), Money::fromYuan(190));
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from qy_jhd")).toInt(), 2 * kRounds);

    // Both void every order at the same time: each order is voided once.
    QList<int> orders;
    QSqlQuery q = Db::exec(QStringLiteral("select jhdxh from qy_jhd order by jhdxh"));
    while (q.next())
        orders << q.value(0).toInt();
    std::atomic<int> voided{0};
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
    EXPECT_EQ(voided.load(), 2 * kRounds);
    EXPECT_EQ(Db::scalar(QStringLiteral("select count(*) from qy_jhd")).toInt(), 0);
    // 190 - 120 * 1.25
    EXPECT_EQ(Stock::quantity(1), Money::fromYuan(40));
}

} // namespace
