/*
 * Reconciles the invoice register with the device and rebuilds lost entries. scan() collects
 * candidate rolls from stored invoices, the fp_fpfs log and the device's dispensed rolls, widens
 * them to whole rolls and merges them per code. It then reads the device's records for each roll.
 * Records are sorted into missing (not stored, one code), ambiguous (several codes) and unknown
 * (stored, never read), and details are read for the missing ones. store() writes a register row,
 * the kind's rows and a recovery mark for each invoice not yet registered, inside one transaction.
 */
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
#include "print/layoutfile.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

// Shared key of details, rows and onDevice: code "X" with number 123 gives "X/123".
QString keyOf(const QString& code, qint64 number) { return code + QLatin1Char('/') + QString::number(number); }

// The whole roll that holds `number`, when the device's summary names the same code.
bool rollExtent(quint32 number, const QString& code, RecoveryRoll* out)
{
    CInvoiceGatherUpData gather;
    // The device returns the summary of the roll holding this number. A summary naming another
    // code is rejected, so a number that two codes share cannot extend the wrong roll.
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
    // Sorting by code and then by first number places overlapping or adjacent ranges next to each
    // other.
    std::sort(rolls.begin(), rolls.end(), [](const RecoveryRoll& a, const RecoveryRoll& b) {
        return a.code != b.code ? a.code < b.code : a.first < b.first;
    });
    QList<RecoveryRoll> out;
    for (const RecoveryRoll& r : rolls) {
        // Ranges starting at 0 or running backwards are dropped.
        if (r.first == 0 || r.first > r.last)
            continue;
        // Adjacent ranges merge too: 1–50 and 51–100 of one code become 1–100, while 1–50 and
        // 52–60 stay apart.
        if (!out.isEmpty() && out.last().code == r.code && r.first <= out.last().last + 1)
            out.last().last = std::max(out.last().last, r.last);
        else
            out.append(r);
    }
    return out;
}

// The detail records of `missing` (payer, lines, time to the second), one stream per code over
// the numbers it lacks. False with *error when the device refused the read.
bool readDetails(QList<DeviceInvoice>& missing, QString* error)
{
    // One span per code, from its lowest to its highest missing number. Numbers in between that
    // are not missing are read as well but never matched.
    QMap<QString, std::pair<quint32, quint32>> ranges; // code -> first, last number missing
    for (const DeviceInvoice& inv : missing) {
        if (!ranges.contains(inv.code))
            ranges.insert(inv.code, {inv.record.number, inv.record.number});
        auto& r = ranges[inv.code];
        r.first = std::min(r.first, inv.record.number);
        r.second = std::max(r.second, inv.record.number);
    }
    QHash<QString, DeviceInvoiceDetail> details; // code/number -> detail
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        // Each code gets a fresh collector, which must be unregistered before it is destroyed at
        // the end of the iteration.
        RecordCollector records;
        records.registerFor(DeviceRecords::DetailDayMessage);
        CInvoiceDetailIntimeUpData cmd;
        cmd.FirstNo = it.value().first;
        cmd.LastNo = it.value().second;
        QStringList boxes;
        const int rc = runQuiet(cmd, &boxes);
        DeviceMessageReceiver::unregisterAll();
        if (rc != 0) {
            *error = boxes.value(0, QStringLiteral("税控器读取发票明细失败!"));
            return false;
        }
        // The device's number ranges are not per code: keep the records of this code.
        for (const QByteArray& bytes : records.records())
            if (const auto d = DeviceInvoiceDetail::parse(bytes); d && d->code == it.key())
                details.insert(keyOf(d->code, d->number), *d);
    }
    for (DeviceInvoice& inv : missing) {
        const auto d = details.constFind(keyOf(inv.code, inv.record.number));
        // A detail is attached only when its kind and cents agree with the record. Otherwise
        // detail stays empty, and the payer and items count as unknown later.
        if (d != details.cend() && d->kind == inv.record.kind && d->cents == inv.record.cents)
            inv.detail = *d;
    }
    return true;
}

