/*
 * Maps rows of the customer table dm_khxx, the invoice item table dm_kpxm and the tax item table
 * fp_qyyphd to plain structs and back. Row readers turn a query's current record into a struct,
 * and customerParams builds one set of named bind values that both the customer insert and the
 * customer update use. Each public function passes SQL with named placeholders and a parameter map
 * to run, then steps the returned query with next(). Deletes and addFromInvoice wrap their
 * statements in inTransaction, while insert, update and Items::save open no transaction of their
 * own.
 */
#include "masterdata/customers.h"

#include "core/helpers/helpers.h"
#include "masterdata/sqlrun.h"

#include <QSqlRecord>

namespace Masterdata {
namespace {
// Reads columns by name from the row the query currently stands on, so the caller must have had
// next() return true first; the column order of "select *" does not matter.
Customer customerFrom(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    Customer c;
    c.id = r.value(QStringLiteral("id")).toInt();
    c.nsrdjh = r.value(QStringLiteral("nsrdjh")).toString();
    c.khmc = r.value(QStringLiteral("khmc")).toString();
    c.pyjm = r.value(QStringLiteral("pyjm")).toString();
    c.khsbh = r.value(QStringLiteral("khsbh")).toString();
    c.lxdz = r.value(QStringLiteral("lxdz")).toString();
    c.lxdh = r.value(QStringLiteral("lxdh")).toString();
    // The flags are read back with QVariant::toBool, so a stored 1 and a stored true both read as
    // true.
    c.gysbz = r.value(QStringLiteral("gysbz")).toBool();
    c.xssbz = r.value(QStringLiteral("xssbz")).toBool();
    c.bz = r.value(QStringLiteral("bz")).toString();
    return c;
}

QVariantMap customerParams(const Customer& c)
{
    // All ten columns, id included, go into one map, so the same map binds the insert's values and
    // the update's where-clause key. The flags pass through Dialect::boolValue, the same
    // conversion suppliers() uses for its filter, so a flag written here is matched by that
    // filter.
    return {{QStringLiteral("id"), c.id},
            {QStringLiteral("nsrdjh"), c.nsrdjh},
            {QStringLiteral("khmc"), c.khmc},
            {QStringLiteral("pyjm"), c.pyjm},
            {QStringLiteral("khsbh"), c.khsbh},
            {QStringLiteral("lxdz"), c.lxdz},
            {QStringLiteral("lxdh"), c.lxdh},
            {QStringLiteral("gysbz"), Dialect::boolValue(c.gysbz)},
            {QStringLiteral("xssbz"), Dialect::boolValue(c.xssbz)},
            {QStringLiteral("bz"), c.bz}};
}

InvoiceItem itemFrom(const QSqlQuery& q)
{
    const QSqlRecord r = q.record();
    InvoiceItem i;
    i.id = r.value(QStringLiteral("id")).toInt();
    i.nsrdjh = r.value(QStringLiteral("nsrdjh")).toString();
    i.xmmc = r.value(QStringLiteral("xmmc")).toString();
    // sm stays a raw QVariant so that a null column keeps meaning "no tax item" instead of
    // becoming 0 as toInt would make it.
    i.sm = r.value(QStringLiteral("sm"));
    i.dw = r.value(QStringLiteral("dw")).toString();
    // gg is read only when the result has such a column; when it has none, gg stays an empty
    // string.
    if (r.indexOf(QStringLiteral("gg")) >= 0)
        i.gg = r.value(QStringLiteral("gg")).toString();
    i.dj = Money::fromVariant(r.value(QStringLiteral("dj")));
    return i;
}
} // namespace

namespace Customers {
int nextId(const QSqlDatabase& db)
{
    return nextNumber(db, QStringLiteral("select max(id) as maxid from dm_khxx"));
}

bool idTaken(int id, const QSqlDatabase& db)
{
    // Tests existence only: true as soon as the select yields one row, and the row itself is never
    // read.
    return run(db, QStringLiteral("select * from dm_khxx where id=:id"), {{QStringLiteral("id"), id}}).next();
}

std::optional<Customer> findByName(const QString& taxpayerId, const QString& name, const QSqlDatabase& db)
{
    // When several rows of the taxpayer share a name, order by id makes the single next() land on
    // the lowest id.
    QSqlQuery q = run(db, QStringLiteral("select * from dm_khxx where nsrdjh=:nsrdjh and khmc=:khmc order by id"),
                      {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("khmc"), name}});
    if (!q.next())
        return std::nullopt;
    return customerFrom(q);
}

std::optional<Customer> findById(int id, const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from dm_khxx where id=:id"), {{QStringLiteral("id"), id}});
    if (!q.next())
        return std::nullopt;
    return customerFrom(q);
}

QList<Customer> suppliers(const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from dm_khxx where gysbz=:gysbz order by id"),
                      {{QStringLiteral("gysbz"), Dialect::boolValue(true)}});
    QList<Customer> list;
    while (q.next())
        list.append(customerFrom(q));
    return list;
}

