/*
 * Checks the byte helpers: hex text to and from bytes, byte-order swaps, big- and little-endian
 * packing, twenty-digit text from two 32-bit words, and dates from BCD or bit-packed fields. Bad
 * or short input must give an empty or fallback value rather than fail.
 */
#include "core/helpers/helpers.h"

#include <gtest/gtest.h>

#include "tests/core_helpers/qt_print.h"

namespace {
// Builds a byte array from int literals, cutting each value to a char, so 0xFF is stored as the
// byte 0xFF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}
} // namespace

TEST(HexText, BytesToHexTextIsUpperCaseTwoDigitsPerByte)
{
    EXPECT_EQ(BytesToHexText(bytes({0x00, 0x0F, 0xAB, 0x10})), QByteArray("000FAB10"));
    EXPECT_EQ(BytesToHexText(QByteArray()), QByteArray());
    QByteArray text("X:");
    // AppendHex adds the hex of only the first count bytes after the text already there, so three
    // bytes with count 2 add 01FE.
    AppendHex(bytes({0x01, 0xFE, 0x33}), 2, text);
    EXPECT_EQ(text, QByteArray("X:01FE"));
    QString qtext;
    AppendHex(bytes({0xC0}), 5, qtext); // count beyond the data is bounded
    EXPECT_EQ(qtext, QStringLiteral("C0"));
}