// Only the values of columns `table` has (names compared without case).
QVariantMap ownColumns(const QString& table, const QVariantMap& values)
{
    // Each key is compared with every column without case and stored under the table's spelling;
    // keys without a column are dropped before insertRow sees them.
    const QStringList columns = Dialect::columns(table);
    QVariantMap out;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        for (const QString& c : columns)
            if (c.compare(it.key(), Qt::CaseInsensitive) == 0)
                out.insert(c, it.value());
    return out;
}

bool hasRows(const QString& table, const QVariantMap& key)
{
    // Lets storeKindRows skip tables that already hold rows for this taxpayer, code and number.
    return Db::scalar(QStringLiteral("select count(*) from ") + Dialect::quoteIdentifier(table)
                          + QStringLiteral(" where nsrdjh=:nsrdjh and fpdm=:fpdm and fphm=:fphm"),
                      key)
               .toInt()
        > 0;
}

// The kind an invoice was issued on, found by its stored name (fpmc): its tables, its rows, the
// line field that names the item, and whether it keeps stock.
struct RecoveredKind {
    IssueTables tables;
    QString itemColumn = QStringLiteral("xmmc");
    bool inventory = false;
};

RecoveredKind kindOf(const QString& fpmc, const QString& currentTemplate)
{
    // The template file is looked up by the stored invoice name, and the current template is used
    // when none is found.
    QString file = Db::scalar(QStringLiteral("select template from sys_template where templatename=:n"),
                              {{QStringLiteral("n"), fpmc}})
                       .toString();
    if (file.isEmpty())
        file = currentTemplate;
    RecoveredKind k;
    // The tables follow the kind code of the template file. The row count 0 given here is replaced
    // by the layout's Items1 when the layout can be read.
    k.tables = IssueTables::forKind(Invoice::kindCodeOf(file), 0);
    try {
        const EntryLayout layout = readEntryLayout(LayoutPaths::entry(file));
        k.tables.rowCount = layout.Items1;
        k.inventory = layout.JXC.trimmed() == QLatin1String("1");
        // The first layout item bound to the line table's xmmc or xmzy decides which column
        // receives the line name; without one, xmmc stays.
        for (const EntryItem& item : layout.items)
            if (!k.tables.line.isEmpty() && item.Table.compare(k.tables.line, Qt::CaseInsensitive) == 0
                && (item.Field.compare(QLatin1String("xmmc"), Qt::CaseInsensitive) == 0
                    || item.Field.compare(QLatin1String("xmzy"), Qt::CaseInsensitive) == 0)) {
                k.itemColumn = item.Field.toLower();
                break;
            }
    } catch (const std::exception& e) {
        // Without the layout the rows hold what the device tells, one per line.
        Log::error(QStringLiteral("recovery: layout %1 not read: %2").arg(file, QString::fromUtf8(e.what())));
    }
    return k;
}

