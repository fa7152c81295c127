#pragma once
// Stock of the goods (qy_blmx.kc) and purchase orders (qy_jhd).
//
// Every movement is one atomic "kc = kc ± n" statement in the same transaction as the row
// it belongs to, so two workstations on one server database never lose a movement.
// Quantities are exact decimals (Money: ten-thousandths), never binary floating point.
//
// For the issue road (an invoice with goods lines being stored):
//   Stock::lowerByName(plumc, quantity, db)  - runs inside the caller's open transaction
//       (the invoice's own), lowering the stock of every goods with that name by the quantity;
//       a negative quantity (refund) raises it. Returns the number of goods rows changed.
//   Stock::quantityByName(plumc, db)         - the stock of the goods with that name (null
//       counts as 0), or nullopt when no goods has that name; for the stock check.
// Everything throws DbError on a database failure.
#include "core/db/database.h"
#include "core/db/money.h"

#include <QDate>
#include <QString>
#include <optional>

namespace Masterdata {

struct PurchaseOrder {
    int jhdxh = 0; // set by addPurchase
    int gysbh = 0;
    int pluid = 0;
    Money jhprice;
    Money jhsl;
    QString jsr;
    QDate jhrq;
    QString bz;
};

namespace Stock {
// Stores the order and raises the goods' stock by its quantity, in one transaction.
// A goods without recorded stock starts from 0.
void addPurchase(PurchaseOrder& order, const QSqlDatabase& db = Db::connection());

enum class VoidResult {
    Voided,        // order deleted, stock lowered by its quantity
    Refused,       // the stock is below the order's quantity: nothing changed
    NothingChanged // goods missing, stock null, or the order no longer exists
};
// Deletes the order and lowers the goods' stock by its quantity, in one transaction.
// The stock check and the lowering are one statement, so a concurrent sale cannot take
// the stock below zero through a void, and a second void of the same order changes nothing.
VoidResult voidPurchase(int jhdxh, const QSqlDatabase& db = Db::connection());

// Sets the stock of one goods to a counted value, in one transaction.
void setQuantity(int pluid, Money quantity, const QSqlDatabase& db = Db::connection());

// The current stock of one goods: nullopt when the goods is missing or has no stock recorded.
std::optional<Money> quantity(int pluid, const QSqlDatabase& db = Db::connection());

// For the issue road, see above.
int lowerByName(const QString& plumc, Money quantity, const QSqlDatabase& db = Db::connection());
std::optional<Money> quantityByName(const QString& plumc, const QSqlDatabase& db = Db::connection());
} // namespace Stock

} // namespace Masterdata
