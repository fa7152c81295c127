#pragma once
// The settings dictionary sys_bmzd (xm key, bm code, nr value, bz remark) and its
// one API. Every row the program reads or writes is a key of this table, and every
// reader and writer goes through Settings:: — except the upgrade steps
// (core/db/upgrade.cpp), which create missing rows with their own statements.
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
    BaudRate,          // baudrate
    KeptXt,            // xt/02: kept and saved by the settings window, used nowhere
    KeptLh,            // lh/01: the same
    KeptKc,            // kc: the same
    NetLongWait,       // netwait/01: seconds of the long wait of the data declaration
    NetShortWait,      // netwait/02: seconds of the short wait
    KindName,          // fpdm/<invoice kind code>: name of the kind
    KindTables,        // bdy/<invoice kind code>: "header table|line table"
};

struct SettingDef {
    SettingKey key;
    QString xm;
    QString bm;          // code of the row (written with a new row); empty for a family keyed by a kind code
    bool readByCode;     // looked up by xm and bm; otherwise by xm alone (the first row by bm)
    QString initial;     // written by the upgrade when no row exists; empty: none
};

// A stored row: its code and value.
struct StoredSetting {
    QString code;
    QString value;
};

namespace Settings {
const std::vector<SettingDef>& table();
const SettingDef& def(SettingKey key);

// The stored row, or nothing when it is missing. Throws DbError.
std::optional<StoredSetting> row(SettingKey key);
// The row with the given code (families keyed by an invoice kind code, or a row found before).
std::optional<StoredSetting> row(SettingKey key, const QString& code);
// The stored value, or nothing when the row is missing. Throws DbError.
std::optional<QString> find(SettingKey key);
std::optional<QString> find(SettingKey key, const QString& code);
// The stored value, or `fallback` when the row is missing.
QString value(SettingKey key, const QString& fallback = QString());

// Insert-or-update: sets the value of the key's row (every row of xm, for a key read by xm
// alone); without one, inserts (xm, the key's code, value, "0"). Throws DbError.
void write(SettingKey key, const QString& value);
// The same for the row with the given code.
void write(SettingKey key, const QString& code, const QString& value);
} // namespace Settings