void insert(const Customer& c, const QSqlDatabase& db)
{
    run(db,
        QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc,pyjm,khsbh,lxdz,lxdh,gysbz,xssbz,bz) "
                       "values(:id,:nsrdjh,:khmc,:pyjm,:khsbh,:lxdz,:lxdh,:gysbz,:xssbz,:bz)"),
        customerParams(c));
}

void update(const Customer& c, const QSqlDatabase& db)
{
    run(db,
        QStringLiteral("update dm_khxx set nsrdjh=:nsrdjh,khmc=:khmc,pyjm=:pyjm,khsbh=:khsbh,lxdz=:lxdz,"
                       "lxdh=:lxdh,gysbz=:gysbz,xssbz=:xssbz,bz=:bz where id=:id"),
        customerParams(c));
}

bool hasPurchaseOrders(int id, const QSqlDatabase& db)
{
    // Any qy_jhd row whose gysbh holds this id makes the result true.
    return run(db, QStringLiteral("select * from qy_jhd where gysbh=:id"), {{QStringLiteral("id"), id}}).next();
}

void remove(int id, const QSqlDatabase& db)
{
    inTransaction(db, [&] {
        run(db, QStringLiteral("delete from dm_khxx where id=:id"), {{QStringLiteral("id"), id}});
    });
}

int addFromInvoice(const QString& taxpayerId, const QString& name, bool reseller, const QSqlDatabase& db)
{
    int id = 0;
    // The nextId read and the insert that takes that number run in the same transaction. id is set
    // inside the lambda and returned after the transaction has finished.
    inTransaction(db, [&] {
        id = nextId(db);
        run(db,
            QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc,pyjm,gysbz,xssbz) "
                           "values(:id,:nsrdjh,:khmc,:pyjm,:gysbz,:xssbz)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("nsrdjh"), taxpayerId},
             {QStringLiteral("khmc"), name},
             {QStringLiteral("pyjm"), PinyinInitials(name.trimmed()).toUpper()},
             {QStringLiteral("gysbz"), Dialect::boolValue(false)},
             {QStringLiteral("xssbz"), Dialect::boolValue(reseller)}});
    });
    return id;
}
} // namespace Customers

namespace Items {
std::optional<InvoiceItem> findByName(const QString& taxpayerId, const QString& name, const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from dm_kpxm where nsrdjh=:nsrdjh and xmmc=:xmmc order by id"),
                      {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("xmmc"), name}});
    if (!q.next())
        return std::nullopt;
    return itemFrom(q);
}

void save(InvoiceItem& item, const QSqlDatabase& db)
{
    QVariantMap p{{QStringLiteral("nsrdjh"), item.nsrdjh}, {QStringLiteral("xmmc"), item.xmmc},
                  {QStringLiteral("sm"), item.sm},         {QStringLiteral("dw"), item.dw},
                  {QStringLiteral("gg"), item.gg},         {QStringLiteral("dj"), item.dj.toVariant()}};
    // An id of 0 marks an item that was never stored: the insert lets the database assign the key,
    // and insertedId writes it back into item.id, so a second save of the same object updates that
    // row instead of adding another.
    if (item.id == 0) {
        QSqlQuery q = run(db, QStringLiteral("insert into dm_kpxm(nsrdjh,xmmc,sm,dw,gg,dj) "
                                             "values(:nsrdjh,:xmmc,:sm,:dw,:gg,:dj)"), p);
        item.id = insertedId(db, q);
        return;
    }
    // id is added only for the update, where it is the where-clause key; the insert leaves it out.
    p.insert(QStringLiteral("id"), item.id);
    run(db, QStringLiteral("update dm_kpxm set nsrdjh=:nsrdjh,xmmc=:xmmc,sm=:sm,dw=:dw,gg=:gg,dj=:dj where id=:id"), p);
}

void remove(int id, const QSqlDatabase& db)
{
    inTransaction(db, [&] {
        run(db, QStringLiteral("delete from dm_kpxm where id=:id"), {{QStringLiteral("id"), id}});
    });
}
} // namespace Items

namespace TaxItems {
QList<TaxItem> all(const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select * from fp_qyyphd order by szsmsyh"));
    QList<TaxItem> list;
    while (q.next()) {
        TaxItem t;
        t.szsmsyh = q.value(QStringLiteral("szsmsyh")).toInt();
        t.jyxmzwmc = q.value(QStringLiteral("jyxmzwmc")).toString();
        t.sl = q.value(QStringLiteral("sl")).toInt();
        list.append(t);
    }
    return list;
}

// Turns hundredths of a percent into text. For example, 1350 gives whole 13 and frac 50, so
// "13.50%"; -150 gives whole -1, which carries the sign, and frac 50, so "-1.50%".
QString rateText(int sl)
{
    const int whole = sl / 100;
    // qAbs is needed because C++ % keeps the dividend's sign: -150 % 100 is -50.
    const int frac = qAbs(sl % 100);
    return QStringLiteral("%1%2.%3%")
        .arg(sl < 0 && whole == 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(frac, 2, 10, QLatin1Char('0'));
}
} // namespace TaxItems

} // namespace Masterdata
