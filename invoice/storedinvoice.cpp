/*
 * Reads a stored invoice from the register fp_zb and from its kind's header, line and extra
 * tables, keyed by taxpayer id, code and number, and turns it into per-field fills for an entry
 * form. InvoiceTables::open loads the rows. LoadInvoice maps them onto form fields for a stored
 * refund or a reprint, taking fields that no table holds from the register row. LoadDupFp finds
 * the latest normal invoice of a code, and CopyFp copies its reusable combo, memo and date fields
 * into a new invoice. Line and extra fields choose their row from the field name, and values
 * become text through storedText, storedDateText, numberText or formatMoney.
 */
#include "invoice/storedinvoice.h"

#include "core/db/database.h"
#include "invoice/linecalc.h"

#include <QDate>
#include <QDateTime>
#include <QSqlField>

#include <optional>

namespace Invoice {

namespace {
QVariantMap keyParams(const QString& taxpayerId, const QString& code, qint64 number)
{
    // The three key columns that every query here filters on, passed as named parameters matching
    // the :nsrdjh, :fpdm and :fphm placeholders.
    return {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("fpdm"), code}, {QStringLiteral("fphm"), number}};
}

void checkName(const QString& table)
{
    // Table names are concatenated into the SQL instead of being bound, so each one is checked
    // first; a name that fails throws DbError.
    if (!isPlainIdentifier(table))
        throw DbError(QStringLiteral("发票表名不合法: ") + table);
}

QList<QSqlRecord> allRows(QSqlQuery& q)
{
    QList<QSqlRecord> rows;
    // Collects every remaining row in the order the query returns them.
    while (q.next())
        rows.append(q.record());
    return rows;
}

// The column of a record, or an invalid QVariant when the record lacks it.
bool column(const QSqlRecord& r, const QString& field, QVariant* v)
{
    // Returns false and leaves *v unchanged for an empty field name or a column the record lacks;
    // callers skip the field in that case.
    if (field.isEmpty())
        return false;
    const int i = r.indexOf(field);
    if (i < 0)
        return false;
    *v = r.value(i);
    return true;
}

const QSqlRecord* rowRecord(const QList<QSqlRecord>& rows, const QString& name)
{
    // rowOfName counts from 1, so row N takes the Nth loaded row; 0, a negative value, or row 3
    // with only two lines loaded gives nullptr.
    const int row = rowOfName(name);
    if (row < 1 || row > rows.size())
        return nullptr;
    return &rows.at(row - 1);
}

// A missing column (invalid variant) and an SQL NULL count alike.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString numberText(const QVariant& v)
{
    if (isNull(v))
        return QString();
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return QString::number(n);
    return QString::number(qint64(std::llround(v.toDouble())));
}
// The text the issue wrote into an edit that none of the kind's tables holds, from the
// register row (what the reprint shows and prints again); nullopt for other fields.
std::optional<QString> issuedText(const QString& field, const QSqlRecord& reg);
} // namespace

