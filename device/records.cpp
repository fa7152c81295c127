/*
 * Bounds-checked readers for fields inside device records. Every reader locates its bytes through
 * field(), which returns null unless the whole field lies inside the record. An out-of-range field
 * therefore reads as 0 or a default date instead of reading past the end. Dates are decoded either
 * leniently via BcdToDateTime or strictly nibble by nibble.
 */
#include "device/records.h"

#include "core/helpers/gbk.h"
#include "core/helpers/helpers.h"

namespace DeviceRecords {

namespace {

// The bytes of a field of `size` at `offset`, or null when it is not wholly inside the record.
const uchar* field(const QByteArray& record, int offset, int size)
{
    // The sum is taken as qsizetype so a large offset plus size cannot overflow int; e.g. record
    // size 10, offset 8, size 4 gives 12 > 10, so null.
    if (offset < 0 || size < 0 || qsizetype(offset) + size > record.size())
        return nullptr;
    return reinterpret_cast<const uchar*>(record.constData()) + offset;
}

QDateTime bcd(const QByteArray& record, int offset, int size)
{
    const uchar* p = field(record, offset, size);
    // A missing field is passed as an empty view and gets BcdToDateTime's default.
    return BcdToDateTime(p ? QByteArrayView(p, size) : QByteArrayView());
}

} // namespace

quint32 le32(const QByteArray& record, int offset)
{
    const uchar* p = field(record, offset, 4);
    // Bytes 01 02 03 04 read as 0x04030201.
    return p ? quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24 : 0;
}

quint16 le16(const QByteArray& record, int offset)
{
    const uchar* p = field(record, offset, 2);
    return p ? quint16(p[0] | p[1] << 8) : 0;
}

quint32 be32(const QByteArray& record, int offset)
{
    const uchar* p = field(record, offset, 4);
    // Bytes 01 02 03 04 read as 0x01020304.
    return p ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]) : 0;
}

QString text(const QByteArray& record, int offset, int size)
{
    // mid clips at the record's end, so a field running past the end is read partially rather than
    // refused.
    if (offset < 0 || size <= 0 || offset >= record.size())
        return {};
    QByteArray part = record.mid(offset, size);
    const int zero = part.indexOf('\0');
    if (zero >= 0)
        part.truncate(zero);
    return fromGbk(part);
}

QDate date(const QByteArray& record, int offset) { return bcd(record, offset, 4).date(); }

QDate strictDate(const QByteArray& record, int offset)
{
    const uchar* p = field(record, offset, 4);
    if (!p)
        return {};
    // Each byte yields two digits, high nibble first; any nibble above 9 rejects the whole field.
    int digits[8];
    for (int i = 0; i < 4; ++i) {
        digits[2 * i] = p[i] >> 4;
        digits[2 * i + 1] = p[i] & 0x0f;
        if (digits[2 * i] > 9 || digits[2 * i + 1] > 9)
            return {};
    }
    // Bytes 20 24 03 15 give year 2024, month 3, day 15.
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    if (year == 0)
        return {};
    // QDate yields an invalid date when the month or day does not exist, e.g. 2023-02-30.
    return QDate(year, digits[4] * 10 + digits[5], digits[6] * 10 + digits[7]);
}

QDateTime dateTime(const QByteArray& record, int offset) { return bcd(record, offset, 7); }

// 2024-03-15 gives 20240315; an invalid QDate reports 0 for year, month and day, so it gives 0.
qint32 dateValue(const QDate& date) { return date.year() * 10000 + date.month() * 100 + date.day(); }

} // namespace DeviceRecords
