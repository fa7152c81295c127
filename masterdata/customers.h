#pragma once
// Customers (dm_khxx) and invoice items (dm_kpxm): the rows behind the customer and
// item windows, and the small API the invoice entry uses:
//   Customers::findByName / Customers::addFromInvoice  - payer look-up and automatic saving,
//   openItemWindowFor(parent, name)                     - the item window for a typed item name.
// All functions throw DbError on a database failure.
#include "core/db/database.h"
#include "core/db/money.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;

namespace Masterdata {

struct Customer {
    int id = 0;
    QString nsrdjh;
    QString khmc;
    QString pyjm;
    QString khsbh;
    QString lxdz;
    QString lxdh;
    bool gysbz = false;
    bool xssbz = false;
    QString bz;
};

namespace Customers {
// max(id) + 1, or 1 for an empty table.
int nextId(const QSqlDatabase& db = Db::connection());
bool idTaken(int id, const QSqlDatabase& db = Db::connection());
// The first customer (lowest id) of the taxpayer with that name.
std::optional<Customer> findByName(const QString& taxpayerId, const QString& name,
                                   const QSqlDatabase& db = Db::connection());
std::optional<Customer> findById(int id, const QSqlDatabase& db = Db::connection());
// Suppliers (gysbz true) in number order.
QList<Customer> suppliers(const QSqlDatabase& db = Db::connection());
// Plain statements; the caller owns the transaction.
void insert(const Customer& c, const QSqlDatabase& db = Db::connection());
void update(const Customer& c, const QSqlDatabase& db = Db::connection());
// True when purchase orders name the customer as their supplier (a delete would orphan them).
bool hasPurchaseOrders(int id, const QSqlDatabase& db = Db::connection());
// Deletes in a transaction of its own.
void remove(int id, const QSqlDatabase& db = Db::connection());
// Saves a payer typed on an invoice as a new customer, in one transaction: the next number,
// pinyin initials in upper case, not a supplier, a reseller when `reseller`. Returns the number.
int addFromInvoice(const QString& taxpayerId, const QString& name, bool reseller,
                   const QSqlDatabase& db = Db::connection());
} // namespace Customers

struct InvoiceItem {
    int id = 0; // 0: not stored yet
    QString nsrdjh;
    QString xmmc;
    QVariant sm; // tax item index (szsmsyh); null when none
    QString dw;
    QString gg;
    Money dj;
};

namespace Items {
// The first item (lowest id) of the taxpayer with that name.
std::optional<InvoiceItem> findByName(const QString& taxpayerId, const QString& name,
                                      const QSqlDatabase& db = Db::connection());
// Insert when id is 0, else update by id; the caller owns the transaction.
void save(InvoiceItem& item, const QSqlDatabase& db = Db::connection());
// Deletes in a transaction of its own.
void remove(int id, const QSqlDatabase& db = Db::connection());
} // namespace Items

struct TaxItem {
    int szsmsyh = 0;
    QString jyxmzwmc;
    int sl = 0; // rate in hundredths of a percent
};

namespace TaxItems {
QList<TaxItem> all(const QSqlDatabase& db = Db::connection());
// "3.00%" for sl 300.
QString rateText(int sl);
} // namespace TaxItems

// Opens the invoice item window in add mode with `name` filled in, for the invoice entry.
// FormMode is restored and ItemPrefill cleared afterwards. True when the item was saved
// (ItemAddCancelled 0); false when the operator cancelled or closed the window.
bool openItemWindowFor(QWidget* parent, const QString& name);

} // namespace Masterdata