// Accepts a QDate, a QDateTime, or text whose first ten characters form yyyy-MM-dd, so text with a
// time after the date still reads; anything unreadable gives an empty string.
QString storedDateText(const QVariant& v)
{
    if (isNull(v))
        return QString();
    QDate d;
    if (v.metaType().id() == QMetaType::QDate)
        d = v.toDate();
    else if (v.metaType().id() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else
        d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Dates print as the day only and date-times to the second; every other type goes through
// QVariant::toString.
QString storedText(const QVariant& v)
{
    if (isNull(v))
        return QString();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

// Loads each of the kind's tables that has a name, plus the fp_zb row. A missing header or
// register row leaves hasHeader or hasRegister false instead of failing. Line and extra rows are
// ordered by id, so a field's row number counts in id order.
InvoiceTables InvoiceTables::open(const KindTables& kind, const QString& taxpayerId, const QString& code, qint64 number)
{
    InvoiceTables t;
    const QVariantMap p = keyParams(taxpayerId, code, number);
    const QString where = QStringLiteral(" where nsrdjh=:nsrdjh and fpdm=:fpdm and fphm=:fphm");
    if (!kind.header.isEmpty()) {
        checkName(kind.header);
        QSqlQuery q = Db::exec(QStringLiteral("select * from ") + kind.header + where, p);
        if (q.next()) {
            t.hasHeader = true;
            t.header = q.record();
        }
    }
    if (!kind.line.isEmpty()) {
        checkName(kind.line);
        QSqlQuery q = Db::exec(QStringLiteral("select * from ") + kind.line + where + QStringLiteral(" order by id"), p);
        t.lines = allRows(q);
    }
    if (!kind.extra.isEmpty()) {
        checkName(kind.extra);
        QSqlQuery q = Db::exec(QStringLiteral("select * from ") + kind.extra + where + QStringLiteral(" order by id"), p);
        t.extra = allRows(q);
    }
    QSqlQuery z = Db::exec(QStringLiteral("select * from fp_zb") + where, p);
    if (z.next()) {
        t.hasRegister = true;
        t.reg = z.record();
    }
    return t;
}

namespace {
// Field names compare in lower case. Several edits share one register column: jsr, jbr and zdr all
// show kpr, and nsrsbh and swdjh show nsrdjh. yy, mm and dd split kprq, with month and day padded
// to two digits (month 3 shows "03"); an unreadable date leaves all three empty.
std::optional<QString> issuedText(const QString& field, const QSqlRecord& reg)
{
    const QString c = field.toLower();
    const auto value = [&](const char* name) { return reg.value(QLatin1String(name)); };
    const QDate date = isNull(value("kprq")) ? QDate() : QDate::fromString(storedDateText(value("kprq")), QStringLiteral("yyyy-MM-dd"));
    const auto twoDigits = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (c == QLatin1String("jddm"))
        return storedText(value("fpdm"));
    if (c == QLatin1String("jdhm"))
        return isNull(value("fphm")) ? QString() : invoiceNoText(value("fphm").toLongLong());
    if (c == QLatin1String("skr") || c == QLatin1String("fkhm") || c == QLatin1String("fkfsbh")
        || c == QLatin1String("jqbh") || c == QLatin1String("kpr"))
        return storedText(reg.value(c));
    if (c == QLatin1String("jsr") || c == QLatin1String("jbr") || c == QLatin1String("zdr"))
        return storedText(value("kpr"));
    if (c == QLatin1String("nsrsbh") || c == QLatin1String("nsrdjh") || c == QLatin1String("swdjh"))
        return storedText(value("nsrdjh"));
    if (c == QLatin1String("skhm") || c == QLatin1String("skdw"))
        return storedText(value("nsrmc"));
    if (c == QLatin1String("skm"))
        return groupedTaxCode(storedText(value("skm")));
    if (c == QLatin1String("kprq"))
        return storedDateText(value("kprq"));
    if (c == QLatin1String("yy"))
        return date.isValid() ? QString::number(date.year()) : QString();
    if (c == QLatin1String("mm"))
        return date.isValid() ? twoDigits(date.month()) : QString();
    if (c == QLatin1String("dd"))
        return date.isValid() ? twoDigits(date.day()) : QString();
    return std::nullopt;
}
} // namespace

QList<FieldFill> LoadInvoice(const FormFields& fields, const InvoiceTables& t, const LoadContext& ctx)
{
    QList<FieldFill> fills;
    const int mode = ctx.formMode;
    // Only a stored refund and a reprint fill anything; other modes get an empty list. A field
    // with nothing to show gets no fill, and each fill carries the field's index.
    if (mode != ModeRefundStored && mode != ModeReprint)
        return fills;
    Money total = t.hasRegister ? Money::fromVariant(t.reg.value(QStringLiteral("kpje"))) : Money();
    // A refund shows the register's kpje negated, so 100.00 appears as -100.00 in red.
    if (mode == ModeRefundStored)
        total = -total;
    const bool refund = isRefundMode(mode);
    const KindTables& k = ctx.tables;

    for (int i = 0; i < fields.size(); ++i) {
        const FormField& f = fields.at(i);
        FieldFill fill;
        fill.index = i;
        QVariant v;
        switch (f.kind) {
        case FieldKind::Edit: {
            // For a stored refund these four edits are left unfilled.
            if (mode == ModeRefundStored &&
                (f.field == QLatin1String("skm") || f.field == QLatin1String("jqbh") ||
                 f.field == QLatin1String("jdhm") || f.field == QLatin1String("kprq")))
                continue;
            if (f.name == QStringLiteral("小写")) {
                fill.text = total.toString2();
                fill.color = total < Money() ? FieldFill::Red : FieldFill::Blue;
                fills.append(fill);
                continue;
            }
            if (f.name == QStringLiteral("合计人民币")) {
                const CapitalText c = capitalTotal(total);
                fill.text = c.text;
                fill.color = c.negative ? FieldFill::Red : FieldFill::Blue;
                fills.append(fill);
                continue;
            }
            // Header fields take the header only when it was loaded; line and extra fields take
            // the row named by the field, and isLine or isExtra marks which.
            const QSqlRecord* rec = nullptr;
            bool isLine = false, isExtra = false;
            if (!k.header.isEmpty() && f.table == k.header && t.hasHeader)
                rec = &t.header;
            else if (!k.line.isEmpty() && f.table == k.line) {
                rec = rowRecord(t.lines, f.name);
                isLine = true;
            } else if (!k.extra.isEmpty() && f.table == k.extra) {
                rec = rowRecord(t.extra, f.name);
                isExtra = true;
            }
            // The register fallback applies only in a reprint, to fields of none of the kind's
            // tables. A header field without a header row skips it and is left unfilled below, and
            // issuedText returning nullopt also leaves the field unfilled.
            if (!rec && mode == ModeReprint && t.hasRegister && !isLine && !isExtra
                && (k.header.isEmpty() || f.table != k.header)) {
                // A field no table holds (the payee, the machine-printed code) shows what the
                // issue wrote into it, so the reprint prints the invoice as it was issued.
                if (const std::optional<QString> issued = issuedText(f.field, t.reg)) {
                    fill.text = *issued;
                    fills.append(fill);
                }
                continue;
            }
            if (!rec || !column(*rec, f.field, &v))
                continue;
            if (f.mask == QLatin1String("TEXT")) {
                if (isNull(v))
                    continue;
                // In a refund the header's fkhm shows the number being refunded, taken from ctx,
                // instead of the stored value.
                if (!isLine && !isExtra && refund && f.field == QLatin1String("fkhm"))
                    fill.text = ctx.refundedInvoiceNo;
                else
                    fill.text = storedText(v);
                if (!isLine && !isExtra && mode == ModeReprint && f.field == QLatin1String("skm"))
                    fill.text = groupedTaxCode(fill.text);
            } else if (f.mask == QLatin1String("NUMBER")) {
                fill.text = numberText(v);
            } else if (f.mask == QLatin1String("MONEY")) {
                // A line's sl shows its stored text as is, and a NULL line amount shows 0.00
                // rather than being skipped.
                if (isLine && f.field == QLatin1String("sl")) {
                    fill.text = isNull(v) ? QStringLiteral("0.00") : storedText(v);
                } else if (isLine && isNull(v)) {
                    fill.text = QStringLiteral("0.00");
                } else {
                    Money m = Money::fromVariant(v);
                    // Only header money fields are negated in a refund: sl, je, or a caption
                    // containing either of the two amount words; line and extra values keep their
                    // sign.
                    if (!isLine && !isExtra && mode == ModeRefundStored &&
                        (f.field == QLatin1String("sl") || f.field == QLatin1String("je") ||
                         f.name.contains(QStringLiteral("小计")) || f.name.contains(QStringLiteral("金额"))))
                        m = -m;
                    // formatMoney rounds to the field's dotMax decimals.
                    fill.text = formatMoney(m, f.dotMax);
                }
            } else if (f.mask == QLatin1String("DATE")) {
                fill.text = storedDateText(v);
            } else {
                // A mask other than TEXT, NUMBER, MONEY or DATE gives no fill.
                continue;
            }
            fills.append(fill);
            break;
        }
        case FieldKind::ComboBox: {
            // Header combos take text only; selectItem is set for hylb alone, and a refund
            // replaces fkhm with the refunded number as the edits do.
            if (!k.header.isEmpty() && f.table == k.header) {
                if (!t.hasHeader || f.mask != QLatin1String("TEXT") || !column(t.header, f.field, &v) || isNull(v))
                    continue;
                fill.text = refund && f.field == QLatin1String("fkhm") ? ctx.refundedInvoiceNo : storedText(v);
                fill.selectItem = f.field == QLatin1String("hylb");
            } else {
                const QSqlRecord* rec = nullptr;
                if (!k.line.isEmpty() && f.table == k.line)
                    rec = rowRecord(t.lines, f.name);
                else if (!k.extra.isEmpty() && f.table == k.extra)
                    rec = rowRecord(t.extra, f.name);
                if (!rec || f.mask != QLatin1String("TEXT") || !column(*rec, f.field, &v) || isNull(v))
                    continue;
                fill.text = storedText(v);
            }
            fills.append(fill);
            break;
        }
        case FieldKind::Memo:
            // Memos fill from the header alone, and only with a TEXT mask and a non-NULL value.
            if (k.header.isEmpty() || f.table != k.header || !t.hasHeader || f.mask != QLatin1String("TEXT") ||
                !column(t.header, f.field, &v) || isNull(v))
                continue;
            fill.text = storedText(v);
            fills.append(fill);
            break;
        case FieldKind::Date: {
            const QSqlRecord* rec = nullptr;
            if (!k.header.isEmpty() && f.table == k.header && t.hasHeader)
                rec = &t.header;
            else if (!k.line.isEmpty() && f.table == k.line)
                rec = rowRecord(t.lines, f.name);
            else if (!k.extra.isEmpty() && f.table == k.extra)
                rec = rowRecord(t.extra, f.name);
            // A date field needs a DATE mask; header rows win over lines, as in the edit case.
            if (!rec || f.mask != QLatin1String("DATE") || !column(*rec, f.field, &v) || isNull(v))
                continue;
            fill.text = storedDateText(v);
            fills.append(fill);
            break;
        }
        case FieldKind::Label:
            // A refund printed the number it refunds in place of this caption; so does its reprint.
            if (mode == ModeReprint && f.text == QStringLiteral("原发票号") && t.hasRegister
                && storedText(t.reg.value(QStringLiteral("fpbz"))) == kFlagRefund && !isNull(t.reg.value(QStringLiteral("yfphm")))) {
                // Filled only when the register row carries the refund flag and a non-NULL yfphm.
                fill.text = invoiceNoText(t.reg.value(QStringLiteral("yfphm")).toLongLong());
                fills.append(fill);
            }
            break;
        }
    }
    return fills;
}

PreviousInvoice LoadDupFp(const KindTables& kind, const QString& taxpayerId, const QString& code)
{
    PreviousInvoice prev;
    // max() returns one row even with no match, holding NULL; number then becomes 0, and found
    // follows whether fp_zb has a row with that number.
    QSqlQuery q = Db::exec(
        QStringLiteral("select max(fphm) as maxfphm from fp_zb where nsrdjh=:nsrdjh and fpdm=:fpdm and fpbz=:bz"),
        {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("fpdm"), code}, {QStringLiteral("bz"), kFlagNormal}});
    if (!q.next())
        return prev;
    prev.number = q.value(0).isNull() ? 0 : q.value(0).toLongLong();
    KindTables twoTables = kind;
    // Clearing extra makes open skip that table, since CopyFp reads only the header and lines.
    twoTables.extra.clear();
    prev.tables = InvoiceTables::open(twoTables, taxpayerId, code, prev.number);
    prev.found = prev.tables.hasRegister;
    return prev;
}

QList<FieldFill> CopyFp(const FormFields& fields, const PreviousInvoice& prev, const KindTables& kind)
{
    QList<FieldFill> fills;
    // Copies only what a new invoice reuses: the hylb and xmmc combos, header memos other than
    // fkhm and skm, and dates from the header or lines. Edits and labels are never copied.
    if (!prev.found)
        return fills;
    const InvoiceTables& t = prev.tables;
    for (int i = 0; i < fields.size(); ++i) {
        const FormField& f = fields.at(i);
        FieldFill fill;
        fill.index = i;
        QVariant v;
        const bool header = !kind.header.isEmpty() && f.table == kind.header;
        const bool line = !kind.line.isEmpty() && f.table == kind.line;
        switch (f.kind) {
        case FieldKind::ComboBox:
            if (f.field != QLatin1String("hylb") && f.field != QLatin1String("xmmc"))
                continue;
            if (f.mask != QLatin1String("TEXT"))
                continue;
            if (header && t.hasHeader && column(t.header, f.field, &v) && !isNull(v)) {
                fill.text = storedText(v);
                fill.selectItem = f.field == QLatin1String("hylb");
            } else if (line) {
                const QSqlRecord* rec = rowRecord(t.lines, f.name);
                if (!rec || !column(*rec, f.field, &v) || isNull(v))
                    continue;
                fill.text = storedText(v);
            } else {
                continue;
            }
            fills.append(fill);
            break;
        case FieldKind::Memo:
            if (f.field == QLatin1String("fkhm") || f.field == QLatin1String("skm"))
                continue;
            if (!header || !t.hasHeader || f.mask != QLatin1String("TEXT") || !column(t.header, f.field, &v) || isNull(v))
                continue;
            fill.text = storedText(v);
            fills.append(fill);
            break;
        case FieldKind::Date: {
            if (f.field == QLatin1String("fkhm") || f.mask != QLatin1String("DATE"))
                continue;
            // A header field uses the header only when it was loaded; a line field uses the row
            // named by the field, and a field of any other table has no record.
            const QSqlRecord* rec = header && t.hasHeader ? &t.header : (line ? rowRecord(t.lines, f.name) : nullptr);
            if (!rec || !column(*rec, f.field, &v) || isNull(v))
                continue;
            fill.text = storedDateText(v);
            // A stored date that does not parse is skipped, keeping the form's own value.
            if (fill.text.isEmpty())
                continue;
            fills.append(fill);
            break;
        }
        // Edits, labels and any other field kind copy nothing.
        default:
            break;
        }
    }
    return fills;
}

} // namespace Invoice