// Name of the operator whose number the device recorded (SetSaler takes the numeric id).
QString operatorName(quint8 number)
{
    // Every user is scanned. Ids are compared as trimmed integers, so " 07" matches 7 and an
    // unparsable id never matches; no match gives an empty name.
    QSqlQuery q = Db::exec(QStringLiteral("select u_id, u_name from t_user"));
    while (q.next()) {
        bool ok = false;
        if (q.value(0).toString().trimmed().toInt(&ok) == number && ok)
            return q.value(1).toString();
    }
    return QString();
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
        // Per code, the lowest and highest stored numbers form one range, even if numbers in
        // between were never stored.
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
        // The whole roll of the first stored number replaces the stored range when the device
        // confirms it. The last number's roll is added as well, since the range may span more than
        // one roll.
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
                // Records too short to hold the code and both numbers are skipped.
                if (rec.size() < 20)
                    continue;
                const QString code = BytesToHex(rec, 0, 20);
                const quint32 next = DeviceRecords::le32(rec, 12), last = DeviceRecords::le32(rec, 16);
                RecoveryRoll whole;
                // Asking for the whole roll from the next unused number also brings in the used
                // numbers before it.
                ranges.append(rollExtent(next, code, &whole) ? whole : RecoveryRoll{code, next, last});
            }
        }
    }
    report.rolls = merged(ranges);

    // The device's records of those ranges.
    QHash<QString, DeviceInvoiceRecord> unique; // by the record's own content
    // The same record can be returned by ranges of different codes; codesOf lists every code whose
    // range returned it.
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
                // Any other failure returns at once with ok false; the rolls found so far stay in
                // the report.
                return report;
            }
        }
        scannedCodes.insert(r.code);
        for (const QByteArray& bytes : records.records()) {
            const auto rec = DeviceInvoiceRecord::parse(bytes);
            if (!rec)
                continue;
            // Records are deduplicated by the hex of their first kInvoiceStreamRecordSize bytes,
            // so overlapping ranges do not count an invoice twice.
            const QString k = QString::fromLatin1(bytes.left(kInvoiceStreamRecordSize).toHex());
            unique.insert(k, *rec);
            if (!codesOf[k].contains(r.code))
                codesOf[k].append(r.code);
        }
    }
    // deviceCount counts distinct records, not record and code pairs.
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
    // The std::map keeps missing sorted by code and then number, and the report keeps that order.
    std::map<std::pair<QString, quint32>, DeviceInvoice> missing; // in code and number order
    QList<DeviceInvoice> ambiguous;
    for (auto it = unique.begin(); it != unique.end(); ++it) {
        const DeviceInvoiceRecord& rec = it.value();
        const QStringList codes = codesOf.value(it.key());
        QStringList storedCodes;
        // A record counts as stored when any of its candidate codes has a register row at its
        // number, and every such code is marked as found on the device.
        for (const QString& c : codes)
            if (rows.contains(keyOf(c, rec.number)))
                storedCodes << c;
        for (const QString& c : storedCodes)
            onDevice.insert(keyOf(c, rec.number));
        if (!storedCodes.isEmpty())
            continue;
        // With one candidate code the invoice is missing. With several it is ambiguous, and its
        // code joins them with '/', for example "A/B".
        if (codes.size() == 1)
            missing.emplace(std::make_pair(codes.first(), rec.number), DeviceInvoice{codes.first(), rec, std::nullopt});
        else
            ambiguous.append(DeviceInvoice{codes.join(QLatin1Char('/')), rec, std::nullopt});
    }
    for (const auto& m : missing)
        report.missing.append(m.second);
    report.ambiguous = ambiguous;
    // Details are read only when something is missing; a failed read returns ok false with the
    // missing list already filled.
    if (!report.missing.isEmpty() && !readDetails(report.missing, &report.error)) {
        report.ok = false;
        return report;
    }

    QList<StoredInvoice> unknown;
    // Register rows that no device record matched are unknown, reported in code and number order.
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
    // Kind 3 is handled as a void: no tax code, a zero amount, no payer and the full machine
    // number.
    const bool isVoid = r.kind == 3;
    // The invoice name is taken from any register row of the same code; without one, the current
    // template name is used.
    QString fpmc = Db::scalar(QStringLiteral("select fpmc from fp_zb where nsrdjh=:nsrdjh and fpdm=:fpdm and fpmc is not null"),
                              {{QStringLiteral("nsrdjh"), dm_.TaxpayerId}, {QStringLiteral("fpdm"), inv.code}})
                       .toString();
    if (fpmc.isEmpty())
        fpmc = dm_.TemplateName;
    // A refund names the refunded number; a normal invoice the payer of its detail record.
    QString payer;
    if (r.kind == 2)
        payer = Invoice::invoiceNoText(r.refundedNo);
    else if (!isVoid && inv.detail)
        payer = inv.detail->payer;
    const QDateTime issued = inv.issued();
    // jqbh keeps the whole machine number for voids and the 12 characters from index 4 otherwise;
    // fhbh and jqsj come from the device record.
    QVariantMap v{
        {QStringLiteral("nsrdjh"), dm_.TaxpayerId},
        {QStringLiteral("fpdm"), inv.code},
        {QStringLiteral("fphm"), qint64(r.number)},
        {QStringLiteral("kprq"), issued.date()},
        {QStringLiteral("skm"), isVoid ? QString() : r.taxCode},
        {QStringLiteral("fkhm"), payer},
        {QStringLiteral("kpje"), (isVoid ? Money() : r.amount()).toVariant()},
        {QStringLiteral("fkfsbh"), QString()},
        {QStringLiteral("skr"), QString()},
        {QStringLiteral("fpbz"), QString::number(r.kind)},
        {QStringLiteral("jqbh"), isVoid ? dm_.MachineNo : dm_.MachineNo.mid(4, 12)},
        {QStringLiteral("nsrmc"), dm_.TaxpayerName},
        {QStringLiteral("fhbh"), int(r.household)},
        {QStringLiteral("jqsj"), issued},
        {QStringLiteral("fpmc"), fpmc},
    };
    // An unmatched operator number stores an empty kpr.
    const QString kpr = operatorName(r.operatorNo);
    v.insert(QStringLiteral("kpr"), kpr);
    // yfphm is set only for refunds (the refunded number) and voids (0); normal invoices leave it
    // out of the row.
    if (r.kind == 2)
        v.insert(QStringLiteral("yfphm"), qint64(r.refundedNo));
    else if (isVoid)
        v.insert(QStringLiteral("yfphm"), 0);
    return v;
}