TEST(HexText, HexTextToIntSkipsPrefixAndNonDigits)
{
    // A 0x or 0X prefix and any non-hex character are skipped, so "1 a" reads as 26 and zz as 0.
    // The byte-view and QString overloads must agree.
    const struct { const char* text; quint64 value; } cases[] = {
        {"1A", 26}, {"0x1A", 26}, {"0X1a", 26}, {"1 a", 26}, {"", 0}, {"zz", 0},
        {"FFFFFFFF", 4294967295u}, {"0012345678", 0x12345678},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexTextToInt(QByteArrayView(c.text)), c.value) << c.text;
        EXPECT_EQ(HexTextToInt(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(HexText, HexTextToBytesHasHalfTheLength)
{
    // Two hex digits make one byte; a trailing odd digit is dropped and a non-hex character counts
    // as 0, so G1 gives 0x01. Twenty digits give ten bytes, more than a 64-bit value holds.
    const struct { const char* text; QByteArray value; } cases[] = {
        {"0A1B", bytes({0x0A, 0x1B})},
        {"0a1", bytes({0x0A})},              // trailing odd digit dropped
        {"G1ff", bytes({0x01, 0xFF})},       // non-digit counts as 0
        {"", QByteArray()},
        {"00000000000000000001", bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 1})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HexTextToBytes(QByteArrayView(c.text)), c.value) << c.text;
        EXPECT_EQ(HexTextToBytes(QString::fromLatin1(c.text)), c.value) << c.text;
    }
}

TEST(HexText, BytesToHexTakesDigitsFromStartAndStaysInBounds)
{
    const QByteArray data = bytes({0x12, 0x34});
    // start counts bytes and digits counts hex digits from there, so start 1 with one digit gives
    // the high nibble of 0x34, which is 3. Digits past the end are cut off. A start at or past the
    // end, or below zero, gives empty text.
    const struct { int start; int digits; const char* hex; } cases[] = {
        {0, 3, "123"}, {0, 4, "1234"}, {1, 2, "34"}, {1, 1, "3"},
        {1, 4, "34"}, {0, 9, "1234"}, {2, 2, ""}, {-1, 2, ""}, {0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BytesToHex(data, c.start, c.digits), QString::fromLatin1(c.hex)) << c.start << "/" << c.digits;

    const unsigned char raw[4] = {0x20, 0x07, 0xAB, 0xCD};
    EXPECT_EQ(BytesToHex(QByteArrayView(raw, 4), 0, 8), QStringLiteral("2007ABCD"));
}

TEST(HexText, HexTextToCharsPadsOddText)
{
    EXPECT_EQ(HexTextToChars(QByteArrayView("4142")), QByteArray("AB"));
    // Odd-length text is padded with a trailing 0: 414 is read as 4140, the bytes 0x41 0x40, which
    // is A@.
    EXPECT_EQ(HexTextToChars(QByteArrayView("414")), QByteArray("A@"));
    EXPECT_EQ(HexTextToChars(QStringLiteral("d6d0")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(HexTextToChars(QByteArrayView("")), QByteArray());
}

TEST(Bytes, ByteOrderHelpers)
{
    EXPECT_EQ(SwapInt32(0x12345678u), 0x78563412u);
    EXPECT_EQ(SwapInt16(0x1234), 0x3412);
    EXPECT_EQ(ByteToBytes(0xA5), bytes({0xA5}));
    EXPECT_EQ(IntToBytesBE(0x01020304u), bytes({1, 2, 3, 4}));
    EXPECT_EQ(IntToBytesLE(0x01020304u), bytes({4, 3, 2, 1}));
    EXPECT_EQ(ShortToBytesBE(0xBEEF), bytes({0xBE, 0xEF}));
}

TEST(Bytes, WordsToDigits20)
{
    // Each 4-byte big-endian word becomes ten decimal digits, so 0xFFFFFFFF is 4294967295. Bytes
    // past the eighth are ignored, and fewer than eight give empty text.
    EXPECT_EQ(WordsToDigits20(bytes({0, 0, 0, 1, 0, 0, 0, 2})), QStringLiteral("00000000010000000002"));
    EXPECT_EQ(WordsToDigits20(bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 9})), QStringLiteral("42949672950000000000"));
    EXPECT_EQ(WordsToDigits20(bytes({0, 0, 0, 1, 0, 0, 0})), QString()); // short record
}

TEST(DeviceDates, BcdToDateTime)
{
    // Every invalid case must give this fallback, 2000-01-01 00:00, rather than an invalid
    // QDateTime.
    const QDateTime fallback(QDate(2000, 1, 1), QTime(0, 0));
    // Four BCD bytes give century, year, month and day. A fifth, sixth and seventh byte add hour,
    // minute and second, and any further byte is ignored.
    const struct { QByteArray bcd; QDateTime expected; } cases[] = {
        {bytes({0x20, 0x07, 0x11, 0x27}), QDateTime(QDate(2007, 11, 27), QTime(0, 0))},
        {bytes({0x20, 0x07, 0x11, 0x27, 0x10}), QDateTime(QDate(2007, 11, 27), QTime(10, 0))},
        {bytes({0x20, 0x07, 0x11, 0x27, 0x10, 0x05}), QDateTime(QDate(2007, 11, 27), QTime(10, 5))},
        {bytes({0x20, 0x07, 0x11, 0x27, 0x10, 0x05, 0x30}), QDateTime(QDate(2007, 11, 27), QTime(10, 5, 30))},
        {bytes({0x20, 0x07, 0x11, 0x27, 0x10, 0x05, 0x30, 0x99}), QDateTime(QDate(2007, 11, 27), QTime(10, 5, 30))},
        {bytes({0x00, 0x00, 0x00, 0x00}), fallback},
        {bytes({0x20, 0x07, 0x00, 0x27}), fallback},
        {bytes({0x20, 0x07, 0x11, 0x00}), fallback},
        {bytes({0x20, 0x07, 0x13, 0x01}), fallback},  // month 13
        {bytes({0x20, 0x07, 0x02, 0x30}), fallback},  // 30 February
        {bytes({0x20, 0x07, 0x1A, 0x01}), fallback},  // not decimal digits
        {bytes({0x20, 0x07, 0x11, 0x27, 0x25}), fallback}, // hour 25
        {bytes({0x20, 0x07, 0x11}), fallback},        // too short
    };
    for (const auto& c : cases)
        EXPECT_EQ(BcdToDateTime(c.bcd), c.expected) << c.bcd.toHex().constData();
}

TEST(DeviceDates, DateToBcd)
{
    const struct { int date; bool ok; QByteArray bcd; } cases[] = {
        {20071127, true, bytes({0x20, 0x07, 0x11, 0x27})},
        {19991231, true, bytes({0x19, 0x99, 0x12, 0x31})},
        {20000000, true, bytes({0x20, 0x00, 0x00, 0x00})},
        {21000101, false, {}}, {18991231, false, {}}, {20071327, false, {}},
        {20071132, false, {}}, {2007112, false, {}}, {0, false, {}}, {-20071127, false, {}},
    };
    for (const auto& c : cases) {
        // Filled with 0xEE, so the test can see that a refused date leaves all four bytes
        // untouched. 20000000 is accepted with month and day 00, while the years 1899 and 2100 are
        // refused.
        unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(DateToBcd(c.date, buf), c.ok) << c.date;
        const QByteArray got(reinterpret_cast<const char*>(buf), 4);
        EXPECT_EQ(got, c.ok ? c.bcd : bytes({0xEE, 0xEE, 0xEE, 0xEE})) << c.date;
    }
    QByteArray field(4, '\0');
    // The same function also takes a char* buffer, here a QByteArray's data.
    EXPECT_TRUE(DateToBcd(20240229, field.data()));
    EXPECT_EQ(field, bytes({0x20, 0x24, 0x02, 0x29}));
}

TEST(DeviceDates, PackedToDateTime)
{
    // Packs the year since 2000 from bit 20, the month from bit 16, the day from bit 11, the hour
    // from bit 6 and the minute in the low six bits; pack(7, 11, 27, 10, 5) is 8116869.
    auto pack = [](quint32 y, quint32 mo, quint32 d, quint32 h, quint32 mi) {
        return (y << 20) | (mo << 16) | (d << 11) | (h << 6) | mi;
    };
    EXPECT_EQ(PackedToDateTime(pack(7, 11, 27, 10, 5)), QDateTime(QDate(2007, 11, 27), QTime(10, 5, 0)));
    EXPECT_EQ(PackedToDateTime(pack(24, 2, 29, 23, 59)), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 0)));
    // The device sends it most significant byte first; readers swap a little-endian load.
    EXPECT_EQ(PackedToDateTime(SwapInt32(SwapInt32(pack(7, 11, 27, 10, 5)))).date(), QDate(2007, 11, 27));
    EXPECT_FALSE(PackedToDateTime(pack(7, 0, 27, 10, 5)).isValid());
    EXPECT_FALSE(PackedToDateTime(pack(7, 13, 27, 10, 5)).isValid());
    EXPECT_FALSE(PackedToDateTime(pack(7, 11, 0, 10, 5)).isValid());
    EXPECT_FALSE(PackedToDateTime(pack(7, 11, 27, 10, 60)).isValid());
}
