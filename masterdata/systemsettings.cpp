/*
 * Holds the system-settings rows in memory, lets callers read and change them by name and code,
 * and writes them back in one transaction. load must run first: it fills rows_ in posting order
 * and looks up the sys_template row for the given file. save posts the rows in that order, with
 * the template update placed between the two key lists. copyTo converts a few stored strings into
 * the data module's fields.
 */
#include "masterdata/systemsettings.h"

#include "core/datamodule.h"
#include "core/db/settingkeys.h"

namespace Masterdata {
namespace {
// Posting order; the template row goes after kp/03.
constexpr SettingKey kBefore[] = {SettingKey::KeptXt, SettingKey::AutoSaveCustomer, SettingKey::AutoSaveItem,
                                  SettingKey::KeptLh, SettingKey::AutoRefreshMain};
constexpr SettingKey kAfter[] = {SettingKey::SerialPort, SettingKey::BaudRate,          SettingKey::KeptKc,
                                 SettingKey::FrameSize,  SettingKey::NetTimeout,        SettingKey::RealTimeInvoicing,
                                 SettingKey::ServerUrl,  SettingKey::CopyPreviousItems, SettingKey::SerialTimeout,
                                 SettingKey::DelayFlag};

// Builds the in-memory row for one key. When the definition is not read by code, bm stays empty,
// so later lookups must pass an empty code. A missing row gets storedBm from bm, or "01" when bm
// is empty, and a later save creates the row under that code.
SettingRow readRow(SettingKey key)
{
    const SettingDef& d = Settings::def(key);
    SettingRow row;
    row.key = key;
    row.xm = d.xm;
    row.bm = d.readByCode ? d.bm : QString();
    if (const auto stored = Settings::row(key)) {
        row.exists = true;
        row.nr = stored->value;
        row.storedBm = stored->code;
    } else {
        row.storedBm = row.bm.isEmpty() ? QStringLiteral("01") : row.bm;
    }
    return row;
}

// Rows kept in the table but not offered for editing: xt/02, and every lh or kc row whatever its
// code.
bool hiddenRow(const SettingRow& row)
{
    return (row.xm == QLatin1String("xt") && row.bm == QLatin1String("02")) || row.xm == QLatin1String("lh") ||
           row.xm == QLatin1String("kc");
}

void postRow(SettingRow& row)
{
    // Rows kept without being shown are saved only when they exist.
    if (!row.exists && hiddenRow(row))
        return;
    // Writes under the code the row was found with, which can differ from the lookup code.
    Settings::write(row.key, row.storedBm, row.nr);
}
} // namespace

void SystemSettings::load(const QString& templateFile)
{
    // Clearing first makes a second load replace the rows rather than append to them; the append
    // order is the order save posts in.
    rows_.clear();
    for (SettingKey k : kBefore)
        rows_.append(readRow(k));
    for (SettingKey k : kAfter)
        rows_.append(readRow(k));
    templateFile_ = templateFile;
    QSqlQuery t = Db::exec(QStringLiteral("select * from sys_template where template=:template"),
                           {{QStringLiteral("template"), templateFile}});
    // Name and flag are read only when a row matches, and save touches the template only in that
    // case.
    templateExists_ = t.next();
    if (templateExists_) {
        templateName_ = t.value(QStringLiteral("templatename")).toString();
        templateFlag_ = t.value(QStringLiteral("bz"));
    }
}

// Linear search on both name and exact code; an empty bm matches only rows read without a code,
// which copyTo's one-argument value calls rely on.
SettingRow* SystemSettings::find(const QString& xm, const QString& bm)
{
    for (SettingRow& r : rows_)
        if (r.xm == xm && r.bm == bm)
            return &r;
    return nullptr;
}

const SettingRow* SystemSettings::find(const QString& xm, const QString& bm) const
{
    // Shares the non-const search, which only reads the list.
    return const_cast<SystemSettings*>(this)->find(xm, bm);
}

QString SystemSettings::value(const QString& xm, const QString& bm) const
{
    const SettingRow* r = find(xm, bm);
    // An unknown name and code pair yields an empty string, the same as a stored empty value.
    return r ? r->nr : QString();
}

void SystemSettings::setValue(const QString& xm, const QString& bm, const QString& nr)
{
    // A pair that was not loaded is ignored, so calling this before load changes nothing.
    if (SettingRow* r = find(xm, bm))
        r->nr = nr;
}

void SystemSettings::save()
{
    // Works on a copy so that rows_ keeps its old exists flags if the transaction throws.
    QList<SettingRow> rows = rows_;
    Db::transaction([&] {
        // Example: kBefore has five keys, so the template update runs once, just before rows[5],
        // the first kAfter row.
        const int beforeTemplate = int(std::size(kBefore));
        for (int i = 0; i < rows.size(); ++i) {
            if (i == beforeTemplate && templateExists_)
                Db::exec(QStringLiteral("update sys_template set templatename=:name, bz=:bz where template=:template"),
                         {{QStringLiteral("name"), templateName_},
                          {QStringLiteral("bz"), templateFlag_},
                          {QStringLiteral("template"), templateFile_}});
            postRow(rows[i]);
        }
    });
    // Once the commit succeeds, each shown row exists because postRow wrote it; missing hidden
    // rows were skipped and stay missing.
    for (SettingRow& r : rows)
        r.exists = r.exists || !hiddenRow(r);
    rows_ = rows;
}

void SystemSettings::copyTo(TDataModule1& dm) const
{
    const QString com = value(QStringLiteral("com")).trimmed();
    // Example: " COM3 " trims to "COM3", at is 0 and mid(3) gives 3; "com12" matches
    // case-insensitively and gives 12; text without COM gives 0.
    const int at = com.indexOf(QLatin1String("COM"), 0, Qt::CaseInsensitive);
    dm.ComPort = at >= 0 ? com.mid(at + 3).toInt() : 0;
    // toInt gives 0 for empty or non-numeric text.
    dm.BaudRate = value(QStringLiteral("baudrate")).trimmed().toInt();
    dm.AutoSaveCustomer = value(QStringLiteral("kp"), QStringLiteral("01"));
    dm.AutoSaveItem = value(QStringLiteral("kp"), QStringLiteral("02"));
    dm.AutoRefreshMain = value(QStringLiteral("kp"), QStringLiteral("03"));
    dm.RealTimeInvoicing = value(QStringLiteral("real"), QStringLiteral("01"));
    dm.CopyPreviousItems = value(QStringLiteral("xt"), QStringLiteral("07"));
    dm.DelayFlag = value(QStringLiteral("delay"));
    dm.ServerUrl = value(QStringLiteral("url"), QStringLiteral("01")).trimmed();
    dm.FrameSize = value(QStringLiteral("size"));
    dm.NetTimeout = value(QStringLiteral("timeout"));
    dm.SerialTimeout = value(QStringLiteral("serial"));
}

} // namespace Masterdata
