/*
 * Moves goods stock in qy_blmx.kc alongside purchase orders in qy_jhd. Adding and voiding
 * purchases and setting a counted quantity each run in a transaction of their own, while
 * lowerByName relies on the caller's. Each movement is a single update computed from the stored
 * value, with the bound quantity cast to numeric and the result rounded to four decimals.
 */
#include "masterdata/stock.h"

#include "masterdata/sqlrun.h"

namespace Masterdata {
namespace Stock {
namespace {
// Rounded to the column's four decimals, so a value kept as a floating-point number by the
// embedded engine never drifts from the exact decimal.
const QString kMovement = QStringLiteral("round(coalesce(kc,0) + cast(:kc as numeric), 4)");

QVariantMap movement(int pluid, Money n)
{
    return {{QStringLiteral("id"), pluid}, {QStringLiteral("kc"), n.toVariant()}};
}
} // namespace

void addPurchase(PurchaseOrder& order, const QSqlDatabase& db)
{
    inTransaction(db, [&] {
        QSqlQuery insert = run(db,
            QStringLiteral("insert into qy_jhd(gysbh,pluid,jhprice,jhsl,jsr,jhrq,bz) "
                           "values(:gysbh,:pluid,:jhprice,:jhsl,:jsr,:jhrq,:bz)"),
            {{QStringLiteral("gysbh"), order.gysbh},
             {QStringLiteral("pluid"), order.pluid},
             {QStringLiteral("jhprice"), order.jhprice.toVariant()},
             {QStringLiteral("jhsl"), order.jhsl.toVariant()},
             {QStringLiteral("jsr"), order.jsr},
             {QStringLiteral("jhrq"), order.jhrq},
             {QStringLiteral("bz"), order.bz}});
        // Read straight after the insert on the same connection, so the number is the one this
        // insert was given.
        order.jhdxh = insertedId(db, insert);
        run(db, QStringLiteral("update qy_blmx set kc=") + kMovement + QStringLiteral(" where pluid=:id"),
            movement(order.pluid, order.jhsl));
    });
}

VoidResult voidPurchase(int jhdxh, const QSqlDatabase& db)
{
    // The order and the stock are first read outside the transaction as a pre-check. Stock 3
    // against an order of 5 is refused without touching anything.
    QSqlQuery order = run(db, QStringLiteral("select pluid, jhsl from qy_jhd where jhdxh=:id"),
                          {{QStringLiteral("id"), jhdxh}});
    if (!order.next())
        return VoidResult::NothingChanged;
    const int pluid = order.value(0).toInt();
    const Money jhsl = Money::fromVariant(order.value(1));
    const auto stock = quantity(pluid, db);
    if (!stock)
        return VoidResult::NothingChanged;
    if (*stock < jhsl)
        return VoidResult::Refused;

    VoidResult result = VoidResult::Voided;
    // Stop aborts the transaction: inTransaction rolls back and rethrows it, and the catch below
    // returns the result set just before the throw.
    struct Stop {};
    try {
        inTransaction(db, [&] {
            QSqlQuery del = run(db, QStringLiteral("delete from qy_jhd where jhdxh=:id"), {{QStringLiteral("id"), jhdxh}});
            // If no row was deleted, another void got there first, so the result is
            // NothingChanged.
            if (del.numRowsAffected() == 0) {
                result = VoidResult::NothingChanged;
                throw Stop{};
            }
            // The guard repeats the stock check inside the statement. Stock lowered since the
            // pre-check makes the update match no row, and the rollback then restores the deleted
            // order. Stock 10 and an order of 4 leave 6.
            QSqlQuery upd = run(db,
                                QStringLiteral("update qy_blmx set kc=round(kc - cast(:kc as numeric), 4) "
                                               "where pluid=:id and round(kc, 4) >= cast(:atleast as numeric)"),
                                {{QStringLiteral("id"), pluid},
                                 {QStringLiteral("kc"), jhsl.toVariant()},
                                 {QStringLiteral("atleast"), jhsl.toVariant()}});
            if (upd.numRowsAffected() == 0) {
                result = VoidResult::Refused;
                throw Stop{};
            }
        });
    } catch (const Stop&) {
    }
    return result;
}

void setQuantity(int pluid, Money n, const QSqlDatabase& db)
{
    // Overwrites kc with the counted value. A pluid with no row changes nothing and raises no
    // error.
    inTransaction(db, [&] {
        run(db, QStringLiteral("update qy_blmx set kc=:kc where pluid=:pluid"),
            {{QStringLiteral("kc"), n.toVariant()}, {QStringLiteral("pluid"), pluid}});
    });
}

std::optional<Money> quantity(int pluid, const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select kc from qy_blmx where pluid=:id"), {{QStringLiteral("id"), pluid}});
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return Money::fromVariant(q.value(0));
}

int lowerByName(const QString& plumc, Money n, const QSqlDatabase& db)
{
    // Runs without a transaction of its own and without a lower bound: null stock counts as 0, so
    // lowering it by 2 gives -2.
    QSqlQuery q = run(db,
                      QStringLiteral("update qy_blmx set kc=round(coalesce(kc,0) - cast(:kc as numeric), 4) "
                                     "where plumc=:plumc"),
                      {{QStringLiteral("kc"), n.toVariant()}, {QStringLiteral("plumc"), plumc}});
    return q.numRowsAffected();
}

std::optional<Money> quantityByName(const QString& plumc, const QSqlDatabase& db)
{
    QSqlQuery q = run(db, QStringLiteral("select kc from qy_blmx where plumc=:plumc"), {{QStringLiteral("plumc"), plumc}});
    // Only the first row with the name is read. A null stock goes to Money::fromVariant as it is,
    // where quantity would give nullopt.
    if (!q.next())
        return std::nullopt;
    return Money::fromVariant(q.value(0));
}
} // namespace Stock
} // namespace Masterdata
