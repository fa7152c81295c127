/*
 * Maps each SettingKey to its place in sys_bmzd, whose rows hold an item (xm), a code (bm) and
 * content (nr), and reads and writes those rows. Every lookup starts at def, which finds the key's
 * entry in the static table. readByCode decides whether a setting is one exact (xm, bm) row or the
 * group of rows that share xm. Reads return nullopt when no row exists. Writes insert the row on
 * first use and update it afterwards, inside Db::transaction.
 */
#include "core/db/settingkeys.h"

#include "core/db/database.h"

#include <QSqlQuery>

namespace Settings {

const std::vector<SettingDef>& table()
{
    // Built once on first call and shared; each entry gives the key, its xm, its bm and whether
    // reads and writes use that exact code.
    static const std::vector<SettingDef> rows = {
        {SettingKey::AutoSaveCustomer, QStringLiteral("kp"), QStringLiteral("01"), true, {}},
        {SettingKey::AutoSaveItem, QStringLiteral("kp"), QStringLiteral("02"), true, {}},
        {SettingKey::AutoRefreshMain, QStringLiteral("kp"), QStringLiteral("03"), true, {}},
        {SettingKey::CopyPreviousItems, QStringLiteral("xt"), QStringLiteral("07"), true, QStringLiteral("0")},
        {SettingKey::FrameSize, QStringLiteral("size"), QStringLiteral("01"), false, QStringLiteral("65535")},
        {SettingKey::NetTimeout, QStringLiteral("timeout"), QStringLiteral("01"), false, QStringLiteral("0")},
        {SettingKey::ServerUrl, QStringLiteral("url"), QStringLiteral("01"), true,
         QStringLiteral("http://127.0.0.1:8090/skskkj")},
        {SettingKey::SerialTimeout, QStringLiteral("serial"), QStringLiteral("01"), false, QStringLiteral("30")},
        {SettingKey::RealTimeInvoicing, QStringLiteral("real"), QStringLiteral("01"), true, QStringLiteral("0")},
        {SettingKey::DelayFlag, QStringLiteral("delay"), QStringLiteral("01"), false, QStringLiteral("0")},
        {SettingKey::DeclareDeadline, QStringLiteral("bssx"), QStringLiteral("01"), false, {}},
        {SettingKey::HouseholdNo, QStringLiteral("fhbh"), QStringLiteral("01"), false, {}},
        {SettingKey::DefaultTemplate, QStringLiteral("default"), QStringLiteral("01"), false, {}},
        {SettingKey::SerialPort, QStringLiteral("com"), QStringLiteral("01"), false, {}},
        {SettingKey::BaudRate, QStringLiteral("baudrate"), QStringLiteral("01"), false, {}},
        {SettingKey::KeptXt, QStringLiteral("xt"), QStringLiteral("02"), true, {}},
        {SettingKey::KeptLh, QStringLiteral("lh"), QStringLiteral("01"), true, {}},
        {SettingKey::KeptKc, QStringLiteral("kc"), QStringLiteral("01"), false, {}},
        {SettingKey::NetLongWait, QStringLiteral("netwait"), QStringLiteral("01"), true, {}},
        {SettingKey::NetShortWait, QStringLiteral("netwait"), QStringLiteral("02"), true, {}},
        {SettingKey::KindName, QStringLiteral("fpdm"), {}, true, {}},
        {SettingKey::KindTables, QStringLiteral("bdy"), {}, true, {}},
    };
    return rows;
}

const SettingDef& def(SettingKey key)
{
    // A linear search; a key with no entry would get the first entry instead.
    for (const SettingDef& d : table())
        if (d.key == key)
            return d;
    return table().front(); // every key has a row
}

namespace {
std::optional<StoredSetting> first(QSqlQuery q)
{
    if (!q.next())
        return std::nullopt;
    // Column 0 is bm and column 1 is nr, in the order both selects list them.
    return StoredSetting{q.value(0).toString(), q.value(1).toString()};
}

QVariantMap keyOf(const SettingDef& d, const QString& code)
{
    return {{QStringLiteral("xm"), d.xm}, {QStringLiteral("bm"), code}};
}
} // namespace

std::optional<StoredSetting> row(SettingKey key)
{
    const SettingDef& d = def(key);
    // Code-bound keys read their exact (xm, bm) row; the others take the row with the lowest bm
    // under xm.
    if (d.readByCode)
        return row(key, d.bm);
    return first(Db::exec(QStringLiteral("select bm, nr from sys_bmzd where xm=:xm order by bm"),
                          {{QStringLiteral("xm"), d.xm}}));
}

std::optional<StoredSetting> row(SettingKey key, const QString& code)
{
    return first(Db::exec(QStringLiteral("select bm, nr from sys_bmzd where xm=:xm and bm=:bm"), keyOf(def(key), code)));
}

std::optional<QString> find(SettingKey key)
{
    if (const auto r = row(key))
        return r->value;
    return std::nullopt;
}

std::optional<QString> find(SettingKey key, const QString& code)
{
    if (const auto r = row(key, code))
        return r->value;
    return std::nullopt;
}

QString value(SettingKey key, const QString& fallback)
{
    // The fallback applies only when no row exists; an existing row with empty content is returned
    // as it is.
    return find(key).value_or(fallback);
}

namespace {
void insert(const SettingDef& d, const QString& code, const QString& value)
{
    QVariantMap params = keyOf(d, code);
    params.insert(QStringLiteral("nr"), value);
    // New rows always get bz '0'.
    Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values(:xm,:bm,:nr,'0')"), params);
}
} // namespace

void write(SettingKey key, const QString& value)
{
    const SettingDef& d = def(key);
    if (d.readByCode) {
        write(key, d.bm, value);
        return;
    }
    Db::transaction([&] {
        const QVariantMap xm{{QStringLiteral("xm"), d.xm}};
        // For group keys the count decides: with no row under xm, a row with the table's bm is
        // inserted; otherwise the update sets nr on every row with that xm.
        if (Db::scalar(QStringLiteral("select count(*) from sys_bmzd where xm=:xm"), xm).toInt() == 0) {
            insert(d, d.bm, value);
            return;
        }
        Db::exec(QStringLiteral("update sys_bmzd set nr=:nr where xm=:xm"), {{QStringLiteral("nr"), value}, {QStringLiteral("xm"), d.xm}});
    });
}

void write(SettingKey key, const QString& code, const QString& value)
{
    const SettingDef& d = def(key);
    // Count and write run in one transaction, or under a savepoint when the caller already holds a
    // transaction on this connection.
    Db::transaction([&] {
        QVariantMap params = keyOf(d, code);
        if (Db::scalar(QStringLiteral("select count(*) from sys_bmzd where xm=:xm and bm=:bm"), params).toInt() == 0) {
            insert(d, code, value);
            return;
        }
        params.insert(QStringLiteral("nr"), value);
        Db::exec(QStringLiteral("update sys_bmzd set nr=:nr where xm=:xm and bm=:bm"), params);
    });
}

} // namespace Settings
