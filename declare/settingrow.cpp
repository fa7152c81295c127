/*
 * Writes a settings value. When the database has no row for the key, it inserts one built from the
 * key's definition, with bz set to 0; otherwise it updates the value through Settings::write.
 */
#include "declare/settingrow.h"

#include "core/db/database.h"

namespace SettingRow {

void write(SettingKey key, const QString& value)
{
    if (!Settings::find(key)) {
        const SettingDef& d = Settings::def(key);
        Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values(:xm,:bm,:nr,:bz)"),
                 {{QStringLiteral("xm"), d.xm}, {QStringLiteral("bm"), d.bm}, {QStringLiteral("nr"), value},
                  {QStringLiteral("bz"), QStringLiteral("0")}});
        return;
    }
    Settings::write(key, value);
}

} // namespace SettingRow
