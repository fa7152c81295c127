#include "invoice/recovery.h"
#include "invoice/invoicemodel.h"

#include "core/datamodule.h"
#include "core/db/database.h"
#include "core/helpers/helpers.h"
#include "core/logging.h"
#include "device/commandtable.h"
#include "device/commands.h"
#include "device/records.h"
#include "invoice/issuesupport.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

QString keyOf(const QString& code, qint64 number) { return code + QLatin1Char('/') + QString::number(number); }

// The whole roll that holds `number`, when the device's summary names the same code.
bool rollExtent(quint32 number, const QString& code, RecoveryRoll* out)
{
    CInvoiceGatherUpData gather;
    gather.RollSelector = number;
    if (runQuiet(gather) != 0)
        return false;
    const QByteArray s = gather.Summary.bytes();
    const QString c = BytesToHex(s, 0, 20);
    if (c != code)
        return false;
    *out = RecoveryRoll{c, DeviceRecords::le32(s, 12), DeviceRecords::le32(s, 16)};
    return true;
}

// Union of overlapping ranges per code.
QList<RecoveryRoll> merged(QList<RecoveryRoll> rolls)
{
    std::sort(rolls.begin(), rolls.end(), [](const RecoveryRoll& a, const RecoveryRoll& b) {
        return a.code != b.code ? a.code < b.code : a.first < b.first;
    });
    QList<RecoveryRoll> out;
    for (const RecoveryRoll& r : rolls) {
        if (r.first == 0 || r.first > r.last)
            continue;
        if (!out.isEmpty() && out.last().code == r.code && r.first <= out.last().last + 1)
            out.last().last = std::max(out.last().last, r.last);
        else
            out.append(r);
    }
    return out;
}

} // namespace

InvoiceRecovery::InvoiceRecovery(TDataModule1& dm) : dm_(dm) {}

RecoveryReport InvoiceRecovery::scan()
{
    RecoveryReport report;
    const QVariantMap taxpayer{{QStringLiteral("nsrdjh"), dm_.TaxpayerId}};
    QList<RecoveryRoll> ranges;

    // What the database knows: stored invoices per code and the logged rolls.
    QList<RecoveryRoll> stored;
    {
        QSqlQuery q = Db::exec(QStringLiteral("select fpdm, min(fphm) as qshm, max(fphm) as zzhm from fp_zb "
                                              "where nsrdjh=:nsrdjh group by fpdm"),
                               taxpayer);
        while (q.next())
            stored.append({q.value(0).toString(), quint32(q.value(1).toLongLong()), quint32(q.value(2).toLongLong())});
        QSqlQuery f = Db::exec(QStringLiteral("select fpdm, qshm, zzhm from fp_fpfs where nsrdjh=:nsrdjh"), taxpayer);
        while (f.next())
            ranges.append({f.value(0).toString(), quint32(f.value(1).toLongLong()), quint32(f.value(2).toLongLong())});
    }
    // Extend the stored ranges to their whole rolls: lost invoices may follow the last stored one.
    for (const RecoveryRoll& r : stored) {
        RecoveryRoll whole;
        ranges.append(rollExtent(r.first, r.code, &whole) ? whole : r);
        if (rollExtent(r.last, r.code, &whole))
            ranges.append(whole);
    }
    // The device's dispensed rolls (next unused number onwards) and the used part before it.
    {
        RecordCollector rolls;
        rolls.registerFor(DeviceRecords::DeclareRollMessage);
        CDispensedInvoiceInfoUpData cmd;
        const int rc = runQuiet(cmd);
        DeviceMessageReceiver::unregisterAll();
        if (rc == 0) {
            for (const QByteArray& rec : rolls.records()) {
                if (rec.size() < 20)
                    continue;
                const QString code = BytesToHex(rec, 0, 20);
                const quint32 next = DeviceRecords::le32(rec, 12), last = DeviceRecords::le32(rec, 16);
                RecoveryRoll whole;
                ranges.append(rollExtent(next, code, &whole) ? whole : RecoveryRoll{code, next, last});
            }
        }
    }
    report.rolls = merged(ranges);

    // The device's records of those ranges.
    QHash<QString, DeviceInvoiceRecord> unique; // by the record's own content
    QHash<QString, QStringList> codesOf;        // record key -> codes whose ranges hold it
    QSet<QString> scannedCodes;
    for (const RecoveryRoll& r : report.rolls) {
        RecordCollector records;
        records.registerFor(DeviceRecords::InvoiceMessage);
        CInvoiceUpByNumData cmd;
        cmd.FirstNo = r.first;
        cmd.LastNo = r.last;
        QStringList boxes;
        const int rc = runQuiet(cmd, &boxes);
        DeviceMessageReceiver::unregisterAll();
        if (rc != 0) {
            // A range without any invoice is no failure; anything else stops the check.
            if (boxes.value(0) != deviceErrorText(44) && boxes.value(0) != deviceErrorText(54)) {
                report.ok = false;
                report.error = boxes.value(0, QStringLiteral("税控器读取发票数据失败!"));
                return report;
            }
        }
        scannedCodes.insert(r.code);
        for (const QByteArray& bytes : records.records()) {
            const auto rec = DeviceInvoiceRecord::parse(bytes);
            if (!rec)
                continue;
            const QString k = QString::fromLatin1(bytes.left(kInvoiceStreamRecordSize).toHex());
            unique.insert(k, *rec);
            if (!codesOf[k].contains(r.code))
                codesOf[k].append(r.code);
        }
    }
    report.deviceCount = int(unique.size());

    // The register.
    QHash<QString, StoredInvoice> rows;
    {
        QSqlQuery q = Db::exec(QStringLiteral("select fpdm, fphm, fpbz, kpje from fp_zb where nsrdjh=:nsrdjh"), taxpayer);
        while (q.next()) {
            StoredInvoice s{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toString(),
                            Money::fromVariant(q.value(3))};
            rows.insert(keyOf(s.code, s.number), s);
        }
    }

    QSet<QString> onDevice;
    std::map<std::pair<QString, quint32>, DeviceInvoice> missing; // in code and number order
    QList<DeviceInvoice> ambiguous;
    for (auto it = unique.begin(); it != unique.end(); ++it) {
        const DeviceInvoiceRecord& rec = it.value();
        const QStringList codes = codesOf.value(it.key());
        QStringList storedCodes;
        for (const QString& c : codes)
            if (rows.contains(keyOf(c, rec.number)))
                storedCodes << c;
        for (const QString& c : storedCodes)
            onDevice.insert(keyOf(c, rec.number));
        if (!storedCodes.isEmpty())
            continue;
        if (codes.size() == 1)
            missing.emplace(std::make_pair(codes.first(), rec.number), DeviceInvoice{codes.first(), rec});
        else
            ambiguous.append(DeviceInvoice{codes.join(QLatin1Char('/')), rec});
    }
    for (const auto& m : missing)
        report.missing.append(m.second);
    report.ambiguous = ambiguous;

    QList<StoredInvoice> unknown;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        if (!onDevice.contains(it.key()))
            unknown.append(it.value());
    std::sort(unknown.begin(), unknown.end(), [](const StoredInvoice& a, const StoredInvoice& b) {
        return a.code != b.code ? a.code < b.code : a.number < b.number;
    });
    report.unknown = unknown;
    return report;
}

