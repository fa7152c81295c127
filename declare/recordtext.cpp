/*
 * Turns fixed-layout device records into display strings, and encodes values the user typed into
 * device bytes. Each record decoder first pads its input to the full record size, so reads at
 * fixed offsets stay inside the array whatever length the device returned. Numbers come through
 * le16 and le32, dates through DeviceRecords::date, and hex and text fields through the shared
 * helpers. twoDigitByte and timeBytes work in the opposite direction.
 */
#include "declare/recordtext.h"

#include "core/helpers/helpers.h"
#include "device/records.h"

#include <QDateTime>

namespace RecordText {

using DeviceRecords::le16;
using DeviceRecords::le32;
using DeviceRecords::text;

namespace {
// Cuts or zero-fills the record to exactly size bytes. For example, a 40-byte factory record gains
// 8 zero bytes, so later fixed offsets stay in range.
QByteArray padded(const QByteArray& record, int size)
{
    QByteArray r = record.left(size);
    if (r.size() < size)
        r.append(QByteArray(size - r.size(), '\0'));
    return r;
}
// Gives two uppercase hex digits with a leading zero, for example 10 gives 0A.
QString hex2(quint8 b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }
} // namespace

QString date(const QByteArray& record, int offset)
{
    return DeviceRecords::date(record, offset).toString(QStringLiteral("yyyy-MM-dd"));
}

QString amount(quint32 fen)
{
    // Uses integer division and remainder: 12345 fen gives 123.45, and 7 gives 0.07.
    return QStringLiteral("%1.%2").arg(fen / 100).arg(fen % 100, 2, 10, QLatin1Char('0'));
}

// Only the length of the secret survives, so the shown text never holds its characters.
QString masked(const QString& secret) { return QString(secret.size(), QLatin1Char('*')); }

Factory factory(const QByteArray& record48)
{
    const QByteArray r = padded(record48, 48);
    // The machine number is 16 hex digits read from offset 0, the date is at offset 8, and the two
    // 18-byte text fields are at offsets 12 and 30.
    return {BytesToHex(r, 0, 16), date(r, 8), text(r, 12, 18), text(r, 30, 18)};
}

User user(const QByteArray& record276)
{
    const QByteArray r = padded(record276, 276);
    User u;
    u.cardNo = BytesToHex(r, 0, 16);
    u.cardPassword = BytesToHex(r, 8, 16);
    u.startDate = date(r, 16);
    u.expiryDate = date(r, 20);
    u.name = text(r, 24, 200);
    u.code = BytesToHex(r, 224, 16);
    u.id = text(r, 232, 20);
    // The 8 hex digits at offset 252 are read as one number and shown in decimal.
    u.taxOffice = QString::number(HexTextToInt(QStringView(BytesToHex(r, 252, 8))));
    // Only the byte value 1 counts as the user-card method. Any other value is shown as another
    // method.
    u.userCard = quint8(r[256]) == 1;
    u.deadline = date(r, 257);
    u.singleLimit = amount(le32(r, 264));
    u.monthLimit = amount(le32(r, 268));
    u.refundLimit = amount(le32(r, 272));
    return u;
}

QList<TaxItem> taxItems(int count, const QByteArray& items)
{
    QList<TaxItem> out;
    // Never reads more items than the whole 48-byte blocks present, and a negative count reads
    // none: a count of 7 with 290 bytes reads 6 items.
    const int n = qBound(0, count, int(items.size() / 48));
    for (int i = 0; i < n; ++i) {
        const QByteArray item = items.mid(i * 48, 48);
        const int index = quint8(item[0]);
        // Slots with index 0 are skipped, so the list can be shorter than the count.
        if (index == 0)
            continue;
        TaxItem t;
        t.index = index;
        t.indexText = QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
        t.code = BytesToHex(item, 1, 8);
        // The rate is stored in hundredths of a percent: 1700 shows as 17% and 250 as 2.5%.
        t.rate = QString::number(le16(item, 6) / 100.0) + QLatin1Char('%');
        t.nameCn = text(item, 8, 20);
        t.nameEn = text(item, 28, 20);
        out.append(t);
    }
    return out;
}

Declaration declaration(const QByteArray& record224)
{
    const QByteArray r = padded(record224, 224);
    Declaration d;
    d.cardNo = BytesToHex(r, 0, 16);
    d.startDate = date(r, 8);
    d.endDate = date(r, 12);
    d.normalCount = QString::number(le32(r, 16));
    d.refundCount = QString::number(le16(r, 20));
    d.voidCount = QString::number(le16(r, 22));
    // There are always six slots: one index byte each at 24 to 29, normal amounts from offset 32
    // and refund amounts from offset 56, four bytes apiece.
    for (int i = 0; i < 6; ++i)
        d.items.append({QString::number(quint8(r[24 + i])), amount(le32(r, 32 + 4 * i)), amount(le32(r, 56 + 4 * i))});
    d.normalTotal = amount(le32(r, 80));
    d.refundTotal = amount(le32(r, 84));
    d.status = hex2(quint8(r[88]));
    QStringList mac;
    for (int i = 0; i < 4; ++i)
        mac << hex2(quint8(r[89 + i]));
    d.mac = mac.join(QLatin1Char(' '));
    // The 128 signature bytes at offsets 93 to 220 become 256 hex digits with no separators.
    for (int i = 0; i < 128; ++i)
        d.signature += hex2(quint8(r[93 + i]));
    d.check = hex2(quint8(r[221]));
    return d;
}

QString selfCheck(qint32 result) { return result == 0 ? QStringLiteral("OK") : QStringLiteral("ERROR"); }

quint8 twoDigitByte(int value)
{
    // Out-of-range values give 0xFF rather than a clamped byte.
    if (value < 0 || value > 99)
        return 0xFF;
    // Tens go in the high four bits and units in the low four: 47 gives 0x47.
    return quint8((value / 10) << 4 | value % 10);
}

QByteArray timeBytes(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    QByteArray out;
    // The result is always three bytes. Parts past the third are ignored and missing parts count
    // as zero, so "8:5" gives 08 05 00.
    for (int i = 0; i < 3; ++i) {
        const QString part = i < parts.size() ? parts[i].trimmed() : QString();
        if (part.isEmpty()) {
            out.append(char(0));
            continue;
        }
        bool ok = false;
        const int v = part.toInt(&ok);
        // A single bad part voids the whole result: "123:00" and "a:00" both return an empty
        // array.
        if (!ok || part.size() > 2 || v < 0)
            return {};
        out.append(char(twoDigitByte(v)));
    }
    return out;
}

QStringList detailTestLines(const QByteArray& d)
{
    // Records under 42 bytes give no lines at all rather than partial ones.
    if (d.size() < 42)
        return {};
    // The issue time is read from the seven bytes at offset 16, the invoice number from the four
    // bytes at offset 10, and the code from the eight bytes at offset 28.
    const QDateTime issued = BcdToDateTime(d.mid(16, 7));
    return {QStringLiteral("开票日期:") + issued.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            QStringLiteral("发票号:") + InvoiceNumberText(le32(d, 10)),
            QStringLiteral("税控码:") + WordsToDigits20(d.mid(28, 8))};
}

} // namespace RecordText
