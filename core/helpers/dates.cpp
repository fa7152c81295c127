/*
 * Converts device dates to QDateTime and back, using BCD bytes (two decimal digits per byte) and a
 * bit-packed 32-bit form. Reading BCD checks every byte and the resulting date, and returns a
 * fixed fallback date on any failure; the packed reader returns an invalid QDateTime instead.
 */
#include "core/helpers/helpers.h"

#include <QDate>
#include <QTime>

namespace {

// Two decimal digits from one BCD byte, or -1 when a nibble is not a decimal digit.
int bcdByte(uchar b)
{
    const int hi = b >> 4;
    const int lo = b & 0x0F;
    // A nibble from A to F is not a decimal digit, so 0x1A gives -1.
    if (hi > 9 || lo > 9)
        return -1;
    return hi * 10 + lo;
}

QDateTime fallbackDateTime()
{
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0));
}

} // namespace

QDateTime BcdToDateTime(QByteArrayView bytes)
{
    if (bytes.size() < 4)
        return fallbackDateTime();
    int parts[7] = {0, 0, 0, 0, 0, 0, 0}; // century, year, month, day, hour, minute, second
    // Only the first seven bytes are read; a missing hour, minute or second stays 0.
    const qsizetype n = qMin<qsizetype>(bytes.size(), 7);
    for (qsizetype i = 0; i < n; ++i) {
        parts[i] = bcdByte(uchar(bytes[i]));
        if (parts[i] < 0)
            return fallbackDateTime();
    }
    // The century and year bytes combine, so 0x20 and 0x24 give 2024.
    const int year = parts[0] * 100 + parts[1];
    if (year == 0 || parts[2] == 0 || parts[3] == 0)
        return fallbackDateTime();
    const QDate date(year, parts[2], parts[3]);
    const QTime time(parts[4], parts[5], parts[6]);
    if (!date.isValid() || !time.isValid())
        return fallbackDateTime();
    return QDateTime(date, time);
}

bool DateToBcd(int yyyymmdd, unsigned char* buffer4)
{
    if (!buffer4 || yyyymmdd < 10000000 || yyyymmdd > 99999999)
        return false;
    // 20240315 splits into century 20, year 24, month 03 and day 15.
    const int century = yyyymmdd / 1000000;
    const int year = yyyymmdd / 10000 % 100;
    const int month = yyyymmdd / 100 % 100;
    const int day = yyyymmdd % 100;
    if ((century != 19 && century != 20) || month > 12 || day > 31)
        return false;
    const int parts[4] = {century, year, month, day};
    // Each part's tens go to the high nibble and its units to the low one, so 24 becomes 0x24.
    for (int i = 0; i < 4; ++i)
        buffer4[i] = static_cast<unsigned char>(((parts[i] / 10) << 4) | (parts[i] % 10));
    return true;
}

bool DateToBcd(int yyyymmdd, char* buffer4)
{
    return DateToBcd(yyyymmdd, reinterpret_cast<unsigned char*>(buffer4));
}

QDateTime PackedToDateTime(quint32 packed)
{
    // The year is the top 12 bits, counted from 2000.
    const int year = int(packed >> 20) + 2000;
    const int month = int((packed >> 16) & 0x0F);
    // Day and hour take five bits each; the minute below them takes six.
    const int day = int((packed >> 11) & 0x1F);
    const int hour = int((packed >> 6) & 0x1F);
    const int minute = int(packed & 0x3F);
    const QDate date(year, month, day);
    const QTime time(hour, minute, 0);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}
