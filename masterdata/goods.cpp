/*
 * Maps rows of the category table qy_blwh (key blh) and the goods table qy_blmx (key pluid) to
 * Category and Goods structs and back. categoryFrom and goodsFrom read the current row by column
 * name, while categoryParams and goodsParams build the named bind values shared by each table's
 * insert and update. Name lookups pick the lowest key when names repeat, and deletes run in their
 * own inTransaction while inserts and updates open none. The goods stock kc is written only by
 * insert, so an update leaves it as it is in the table.
 */
#include "masterdata/goods.h"

#include "masterdata/sqlrun.h"

#include <QSqlRecord>

namespace Masterdata {
namespace {
Category categoryFrom(const QSqlQuery& q)
{
    Category c;
    c.blh = q.value(QStringLiteral("blh")).toInt();
    c.blmc = q.value(QStringLiteral("blmc")).toString();
    c.price = Money::fromVariant(q.value(QStringLiteral("price")));
    // sm stays a raw QVariant so that a null column stays null rather than becoming 0.
    c.sm = q.value(QStringLiteral("sm"));
    c.bz = q.value(QStringLiteral("bz")).toString();
    return c;
}

QVariantMap categoryParams(const Category& c)
{
    return {{QStringLiteral("blh"), c.blh},
            {QStringLiteral("blmc"), c.blmc},
            {QStringLiteral("price"), c.price.toVariant()},
            {QStringLiteral("sm"), c.sm},
            {QStringLiteral("bz"), c.bz}};
}

Goods goodsFrom(const QSqlQuery& q)
{
    Goods g;
    g.pluid = q.value(QStringLiteral("pluid")).toInt();
    g.plumc = q.value(QStringLiteral("plumc")).toString();
    g.pyjm = q.value(QStringLiteral("pyjm")).toString();
    g.price = Money::fromVariant(q.value(QStringLiteral("price")));
    g.price1 = Money::fromVariant(q.value(QStringLiteral("price1")));
    g.jprice = Money::fromVariant(q.value(QStringLiteral("jprice")));
    // A null stock leaves g.kc unset, which keeps it distinct from a stock of 0.
    const QVariant kc = q.value(QStringLiteral("kc"));
    if (!kc.isNull())
        g.kc = Money::fromVariant(kc);
    g.tm = q.value(QStringLiteral("tm")).toString();
    // blh stays a raw QVariant, so goods without a category keep a null blh.
    g.blh = q.value(QStringLiteral("blh"));
    g.bz = q.value(QStringLiteral("bz")).toString();
    return g;
}

QVariantMap goodsParams(const Goods& g)
{
    // When pyjm is blank after trimming, the goods name is stored as the search code, so
    // searchSql's "pyjm like" can still find the goods. For example, pyjm "  " stores plumc
    // instead.
    const QString code = g.pyjm.trimmed().isEmpty() ? g.plumc : g.pyjm;
    return {{QStringLiteral("pluid"), g.pluid},
            {QStringLiteral("plumc"), g.plumc},
            {QStringLiteral("pyjm"), code},
            {QStringLiteral("price"), g.price.toVariant()},
            {QStringLiteral("price1"), g.price1.toVariant()},
            {QStringLiteral("jprice"), g.jprice.toVariant()},
            {QStringLiteral("tm"), g.tm},
            {QStringLiteral("blh"), g.blh},
            {QStringLiteral("bz"), g.bz}};
}
} // namespace

namespace Categories {
QList<Category> all(const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from qy_blwh order by blh"));
    QList<Category> list;
    while (q.next())
        list.append(categoryFrom(q));
    return list;
}

std::optional<Category> find(int blh, const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from qy_blwh where blh=:blh"), {{QStringLiteral("blh"), blh}});
    if (!q.next())
        return std::nullopt;
    return categoryFrom(q);
}

std::optional<Category> findByName(const QString& blmc, const QSqlDatabase& db)
{
    // When several categories share a name, order by blh makes the single next() land on the
    // lowest blh.
    QSqlQuery q = run(db, QStringLiteral("select * from qy_blwh where blmc=:blmc order by blh"),
                      {{QStringLiteral("blmc"), blmc}});
    if (!q.next())
        return std::nullopt;
    return categoryFrom(q);
}

void insert(const Category& c, const QSqlDatabase& db)
{
    run(db, QStringLiteral("insert into qy_blwh(blh,blmc,price,sm,bz) values(:blh,:blmc,:price,:sm,:bz)"),
        categoryParams(c));
}

void update(const Category& c, const QSqlDatabase& db)
{
    // blh is only the where-clause key here, so an update never changes a category's number.
    run(db, QStringLiteral("update qy_blwh set blmc=:blmc,price=:price,sm=:sm,bz=:bz where blh=:blh"),
        categoryParams(c));
}

bool hasGoods(int blh, const QSqlDatabase& db)
{
    // The category number is bound under the placeholder :id; any goods row in that category makes
    // the result true.
    return run(db, QStringLiteral("select * from qy_blmx where blh=:id"), {{QStringLiteral("id"), blh}}).next();
}

void remove(int blh, const QSqlDatabase& db)
{
    inTransaction(db, [&] {
        run(db, QStringLiteral("delete from qy_blwh where blh=:blh"), {{QStringLiteral("blh"), blh}});
    });
}
} // namespace Categories

namespace GoodsStore {
int nextPluid(const QSqlDatabase& db)
{
    return nextNumber(db, QStringLiteral("select max(pluid) as maxpluid from qy_blmx"));
}

std::optional<Goods> find(int pluid, const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from qy_blmx where pluid=:id"), {{QStringLiteral("id"), pluid}});
    if (!q.next())
        return std::nullopt;
    return goodsFrom(q);
}

std::optional<Goods> findByName(const QString& plumc, const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from qy_blmx where plumc=:plumc order by pluid"),
                      {{QStringLiteral("plumc"), plumc}});
    if (!q.next())
        return std::nullopt;
    return goodsFrom(q);
}

QList<Goods> all(const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from qy_blmx order by pluid"));
    QList<Goods> list;
    while (q.next())
        list.append(goodsFrom(q));
    return list;
}

void insert(const Goods& g, const QSqlDatabase& db)
{
    QVariantMap p = goodsParams(g);
    // kc is bound for the insert alone, and is null when the goods has no stock value.
    p.insert(QStringLiteral("kc"), g.kc ? g.kc->toVariant() : QVariant());
    run(db,
        QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,price,price1,jprice,kc,tm,blh,bz) "
                       "values(:pluid,:plumc,:pyjm,:price,:price1,:jprice,:kc,:tm,:blh,:bz)"),
        p);
}

