// Master data figures on a fresh database (SQLite, and PostgreSQL when INVDESK_TEST_PG is set):
// opening the goods list and searching by pinyin code over N goods, purchase orders with their
// stock movement, voids, and the stock lowering of the issue road.
// Usage: stock_bench [goods=10000] [rounds=500]
#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/widgets/scripteddialogs.h"
#include "core/logging.h"
#include "masterdata/goodsbrowser.h"
#include "masterdata/stock.h"
#include "masterdata/tfrmdpwh.h"
#include "tests/support/testroot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

using namespace Masterdata;

namespace {
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Inserts two categories and `count` goods in one transaction, reusing one prepared statement for
// every row. Every 50th good (pluid 50, 100, …) goes to category 2 and the rest to category 1.
// With the default 10000 goods, the first category therefore holds 9800.
void loadGoods(int count)
{
    Db::transaction([&] {
        Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(1,'大类',1)"));
        Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc,sm) values(2,'小类',1)"));
        QSqlQuery q(Db::connection());
        q.prepare(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,price,price1,jprice,kc,blh) "
                                 "values(:p,:n,:c,'12.5','11','8','100',:b)"));
        for (int i = 1; i <= count; ++i) {
            q.bindValue(QStringLiteral(":p"), i);
            q.bindValue(QStringLiteral(":n"), QStringLiteral("商品%1").arg(i));
            q.bindValue(QStringLiteral(":c"), QStringLiteral("SP%1").arg(i));
            q.bindValue(QStringLiteral(":b"), i % 50 == 0 ? 2 : 1);
            // A failed insert throws DbError out of the transaction lambda, which ends the load.
            if (!q.exec())
                throw DbError(q.lastError().text());
        }
    });
}

void run(DbEngine engine, int goods, int rounds)
{
    TestSupport::TestRoot root(engine);
    // loadGoods writes through Db, so program state is started first on this engine's fresh root.
    root.startProgramState();
    loadGoods(goods);
    std::printf("%s, %d goods\n", TestSupport::engineName(engine), goods);

    QElapsedTimer t;
    t.start();
    // Only the window's construction is timed here; the printed row count shows that its browser
    // opens already filled with the first category.
    TfrmDpwh list;
    std::printf("  goods list opened (first category, %d goods): %.1f ms\n", list.browser->rowCount(), ms(t));
    t.restart();
    list.browser->edtPyjm->setText(QStringLiteral("99"));
    list.browser->bbtnFindClick();
    std::printf("  pinyin search \"99\" (%d found): %.1f ms\n", list.browser->rowCount(), ms(t));

    QList<int> orders;
    t.restart();
    for (int i = 0; i < rounds; ++i) {
        PurchaseOrder o;
        o.gysbh = 1;
        // pluid cycles through 1..goods. With 500 rounds and 10000 goods, only goods 1..500 get
        // orders. With more rounds than goods, a good gets several orders.
        o.pluid = 1 + i % goods;
        o.jhprice = Money::fromYuan(8);
        o.jhsl = *Money::parse(QStringLiteral("2.5"));
        o.jhrq = QDate::currentDate();
        Stock::addPurchase(o);
        // The order number is read from o after addPurchase and kept for the void loop.
        orders << o.jhdxh;
    }
    const double purchase = ms(t);
    t.restart();
    for (int id : orders)
        Stock::voidPurchase(id);
    const double voids = ms(t);
    t.restart();
    for (int i = 0; i < rounds; ++i)
        Db::transaction([&] { Stock::lowerByName(QStringLiteral("商品%1").arg(1 + i % goods), Money::fromYuan(1)); });
    const double sales = ms(t);
    std::printf("  purchase orders: %.3f ms each; voids: %.3f ms each; stock lowering by name: %.3f ms each\n",
                purchase / rounds, voids / rounds, sales / rounds);
}
} // namespace

int main(int argc, char** argv)
{
    // Keeps a QT_QPA_PLATFORM that is already set and otherwise picks offscreen, so the windows
    // can be built without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int goods = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 500;
    QTemporaryDir logRoot;
    Log::configure(logRoot.path());
    // Held for the whole run, across every engine's pass.
    ScopedScriptedDialogs dialogs;
    for (DbEngine e : TestSupport::engines())
        run(e, goods, rounds);
    Log::shutdown();
    return 0;
}
