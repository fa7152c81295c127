#pragma once
// Writing a settings value of the device dialogs (sys_bmzd).
#include "core/db/settingkeys.h"

namespace SettingRow {
// Settings::write; a database without the row gets one (with the key's code), so a value the
// device accepted is never dropped. Throws DbError.
void write(SettingKey key, const QString& value);
} // namespace SettingRow
