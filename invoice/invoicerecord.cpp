/*
 * Converts between the invoice form and the device's binary records. build gathers the payer and
 * item lines from the form fields into an InvoiceRecord, and toBytes writes it into a fixed-size,
 * zero-filled record with GBK text and little-endian numbers. The parse functions read result,
 * stream and detail records back into values. deviceTextTooLong applies the device's GBK byte
 * limits in both build and toBytes, and lookupTaxItem supplies the tax item number of a line name
 * from the database.
 */
#include "invoice/invoicerecord.h"

#include "core/db/database.h"
#include "core/helpers/gbk.h"
#include "core/helpers/helpers.h"
#include "device/records.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstring>

namespace {

// Least significant byte first, matching the little-endian fields the device reads.
void putLe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

void putLe16(char* p, quint16 v)
{
    p[0] = char(v & 0xff);
    p[1] = char(v >> 8);
}

// The unsigned text of an amount or quantity: blanks and a leading minus removed.
QString unsignedText(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('-')))
        t = t.mid(1).trimmed();
    return t;
}

} // namespace

// Returns empty when the text fits, and also when it cannot be encoded in GBK; toBytes rejects
// that case itself. A limit of 200 bytes is reported as 100 Chinese characters, since each takes
// two GBK bytes, or 200 letters.
QString deviceTextTooLong(const QString& fieldName, const QString& text, int bytes)
{
    bool ok = false;
    const QByteArray gbk = toGbk(text, &ok);
    if (!ok || gbk.size() <= bytes)
        return QString();
    return QStringLiteral("%1超过税控器的长度限制:最多%2个汉字或%3个字母、数字,请缩短后再开票!")
        .arg(fieldName)
        .arg(bytes / 2)
        .arg(bytes);
}

// Only a last character from 1 to 9 counts: "je3" gives 3, while "je10" and "je" give 0 and are
// skipped by build.
int lastDigitRow(const QString& name)
{
    if (name.isEmpty())
        return 0;
    const QChar c = name.at(name.size() - 1);
    return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) ? c.digitValue() : 0;
}

bool InvoiceRecord::build(const Invoice::FormFields& fields, const QString& lineTable, quint16 household,
                          const TaxItemLookup& lookup, InvoiceRecord* out, QString* error)
{
    struct Slot {
        bool used = false;
        InvoiceLine line;
    };
    // Slots are indexed by row, so lines come out in row order whatever the field order; slots
    // without a name are dropped.
    std::array<Slot, kInvoiceLineSlots> slotList{};
    InvoiceRecord rec;
    rec.household = household;

    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };

    for (const Invoice::FormField& f : fields) {
        if (f.kind != Invoice::FieldKind::Edit && f.kind != Invoice::FieldKind::ComboBox)
            continue;
        // The payer combo box is matched by field name alone, whatever its table.
        if (f.kind == Invoice::FieldKind::ComboBox && f.field.compare(QLatin1String("fkhm"), Qt::CaseInsensitive) == 0) {
            if (const QString tooLong = deviceTextTooLong(f.name, f.text, kPayerBytes); !tooLong.isEmpty())
                return fail(tooLong);
            rec.payer = f.text;
            continue;
        }
        if (lineTable.isEmpty() || f.table.compare(lineTable, Qt::CaseInsensitive) != 0)
            continue;
        const int row = lastDigitRow(f.name);
        if (row < 1)
            continue;
        Slot& slot = slotList[size_t(row - 1)];
        slot.line.row = row;
        const QString column = f.field.toLower();
        // An empty name leaves the slot unused, so its quantity and amount are discarded. When
        // both xmzy and xmmc are filled, the later field wins.
        if (column == QLatin1String("xmzy") || column == QLatin1String("xmmc")) {
            if (f.text.isEmpty())
                continue;
            if (const QString tooLong = deviceTextTooLong(f.name, f.text, kItemNameBytes); !tooLong.isEmpty())
                return fail(tooLong);
            slot.used = true;
            slot.line.name = f.text;
            // Tax item 0 when no lookup is given.
            slot.line.taxItem = lookup ? lookup(f.text) : 0;
        } else if (column == QLatin1String("sl")) {
            // The stored quantity is unsigned; quantityText keeps the text as typed, sign
            // included.
            const QString t = unsignedText(f.text);
            slot.line.quantityText = f.text;
            slot.line.quantity = 0;
            if (!t.isEmpty()) {
                bool ok = false;
                slot.line.quantity = DecimalTextToScaled(t, &ok);
                if (!ok)
                    return fail(QStringLiteral("第%1行的数量\"%2\"无法写入发票!").arg(row).arg(f.text));
            }
        } else if (column == QLatin1String("je")) {
            const QString t = unsignedText(f.text);
            slot.line.cents = 0;
            if (!t.isEmpty()) {
                const std::optional<Money> m = Money::parse(t);
                const qint64 fen = m ? m->toFen() : -1;
                // Amounts must fit the device's unsigned 32-bit fen field.
                if (!m || fen < 0 || fen > qint64(0xffffffffu))
                    return fail(QStringLiteral("第%1行的金额\"%2\"无法写入发票!").arg(row).arg(f.text));
                slot.line.cents = quint32(fen);
            }
        }
    }
    for (const Slot& s : slotList)
        if (s.used)
            rec.lines.append(s.line);
    *out = rec;
    return true;
}