QString InvoiceRecovery::payerAndItems(const DeviceInvoice& inv)
{
    // Without a matched detail the fixed unknown text is returned, and a void with a detail
    // returns an empty text.
    if (!inv.detail)
        return kRecoveryUnknownText;
    if (inv.record.kind == 3)
        return QString();
    QStringList items;
    for (const InvoiceLine& l : inv.detail->lines)
        items << (l.quantityText.isEmpty() ? l.name : l.name + QStringLiteral("×") + l.quantityText);
    return QStringLiteral("付款方:") + inv.detail->payer + QStringLiteral("; 项目:") + items.join(QStringLiteral("、"));
}

namespace {

// The kind's header, line and extra rows of a recovered normal or refund invoice, as the issue
// would have stored them from what the device tells; tables that already hold rows of the
// invoice (only its register row was lost) keep theirs. Stock moves with the lines it stores.
void storeKindRows(const TDataModule1& dm, const DeviceInvoice& inv, const QVariantMap& reg, const RecoveredKind& kind)
{
    // The header, line and extra rows are keyed by the taxpayer, code and number of the register
    // row.
    const QVariantMap key{{QStringLiteral("nsrdjh"), reg.value(QStringLiteral("nsrdjh"))},
                          {QStringLiteral("fpdm"), reg.value(QStringLiteral("fpdm"))},
                          {QStringLiteral("fphm"), reg.value(QStringLiteral("fphm"))}};
    const IssueTables& t = kind.tables;
    const bool refund = inv.record.kind == 2;
    if (!t.header.isEmpty() && !hasRows(t.header, key)) {
        QVariantMap h = key;
        h.insert(QStringLiteral("kprq"), reg.value(QStringLiteral("kprq")));
        h.insert(QStringLiteral("jqbh"), reg.value(QStringLiteral("jqbh")));
        h.insert(QStringLiteral("skm"), reg.value(QStringLiteral("skm")));
        h.insert(QStringLiteral("fkhm"), reg.value(QStringLiteral("fkhm")));
        h.insert(QStringLiteral("kpr"), reg.value(QStringLiteral("kpr")));
        h.insert(QStringLiteral("skdw"), dm.TaxpayerName);
        h.insert(QStringLiteral("skfsbh"), dm.TaxpayerId);
        h.insert(QStringLiteral("jdhm"), Invoice::invoiceNoText(inv.record.number));
        // A refund's form shows its total negated.
        h.insert(QStringLiteral("kpje"), (refund ? -inv.record.amount() : inv.record.amount()).toVariant());
        IssueSql::insertRow(t.header, ownColumns(t.header, h));
    }
    const QList<InvoiceLine> lines = inv.detail ? inv.detail->lines : QList<InvoiceLine>();
    // Line and extra tables get max(layout rows, detail lines) rows numbered from 1. With 5 layout
    // rows and 2 lines, 2 rows are filled and 3 hold only the key and id.
    const int rows = std::max(t.rowCount, int(lines.size()));
    if (!t.line.isEmpty() && !hasRows(t.line, key)) {
        for (int id = 1; id <= rows; ++id) {
            QVariantMap row = key;
            row.insert(QStringLiteral("id"), id);
            if (id <= lines.size()) {
                const InvoiceLine& l = lines[id - 1];
                row.insert(kind.itemColumn, l.name);
                if (!l.quantityText.isEmpty())
                    row.insert(QStringLiteral("sl"), l.quantityText);
                // je comes from the line's cents through Money::fromFen, and the line's tax item
                // goes to sm.
                row.insert(QStringLiteral("je"), Money::fromFen(l.cents).toVariant());
                row.insert(QStringLiteral("sm"), int(l.taxItem));
            }
            IssueSql::insertRow(t.line, ownColumns(t.line, row));
        }
        // Stock moves only when the line rows were written here, so surviving lines do not move
        // stock twice; refunds pass the quantity negated and so add stock back.
        if (kind.inventory)
            for (const InvoiceLine& l : lines) {
                // An empty or unparsable quantity counts as zero and moves nothing.
                const Money quantity = Money::parse(l.quantityText).value_or(Money());
                if (!quantity.isZero())
                    IssueSql::moveStock(l.name, refund ? -quantity : quantity);
            }
    }
    // Extra rows carry only the key and id.
    if (!t.extra.isEmpty() && !hasRows(t.extra, key))
        for (int id = 1; id <= rows; ++id) {
            QVariantMap row = key;
            row.insert(QStringLiteral("id"), id);
            IssueSql::insertRow(t.extra, ownColumns(t.extra, row));
        }
}

} // namespace