void update(const Goods& g, const QSqlDatabase& db)
{
    // kc is absent from the set list, so editing goods never overwrites the stock held in the
    // table.
    run(db,
        QStringLiteral("update qy_blmx set plumc=:plumc,pyjm=:pyjm,price=:price,price1=:price1,jprice=:jprice,"
                       "tm=:tm,blh=:blh,bz=:bz where pluid=:pluid"),
        goodsParams(g));
}

bool hasPurchaseOrders(int pluid, const QSqlDatabase& db)
{
    // Any purchase order row with this pluid makes the result true.
    return run(db, QStringLiteral("select * from qy_jhd where pluid=:id"), {{QStringLiteral("id"), pluid}}).next();
}

void remove(int pluid, const QSqlDatabase& db)
{
    inTransaction(db, [&] {
        run(db, QStringLiteral("delete from qy_blmx where pluid=:id"), {{QStringLiteral("id"), pluid}});
    });
}

QString searchSql()
{
    // Returns SQL text only: the caller binds :blh and :pyjm. Because pyjm is compared with like,
    // any % or _ wildcard has to be part of the bound value.
    return QStringLiteral("select pluid, plumc, price, price1, jprice, kc, pyjm, blh from qy_blmx "
                          "where blh=:blh and pyjm like :pyjm order by pluid");
}
} // namespace GoodsStore

} // namespace Masterdata
