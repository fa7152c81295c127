/*
 * Runs the parameterised look-up queries behind the invoice form's customer, item and goods lists.
 * column() drains a query into the values of one named column. The initials searches upper-case
 * both sides and append % to match a prefix. Single-row look-ups return nullopt or false when no
 * row matches. saveNewCustomer turns a DbError from the customer module into a logged false.
 */
#include "invoice/lookups.h"

#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "masterdata/customers.h"

#include <QSqlRecord>

namespace Invoice {

namespace {
// The query is taken by value and advanced here, so each call consumes its own result. With
// skipEmpty false, empty values are kept too.
QStringList column(QSqlQuery q, const QString& name, bool skipEmpty = true)
{
    QStringList out;
    while (q.next()) {
        const QString v = q.value(name).toString();
        if (!skipEmpty || !v.isEmpty())
            out << v;
    }
    return out;
}

// Initials match in either case on every engine (PostgreSQL compares case-sensitively).
QString likePrefix(const QString& text) { return text.trimmed().toUpper() + QStringLiteral("%"); }
} // namespace

QStringList customerNames(const QString& taxpayerId)
{
    // This is the only customer list that drops empty names.
    return column(Db::exec(QStringLiteral("select * from dm_khxx where nsrdjh=:nsrdjh"),
                           {{QStringLiteral("nsrdjh"), taxpayerId}}),
                  QStringLiteral("khmc"));
}

QStringList customersByInitials(const QString& taxpayerId, const QString& initials)
{
    // Unlike customerNames, empty names are kept here.
    return column(Db::exec(QStringLiteral("select * from dm_khxx where nsrdjh=:nsrdjh and upper(pyjm) like :pyjm"),
                           {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("pyjm"), likePrefix(initials)}}),
                  QStringLiteral("khmc"), false);
}

std::optional<QString> customerIdentity(const QString& name)
{
    // Matches by name across all taxpayers and reads only the first row, so with duplicate names
    // the result depends on row order.
    QSqlQuery q = Db::exec(QStringLiteral("select * from dm_khxx where khmc=:khmc"), {{QStringLiteral("khmc"), name}});
    if (!q.next())
        return std::nullopt;
    const QVariant v = q.value(QStringLiteral("khsbh"));
    // Only a null khsbh gives nullopt; an empty string is returned as an empty text.
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

bool customerExists(const QString& taxpayerId, const QString& name)
{
    QSqlQuery q = Db::exec(QStringLiteral("select * from dm_khxx where nsrdjh=:nsrdjh and khmc=:khmc"),
                           {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("khmc"), name}});
    return q.next();
}

bool saveNewCustomer(const QString& taxpayerId, const QString& name, bool inventoryOn)
{
    try {
        Masterdata::Customers::addFromInvoice(taxpayerId, name, inventoryOn);
        return true;
    } catch (const DbError& e) {
        Log::error(QStringLiteral("客户信息保存失败: ") + e.text());
        return false;
    }
}

QStringList itemNames(const QString& taxpayerId)
{
    return column(Db::exec(QStringLiteral("select * from dm_kpxm where nsrdjh=:nsrdjh"),
                           {{QStringLiteral("nsrdjh"), taxpayerId}}),
                  QStringLiteral("xmmc"), false);
}

std::optional<ItemInfo> findItem(const QString& taxpayerId, const QString& name)
{
    QSqlQuery q = Db::exec(QStringLiteral("select * from dm_kpxm where nsrdjh=:nsrdjh and xmmc=:xmmc"),
                           {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("xmmc"), name}});
    if (!q.next())
        return std::nullopt;
    const QSqlRecord r = q.record();
    ItemInfo info;
    // Missing dw or gg columns give empty texts; dj is read without such a check.
    info.unit = r.indexOf(QStringLiteral("dw")) >= 0 ? r.value(QStringLiteral("dw")).toString() : QString();
    info.spec = r.indexOf(QStringLiteral("gg")) >= 0 ? r.value(QStringLiteral("gg")).toString() : QString();
    info.price = Money::fromVariant(r.value(QStringLiteral("dj")));
    return info;
}

QStringList goodsNames()
{
    // Goods in stock (kc>0) come first, then every category name; a name found in both lists
    // appears twice.
    QStringList names = column(Db::exec(QStringLiteral("select * from qy_blmx where kc>0")), QStringLiteral("plumc"), false);
    names += column(Db::exec(QStringLiteral("select * from qy_blwh")), QStringLiteral("blmc"), false);
    return names;
}

QStringList goodsByInitials(const QString& initials)
{
    // Unlike goodsNames, this search does not filter on stock.
    return column(Db::exec(QStringLiteral("select * from qy_blmx where upper(pyjm) like :pyjm"),
                           {{QStringLiteral("pyjm"), likePrefix(initials)}}),
                  QStringLiteral("plumc"), false);
}

std::optional<Money> goodsPrice(const QString& name)
{
    QSqlQuery g = Db::exec(QStringLiteral("select * from qy_blmx where plumc=:plumc"), {{QStringLiteral("plumc"), name}});
    // Goods take precedence over a category with the same name.
    if (g.next())
        return Money::fromVariant(g.value(QStringLiteral("price")));
    QSqlQuery c = Db::exec(QStringLiteral("select * from qy_blwh where blmc=:blmc"), {{QStringLiteral("blmc"), name}});
    if (c.next())
        return Money::fromVariant(c.value(QStringLiteral("price")));
    return std::nullopt;
}

} // namespace Invoice
