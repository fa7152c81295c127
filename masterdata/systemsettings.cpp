#include "masterdata/systemsettings.h"

#include "core/datamodule.h"

namespace Masterdata {
namespace {
struct Key {
    const char* xm;
    const char* bm;
};
// Posting order; the template row goes after kp/03.
constexpr Key kBefore[] = {{"xt", "02"}, {"kp", "01"}, {"kp", "02"}, {"lh", "01"}, {"kp", "03"}};
constexpr Key kAfter[] = {{"com", ""},     {"baudrate", ""}, {"kc", ""},   {"size", ""},   {"timeout", ""},
                          {"real", "01"},  {"url", "01"},    {"xt", "07"}, {"serial", ""}, {"delay", ""}};

SettingRow readRow(const QString& xm, const QString& bm)
{
    SettingRow row;
    row.xm = xm;
    row.bm = bm;
    QSqlQuery q = bm.isEmpty()
        ? Db::exec(QStringLiteral("select * from sys_bmzd where xm=:xm order by bm"), {{QStringLiteral("xm"), xm}})
        : Db::exec(QStringLiteral("select * from sys_bmzd where xm=:xm and bm=:bm"),
                   {{QStringLiteral("xm"), xm}, {QStringLiteral("bm"), bm}});
    if (q.next()) {
        row.exists = true;
        row.nr = q.value(QStringLiteral("nr")).toString();
        row.storedBm = q.value(QStringLiteral("bm")).toString();
    } else {
        row.storedBm = bm.isEmpty() ? QStringLiteral("01") : bm;
    }
    return row;
}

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
    const QVariantMap params{{QStringLiteral("nr"), row.nr}, {QStringLiteral("xm"), row.xm},
                             {QStringLiteral("bm"), row.storedBm}};
    if (row.exists)
        Db::exec(QStringLiteral("update sys_bmzd set nr=:nr where xm=:xm and bm=:bm"), params);
    else
        Db::exec(QStringLiteral("insert into sys_bmzd(xm,bm,nr,bz) values(:xm,:bm,:nr,'0')"), params);
}
} // namespace

void SystemSettings::load(const QString& templateFile)
{
    rows_.clear();
    for (const Key& k : kBefore)
        rows_.append(readRow(QLatin1String(k.xm), QLatin1String(k.bm)));
    for (const Key& k : kAfter)
        rows_.append(readRow(QLatin1String(k.xm), QLatin1String(k.bm)));
    templateFile_ = templateFile;
    QSqlQuery t = Db::exec(QStringLiteral("select * from sys_template where template=:template"),
                           {{QStringLiteral("template"), templateFile}});
    templateExists_ = t.next();
    if (templateExists_) {
        templateName_ = t.value(QStringLiteral("templatename")).toString();
        templateFlag_ = t.value(QStringLiteral("bz"));
    }
}

SettingRow* SystemSettings::find(const QString& xm, const QString& bm)
{
    for (SettingRow& r : rows_)
        if (r.xm == xm && r.bm == bm)
            return &r;
    return nullptr;
}

const SettingRow* SystemSettings::find(const QString& xm, const QString& bm) const
{
    return const_cast<SystemSettings*>(this)->find(xm, bm);
}

QString SystemSettings::value(const QString& xm, const QString& bm) const
{
    const SettingRow* r = find(xm, bm);
    return r ? r->nr : QString();
}

void SystemSettings::setValue(const QString& xm, const QString& bm, const QString& nr)
{
    if (SettingRow* r = find(xm, bm))
        r->nr = nr;
}

void SystemSettings::save()
{
    QList<SettingRow> rows = rows_;
    Db::transaction([&] {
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
    for (SettingRow& r : rows)
        r.exists = r.exists || !hiddenRow(r);
    rows_ = rows;
}

void SystemSettings::copyTo(TDataModule1& dm) const
{
    const QString com = value(QStringLiteral("com")).trimmed();
    const int at = com.indexOf(QLatin1String("COM"), 0, Qt::CaseInsensitive);
    dm.ComPort = at >= 0 ? com.mid(at + 3).toInt() : 0;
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
