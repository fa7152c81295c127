// The record readers every layer shares: integers in and out of range, GBK text fields, BCD dates.
#include "device/records.h"

#include "core/helpers/gbk.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Six bytes, 01 02 03 04 05 fe, so reads starting at offsets 3 to 6 run off the end.
const QByteArray kRecord = QByteArray::fromHex("0102030405fe");

TEST(DeviceRecordsTest, IntegerReadersStayInsideTheRecord)
{
    struct Case {
        const char* what;
        int offset;
        quint32 le32, be32;
        quint16 le16;
    };
    // A read returns 0 unless all its bytes lie inside the record: at offset 2, le32 reads 03 04
    // 05 fe as 0xfe050403, while at offset 3 the 32-bit reads would need byte 6 and give 0, but
    // le16 still reads 04 05 as 0x0504.
    const Case cases[] = {
        {"start", 0, 0x04030201u, 0x01020304u, 0x0201},
        {"high bytes", 2, 0xfe050403u, 0x030405feu, 0x0403},
        {"last 16-bit field", 4, 0, 0, 0xfe05},
        {"32 bits cross the end", 3, 0, 0, 0x0504},
        {"at the end", 6, 0, 0, 0},
        {"past the end", 40, 0, 0, 0},
        {"negative", -1, 0, 0, 0},
        {"far negative", -1000000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeviceRecords::le32(kRecord, c.offset), c.le32);
        EXPECT_EQ(DeviceRecords::be32(kRecord, c.offset), c.be32);
        EXPECT_EQ(DeviceRecords::le16(kRecord, c.offset), c.le16);
    }
    // An empty record gives 0 even at offset 0.
    EXPECT_EQ(DeviceRecords::le32(QByteArray(), 0), 0u);
}

TEST(DeviceRecordsTest, TextFieldsCutAtZeroAndAtTheRecordEnd)
{
    const QByteArray name = toGbk(QStringLiteral("税控"));  // 4 bytes
    // Layout: "AB" at 0-1, the GBK name at 2-5, two zero bytes at 6-7, the name again at 8-11, 12
    // bytes in all.
    QByteArray record = QByteArray("AB") + name + QByteArray(2, '\0') + name;
    struct Case {
        const char* what;
        int offset, size;
        QString expected;
    };
    // The width-6 field at 2 stops at the first zero byte, and the width-20 field at 8 is cut at
    // byte 12; a zero width, an offset at the end or a negative offset gives an empty string.
    const Case cases[] = {
        {"zero-filled field", 2, 6, QStringLiteral("税控")},
        {"field that fills its width", 0, 2, QStringLiteral("AB")},
        {"field cut by the record end", 8, 20, QStringLiteral("税控")},
        {"at the end", int(record.size()), 4, QString()},
        {"negative offset", -2, 4, QString()},
        {"no width", 0, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeviceRecords::text(record, c.offset, c.size), c.expected);
    }
}

TEST(DeviceRecordsTest, BcdDatesInsideAndOutsideTheRecord)
{
    // Nine bytes: 00, then BCD 20 25 06 15 14 30 22 at offsets 1-7, then 00 at offset 8.
    const QByteArray record = QByteArray::fromHex("002025061514302200");
    EXPECT_EQ(DeviceRecords::date(record, 1), QDate(2025, 6, 15));
    EXPECT_EQ(DeviceRecords::dateTime(record, 1), QDateTime(QDate(2025, 6, 15), QTime(14, 30, 22)));
    // Fields not wholly inside the record read as a short field does.
    EXPECT_EQ(DeviceRecords::date(record, 7), QDate(2000, 1, 1));
    EXPECT_EQ(DeviceRecords::date(record, -1), QDate(2000, 1, 1));
    EXPECT_EQ(DeviceRecords::dateTime(record, 3), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));

    struct Case {
        const char* hex;
        int offset;
        QDate expected;
    };
    // strictDate returns an invalid QDate rather than the 2000-01-01 fallback for anything it
    // cannot read as a real date lying inside the record.
    const Case strict[] = {
        {"20250615", 0, QDate(2025, 6, 15)},
        {"00000615", 0, QDate()},    // year zero
        {"20251315", 0, QDate()},    // month 13
        {"20250631", 0, QDate()},    // no such day
        {"2025061a", 0, QDate()},    // not a decimal digit
        {"20250615", 1, QDate()},    // field past the end
        {"20250615", -1, QDate()},
    };
    for (const Case& c : strict) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(DeviceRecords::strictDate(QByteArray::fromHex(c.hex), c.offset), c.expected);
    }
}

} // namespace
