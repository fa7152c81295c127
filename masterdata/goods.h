#pragma once
// Goods categories (qy_blwh) and goods (qy_blmx). Throws DbError on database failures.
// The invoice entry and the issue road look goods and categories up by name
// (GoodsStore::findByName, Categories::findByName); the stock itself moves through stock.h.
#include "core/db/database.h"
#include "core/db/money.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace Masterdata {

struct Category {
    int blh = 0;
    QString blmc;
    Money price;
    QVariant sm; // null when no tax item
    QString bz;
};

struct Goods {
    int pluid = 0;
    QString plumc;
    QString pyjm;
    Money price;
    Money price1;
    Money jprice;
    std::optional<Money> kc; // nullopt: no stock recorded
    QString tm;
    QVariant blh;
    QString bz;
};

namespace Categories {
// In table order (by number).
QList<Category> all(const QSqlDatabase& db = Db::connection());
std::optional<Category> find(int blh, const QSqlDatabase& db = Db::connection());
// The first category with that name (the invoice entry's goods look-up).
std::optional<Category> findByName(const QString& blmc, const QSqlDatabase& db = Db::connection());
// The caller owns the transaction.
void insert(const Category& c, const QSqlDatabase& db = Db::connection());
void update(const Category& c, const QSqlDatabase& db = Db::connection());
bool hasGoods(int blh, const QSqlDatabase& db = Db::connection());
// Deletes in a transaction of its own.
void remove(int blh, const QSqlDatabase& db = Db::connection());
} // namespace Categories

namespace GoodsStore {
// max(pluid) + 1, or 1 for an empty table or a null maximum.
int nextPluid(const QSqlDatabase& db = Db::connection());
std::optional<Goods> find(int pluid, const QSqlDatabase& db = Db::connection());
// The first goods with that name (invoice lines name their goods).
std::optional<Goods> findByName(const QString& plumc, const QSqlDatabase& db = Db::connection());
QList<Goods> all(const QSqlDatabase& db = Db::connection());
// Insert writes every column; update leaves the stock quantity alone.
// An empty (trimmed) pinyin code is stored as the goods name. The caller owns the transaction.
void insert(const Goods& g, const QSqlDatabase& db = Db::connection());
void update(const Goods& g, const QSqlDatabase& db = Db::connection());
bool hasPurchaseOrders(int pluid, const QSqlDatabase& db = Db::connection());
// Deletes in a transaction of its own.
void remove(int pluid, const QSqlDatabase& db = Db::connection());
// The goods list's query: goods of category `blh` whose pinyin code is like `pattern`.
QString searchSql();
} // namespace GoodsStore

} // namespace Masterdata