int InvoiceRecovery::store(const QList<DeviceInvoice>& invoices, QString* error)
{
    int count = 0;
    // Kinds are cached per fpmc across the batch, so each template's layout is read once.
    QHash<QString, RecoveredKind> kinds; // by fpmc
    try {
        // A DbError from any invoice ends the batch, and store returns -1 with the error text;
        // layout read errors are already caught inside kindOf.
        Db::transaction([&] {
            for (const DeviceInvoice& inv : invoices) {
                const QVariantMap key{{QStringLiteral("nsrdjh"), dm_.TaxpayerId},
                                      {QStringLiteral("fpdm"), inv.code},
                                      {QStringLiteral("fphm"), qint64(inv.record.number)}};
                // Invoices already in fp_zb are skipped, so running store again on the same list
                // adds nothing, and count covers only new rows.
                if (Db::scalar(QStringLiteral("select fphm from fp_zb where nsrdjh=:nsrdjh and fpdm=:fpdm and fphm=:fphm"), key)
                        .isValid())
                    continue;
                const QVariantMap reg = registerRow(inv);
                IssueSql::insertRow(QStringLiteral("fp_zb"), reg);
                // Voids get only the register row and the recovery mark.
                if (inv.record.kind != 3) {
                    const QString fpmc = reg.value(QStringLiteral("fpmc")).toString();
                    if (!kinds.contains(fpmc))
                        kinds.insert(fpmc, kindOf(fpmc, dm_.TemplateFile));
                    storeKindRows(dm_, inv, reg, kinds.value(fpmc));
                }
                // Each stored invoice also gets a row in kRecoveredTable with the time, the
                // operator, and a note on whether its payer and items are known.
                QVariantMap mark = key;
                mark.insert(QStringLiteral("hfsj"), QDateTime::currentDateTime());
                mark.insert(QStringLiteral("czy"), dm_.OperatorName);
                mark.insert(QStringLiteral("bz"), inv.detail ? QStringLiteral("由税控器数据恢复")
                                                             : QStringLiteral("由税控器数据恢复,付款方及项目未知"));
                IssueSql::insertRow(kRecoveredTable, mark);
                ++count;
            }
        });
    } catch (const DbError& e) {
        if (error)
            *error = e.text();
        return -1;
    }
    // Logged only after the transaction returns without a DbError.
    Log::info(QStringLiteral("%1 invoices recovered from the device").arg(count));
    return count;
}
