#pragma once
// The settings edited by the system settings window: one sys_bmzd row each, read in full,
// saved in a fixed order in one transaction and then copied into the shared state.
#include "core/db/database.h"
#include "core/db/settingkeys.h"

#include <QList>
#include <QString>

class TDataModule1;

namespace Masterdata {

struct SettingRow {
    SettingKey key = SettingKey::KeptXt;
    QString xm;
    QString bm;        // code the row is looked up by; empty: the first row of xm
    QString nr;        // value shown and saved
    QString storedBm;  // code of the row found (its key when saved)
    bool exists = false;
};

class SystemSettings {
public:
    // Rows in posting order: xt/02, kp/01, kp/02, lh/01, kp/03, (template), com, baudrate, kc,
    // size, timeout, real/01, url/01, xt/07, serial, delay.
    void load(const QString& templateFile);
    QString value(const QString& xm, const QString& bm = QString()) const;
    void setValue(const QString& xm, const QString& bm, const QString& nr);
    // Posts every row in order in one transaction; a missing row of a shown setting is created
    // with code "01"; a missing row kept without being shown (xt/02, lh, kc) stays missing. Throws DbError after rolling back.
    void save();
    // ComPort: the number after "COM"; BaudRate: the integer; ServerUrl: trimmed; the others as saved.
    void copyTo(TDataModule1& dm) const;
    const QList<SettingRow>& rows() const { return rows_; }

private:
    SettingRow* find(const QString& xm, const QString& bm);
    const SettingRow* find(const QString& xm, const QString& bm) const;
    QList<SettingRow> rows_;
    QString templateFile_;
    bool templateExists_ = false;
    QString templateName_;
    QVariant templateFlag_;
};

} // namespace Masterdata