bool InvoiceRecord::toBytes(QByteArray* out, QString* error) const
{
    // Zero-filled, so short text fields and unused line slots stay zero.
    QByteArray r(kInvoiceRecordSize, '\0');
    char* p = r.data();
    // Layout: household at 0, payer text from 2, line count at 202, and line slots from 204.
    putLe16(p, household);
    bool ok = true;
    auto refuse = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QByteArray payerBytes = toGbk(payer, &ok);
    if (!ok)
        return refuse(QStringLiteral("付款方名称含有税控器无法保存的字符:") + payer);
    if (const QString tooLong = deviceTextTooLong(QStringLiteral("付款方名称"), payer, kPayerBytes); !tooLong.isEmpty())
        return refuse(tooLong);
    std::memcpy(p + 2, payerBytes.constData(), size_t(payerBytes.size()));
    // Lines beyond the slot count are left out of the record.
    const int n = qMin<int>(int(lines.size()), kInvoiceLineSlots);
    putLe16(p + 202, quint16(n));
    for (int i = 0; i < n; ++i) {
        const InvoiceLine& l = lines[i];
        // In each slot: name at 0, quantity at 20, tax item at 24 and cents at 28; bytes 25 to 27
        // stay zero.
        char* s = p + 204 + i * kInvoiceLineSize;
        const QByteArray name = toGbk(l.name, &ok);
        if (!ok)
            return refuse(QStringLiteral("项目名称含有税控器无法保存的字符:") + l.name);
        if (const QString tooLong = deviceTextTooLong(QStringLiteral("项目名称"), l.name, kItemNameBytes); !tooLong.isEmpty())
            return refuse(tooLong);
        std::memcpy(s, name.constData(), size_t(name.size()));
        putLe32(s + 20, l.quantity);
        s[24] = char(l.taxItem);
        putLe32(s + 28, l.cents);
    }
    *out = r;
    return true;
}

// Inventory mode looks the name up in the goods list and then its category. Otherwise it looks in
// the taxpayer's item list. Both fall back to a category with that name, and 0 means not found. A
// goods row whose category is missing gives 0 at once.
quint8 lookupTaxItem(const QString& itemName, bool inventory, const QString& taxpayerId)
{
    const QString name = itemName;
    if (inventory) {
        QSqlQuery goods = Db::exec(QStringLiteral("select * from qy_blmx where plumc=:xmmc"),
                                   {{QStringLiteral("xmmc"), name}});
        if (goods.next()) {
            QSqlQuery cat = Db::exec(QStringLiteral("select * from qy_blwh where blh=:blh"),
                                     {{QStringLiteral("blh"), goods.value(QStringLiteral("blh"))}});
            return cat.next() ? quint8(cat.value(QStringLiteral("sm")).toInt()) : 0;
        }
    } else {
        QSqlQuery item = Db::exec(QStringLiteral("select * from dm_kpxm where nsrdjh=:nsrdjh and xmmc=:xmmc"),
                                  {{QStringLiteral("nsrdjh"), taxpayerId}, {QStringLiteral("xmmc"), name}});
        if (item.next())
            return quint8(item.value(QStringLiteral("sm")).toInt());
    }
    QSqlQuery cat = Db::exec(QStringLiteral("select * from qy_blwh where blmc=:blmc"), {{QStringLiteral("blmc"), name}});
    return cat.next() ? quint8(cat.value(QStringLiteral("sm")).toInt()) : 0;
}

