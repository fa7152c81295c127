#include "core/db/settingkeys.h"

#include "core/db/database.h"

#include <QSqlQuery>

namespace Settings {

const std::vector<SettingDef>& table()
{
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
    };
    return rows;
}

const SettingDef& def(SettingKey key)
{
    for (const SettingDef& d : table())
        if (d.key == key)
            return d;
    return table().front(); // every key has a row
}

std::optional<QString> find(SettingKey key)
{
    const SettingDef& d = def(key);
    QSqlQuery q = d.readByCode
        ? Db::exec(QStringLiteral("select nr from sys_bmzd where xm=:xm and bm=:bm"),
                   {{QStringLiteral("xm"), d.xm}, {QStringLiteral("bm"), d.bm}})
        : Db::exec(QStringLiteral("select nr from sys_bmzd where xm=:xm"), {{QStringLiteral("xm"), d.xm}});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

QString value(SettingKey key, const QString& current)
{
    return find(key).value_or(current);
}

void write(SettingKey key, const QString& value)
{
    const SettingDef& d = def(key);
    if (d.readByCode)
        Db::exec(QStringLiteral("update sys_bmzd set nr=:nr where xm=:xm and bm=:bm"),
                 {{QStringLiteral("nr"), value}, {QStringLiteral("xm"), d.xm}, {QStringLiteral("bm"), d.bm}});
    else
        Db::exec(QStringLiteral("update sys_bmzd set nr=:nr where xm=:xm"),
                 {{QStringLiteral("nr"), value}, {QStringLiteral("xm"), d.xm}});
}

} // namespace Settings
