#pragma once
// The sys_bmzd rows the program reads, as one table: key, code, and the value
// the upgrade writes when the row is missing. Every reader goes through here.
#include <QString>
#include <optional>
#include <vector>

enum class SettingKey {
    AutoSaveCustomer,  // kp/01
    AutoSaveItem,      // kp/02
    AutoRefreshMain,   // kp/03
    CopyPreviousItems, // xt/07
    FrameSize,         // size
    NetTimeout,        // timeout
    ServerUrl,         // url/01
    SerialTimeout,     // serial
    RealTimeInvoicing, // real/01
    DelayFlag,         // delay
    DeclareDeadline,   // bssx
    HouseholdNo,       // fhbh
    DefaultTemplate,   // default
    SerialPort,        // com
};

struct SettingDef {
    SettingKey key;
    QString xm;
    QString bm;          // code written with a new row
    bool readByCode;     // readers also match bm
    QString initial;     // written by the upgrade when no row exists; empty: none
};

namespace Settings {
const std::vector<SettingDef>& table();
const SettingDef& def(SettingKey key);
// The stored value, or nothing when the row is missing.
std::optional<QString> find(SettingKey key);
// The stored value, or `current` when the row is missing.
QString value(SettingKey key, const QString& current = QString());
// Updates the stored value (the row must exist).
void write(SettingKey key, const QString& value);
} // namespace Settings