InvoiceResult InvoiceResult::parse(const QByteArray& bytes)
{
    InvoiceResult r;
    // Short input gives a default-constructed result.
    if (bytes.size() < kInvoiceResultSize)
        return r;
    r.number = DeviceRecords::le32(bytes, 0);
    r.machineNo = BytesToHex(bytes, 4, 16);
    r.taxpayerName = DeviceRecords::text(bytes, 12, 200);
    r.taxpayerId = DeviceRecords::text(bytes, 212, 20);
    r.taxCode = WordsToDigits20(QByteArrayView(bytes.constData() + 232, 8));
    r.issued = DeviceRecords::dateTime(bytes, 240);
    return r;
}

std::optional<DeviceInvoiceRecord> DeviceInvoiceRecord::parse(const QByteArray& bytes)
{
    if (bytes.size() < kInvoiceStreamRecordSize)
        return std::nullopt;
    DeviceInvoiceRecord r;
    // The packed time is big-endian, unlike the other fields.
    r.issued = PackedToDateTime(DeviceRecords::be32(bytes, 0));
    r.number = DeviceRecords::le32(bytes, 4);
    r.kind = quint8(bytes[8]);
    r.operatorNo = quint8(bytes[9]);
    r.household = DeviceRecords::le16(bytes, 10);
    r.cents = DeviceRecords::le32(bytes, 12);
    const QByteArray code = bytes.mid(16, 8);
    // An all-zero code means the record has no tax code, so it stays empty.
    r.taxCode = code.count('\0') == code.size() ? QString() : WordsToDigits20(code);
    r.refundedNo = DeviceRecords::le32(bytes, 24);
    return r;
}

QString scaledQuantityText(quint32 scaled)
{
    if (scaled == 0)
        return QString();
    // The top byte holds the decimal count and the low 24 bits the digits. 0x02000005 gives "5",
    // padded to "005", which reads "0.05". Zero gives empty text.
    const int decimals = int(scaled >> 24);
    QString digits = QString::number(scaled & 0xFFFFFFu);
    if (decimals == 0)
        return digits;
    if (digits.size() <= decimals)
        digits = QString(decimals + 1 - digits.size(), QLatin1Char('0')) + digits;
    return digits.left(digits.size() - decimals) + QLatin1Char('.') + digits.right(decimals);
}

std::optional<DeviceInvoiceDetail> DeviceInvoiceDetail::parse(const QByteArray& bytes)
{
    if (bytes.size() < kInvoiceDetailHeadSize)
        return std::nullopt;
    // The line count is at byte 15. The record is rejected when the count exceeds the slots or the
    // bytes cannot hold that many lines.
    const int n = uchar(bytes[15]);
    if (n > kInvoiceLineSlots || bytes.size() < kInvoiceDetailHeadSize + n * kInvoiceLineSize)
        return std::nullopt;
    DeviceInvoiceDetail d;
    d.code = BytesToHex(bytes, 0, 20);
    d.number = DeviceRecords::le32(bytes, 10);
    d.kind = quint8(bytes[14]);
    d.issued = DeviceRecords::dateTime(bytes, 16);
    d.operatorNo = quint8(bytes[23]);
    d.cents = DeviceRecords::le32(bytes, 24);
    const QByteArray code = bytes.mid(28, 8);
    d.taxCode = code.count('\0') == code.size() ? QString() : WordsToDigits20(code);
    d.refundedNo = DeviceRecords::le32(bytes, 36);
    d.household = DeviceRecords::le16(bytes, 40);
    d.payer = DeviceRecords::text(bytes, 42, 200);
    for (int i = 0; i < n; ++i) {
        const int at = kInvoiceDetailHeadSize + i * kInvoiceLineSize;
        InvoiceLine l;
        l.name = DeviceRecords::text(bytes, at, 20);
        l.quantity = DeviceRecords::le32(bytes, at + 20);
        l.quantityText = scaledQuantityText(l.quantity);
        l.taxItem = quint8(bytes[at + 24]);
        l.cents = DeviceRecords::le32(bytes, at + 28);
        // Rows are numbered from 1 in record order.
        l.row = i + 1;
        d.lines.append(l);
    }
    return d;
}

// Codes 1 to 3 match the stored flags kFlagNormal, kFlagRefund and kFlagVoid; any other code gives
// empty text.
QString kindCaption(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("正常票");
    case 2: return QStringLiteral("退票");
    case 3: return QStringLiteral("废票");
    default: return QString();
    }
}
