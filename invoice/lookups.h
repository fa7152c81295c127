#pragma once
// Master-data look-ups of the invoice form: customers by pinyin initials, new customers saved
// from the payer field, invoice items and goods with their prices.
#include "core/db/money.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Invoice {

// Names of the taxpayer's customers (empty names skipped).
QStringList customerNames(const QString& taxpayerId);
// Customers whose pinyin initials begin with `initials` (the typed text, trimmed).
QStringList customersByInitials(const QString& taxpayerId, const QString& initials);
// Identity number of a customer of that name (any taxpayer), when it has one.
std::optional<QString> customerIdentity(const QString& name);
bool customerExists(const QString& taxpayerId, const QString& name);
// Saves a new customer in one transaction (next id = max + 1). False on any database error
// (rolled back; the error is logged).
bool saveNewCustomer(const QString& taxpayerId, const QString& name, bool inventoryOn);

// Invoice item names of the taxpayer.
QStringList itemNames(const QString& taxpayerId);
struct ItemInfo {
    QString unit;  // dw
    QString spec;  // gg
    Money price;   // dj
};
std::optional<ItemInfo> findItem(const QString& taxpayerId, const QString& name);

// Goods in stock followed by every category name (inventory mode).
QStringList goodsNames();
QStringList goodsByInitials(const QString& initials);
// Price of goods of that name, else of the category of that name; nullopt when neither exists.
std::optional<Money> goodsPrice(const QString& name);

} // namespace Invoice