QVariantMap InvoiceRecovery::registerRow(const DeviceInvoice& inv) const
{
    const DeviceInvoiceRecord& r = inv.record;
    const bool isVoid = r.kind == 3;
    QString fpmc = Db::scalar(QStringLiteral("select fpmc from fp_zb where nsrdjh=:nsrdjh and fpdm=:fpdm and fpmc is not null"),
                              {{QStringLiteral("nsrdjh"), dm_.TaxpayerId}, {QStringLiteral("fpdm"), inv.code}})
                       .toString();
    if (fpmc.isEmpty())
        fpmc = dm_.TemplateName;
    QVariantMap v{
        {QStringLiteral("nsrdjh"), dm_.TaxpayerId},
        {QStringLiteral("fpdm"), inv.code},
        {QStringLiteral("fphm"), qint64(r.number)},
        {QStringLiteral("kprq"), r.issued.date()},
        {QStringLiteral("skm"), isVoid ? QString() : r.taxCode},
        // The payer was known to the form only; a refund names the refunded number.
        {QStringLiteral("fkhm"), r.kind == 2 ? Invoice::invoiceNoText(r.refundedNo) : QString()},
        {QStringLiteral("kpje"), (isVoid ? Money() : r.amount()).toVariant()},
        {QStringLiteral("fkfsbh"), QString()},
        {QStringLiteral("kpr"), QString()},
        {QStringLiteral("skr"), QString()},
        {QStringLiteral("fpbz"), QString::number(r.kind)},
        {QStringLiteral("jqbh"), isVoid ? dm_.MachineNo : dm_.MachineNo.mid(4, 12)},
        {QStringLiteral("nsrmc"), dm_.TaxpayerName},
        {QStringLiteral("fhbh"), int(r.household)},
        {QStringLiteral("jqsj"), r.issued},
        {QStringLiteral("fpmc"), fpmc},
    };
    if (r.kind == 2)
        v.insert(QStringLiteral("yfphm"), qint64(r.refundedNo));
    else if (isVoid)
        v.insert(QStringLiteral("yfphm"), 0);
    return v;
}

int InvoiceRecovery::store(const QList<DeviceInvoice>& invoices, QString* error)
{
    int count = 0;
    try {
        Db::transaction([&] {
            for (const DeviceInvoice& inv : invoices) {
                const QVariantMap key{{QStringLiteral("nsrdjh"), dm_.TaxpayerId},
                                      {QStringLiteral("fpdm"), inv.code},
                                      {QStringLiteral("fphm"), qint64(inv.record.number)}};
                if (Db::scalar(QStringLiteral("select fphm from fp_zb where nsrdjh=:nsrdjh and fpdm=:fpdm and fphm=:fphm"), key)
                        .isValid())
                    continue;
                IssueSql::insertRow(QStringLiteral("fp_zb"), registerRow(inv));
                QVariantMap mark = key;
                mark.insert(QStringLiteral("hfsj"), QDateTime::currentDateTime());
                mark.insert(QStringLiteral("czy"), dm_.OperatorName);
                mark.insert(QStringLiteral("bz"), QStringLiteral("由税控器数据恢复,付款方及项目未知"));
                IssueSql::insertRow(kRecoveredTable, mark);
                ++count;
            }
        });
    } catch (const DbError& e) {
        if (error)
            *error = e.text();
        return -1;
    }
    Log::info(QStringLiteral("%1 invoices recovered from the device").arg(count));
    return count;
}
