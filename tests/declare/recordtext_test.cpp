// Decoding of the device records and coding of the settings bytes.
#include "declare/recordtext.h"

#include <gtest/gtest.h>

namespace {

// An empty hex string gives an empty array, which the time cases use for a refused text.
QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

TEST(RecordText, TimeBytes)
{
    struct Case {
        const char* text;
        const char* bytes; // hex; empty: refused
    };
    // Spaces and missing parts read as 00, so 8:5 gives 08 05 00. A non-digit or a three-digit
    // part gives an empty result.
    const Case cases[] = {
        {" 8:05:  ", "080500"}, {"08:05:00", "080500"}, {"23:59:59", "235959"},
        {"  :  :  ", "000000"}, {"8:5", "080500"},       {"1a:00:00", ""},
        {"123:00:00", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordText::timeBytes(QLatin1String(c.text)), hex(c.bytes)) << c.text;
}

TEST(RecordText, TwoDigitByteKeepsDecimalDigitsInNibbles)
{
    // Each decimal digit goes in its own nibble, so 59 becomes 0x59. 100 does not fit in two
    // digits and gives 0xFF.
    EXPECT_EQ(RecordText::twoDigitByte(10), 0x10);
    EXPECT_EQ(RecordText::twoDigitByte(1), 0x01);
    EXPECT_EQ(RecordText::twoDigitByte(59), 0x59);
    EXPECT_EQ(RecordText::twoDigitByte(100), 0xFF);
}

TEST(RecordText, UserRecord)
{
    // The 8 card bytes read as 16 hex digits, the 4 date bytes as BCD, and the tax office
    // 0x0000010A as 266. The little-endian limits in fen read as yuan with two decimals, so
    // 0xFFFFFFFF is 42949672.95. A byte of 2 at 256 reads as not a user card.
    QByteArray r(276, '\0');
    r.replace(0, 8, hex("0000880012345678"));
    r.replace(16, 4, hex("20240101"));
    r.replace(24, 6, QByteArray("Shop A"));
    r.replace(232, 5, QByteArray("ID123"));
    r.replace(252, 4, hex("0000010A"));
    r[256] = 2;
    r.replace(264, 4, hex("05000000")); // 5 fen, least significant byte first
    r.replace(268, 4, hex("FFFFFFFF"));
    const RecordText::User u = RecordText::user(r);
    EXPECT_EQ(u.cardNo, QStringLiteral("0000880012345678"));
    EXPECT_EQ(u.startDate, QStringLiteral("2024-01-01"));
    EXPECT_EQ(u.name, QStringLiteral("Shop A"));
    EXPECT_EQ(u.id, QStringLiteral("ID123"));
    EXPECT_EQ(u.taxOffice, QStringLiteral("266"));
    EXPECT_FALSE(u.userCard);
    EXPECT_EQ(u.singleLimit, QStringLiteral("0.05"));
    EXPECT_EQ(u.monthLimit, QStringLiteral("42949672.95"));
    EXPECT_EQ(RecordText::masked(u.cardPassword), QStringLiteral("****************"));
}

TEST(RecordText, TaxItemsSkipIndexZero)
{
    // Slots are 48 bytes, and a slot whose first byte is 0 is skipped. The index is shown with two
    // digits, and the two rate bytes are little-endian hundredths of a percent: 0x0226 = 550 gives
    // 5.5%.
    QByteArray items(3 * 48, '\0');
    items[0] = 3;
    items[48] = 0; // unused slot
    items[96] = 12;
    items.replace(96 + 1, 4, hex("17000001"));
    items.replace(96 + 6, 2, hex("2602")); // 550 = 5.5 %
    const QList<RecordText::TaxItem> list = RecordText::taxItems(3, items);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].indexText, QStringLiteral("03"));
    EXPECT_EQ(list[1].indexText, QStringLiteral("12"));
    EXPECT_EQ(list[1].code, QStringLiteral("17000001"));
    EXPECT_EQ(list[1].rate, QStringLiteral("5.5%"));
    // A count beyond the items delivered reads no further.
    EXPECT_EQ(RecordText::taxItems(6, items).size(), 2);
}

TEST(RecordText, DeclarationRecord)
{
    // Counts are little-endian at 16, 20 and 22, and amounts are little-endian fen shown with two
    // decimals, so 0x03E8 = 1000 gives 10.00. Item indexes start at byte 24. The status and check
    // bytes are two hex digits, the MAC is spaced hex, and an all-zero signature reads as 256 zero
    // characters.
    QByteArray r(224, '\0');
    r.replace(16, 4, hex("0A000000"));
    r.replace(20, 2, hex("0200"));
    r.replace(22, 2, hex("0100"));
    r[24] = 1;
    r[25] = 7;
    r.replace(32, 4, hex("E8030000"));  // 10.00
    r.replace(60, 4, hex("32000000"));  // refund of item 2: 0.50
    r[88] = 0x02;
    r.replace(89, 4, hex("0A1B2C3D"));
    r[221] = char(0xF0);
    const RecordText::Declaration d = RecordText::declaration(r);
    EXPECT_EQ(d.normalCount, QStringLiteral("10"));
    EXPECT_EQ(d.refundCount, QStringLiteral("2"));
    EXPECT_EQ(d.voidCount, QStringLiteral("1"));
    ASSERT_EQ(d.items.size(), 6);
    EXPECT_EQ(d.items[0].normal, QStringLiteral("10.00"));
    EXPECT_EQ(d.items[1].index, QStringLiteral("7"));
    EXPECT_EQ(d.items[1].refund, QStringLiteral("0.50"));
    EXPECT_EQ(d.status, QStringLiteral("02"));
    EXPECT_EQ(d.mac, QStringLiteral("0A 1B 2C 3D"));
    EXPECT_EQ(d.check, QStringLiteral("F0"));
    EXPECT_EQ(d.signature, QString(256, QLatin1Char('0')));
}

TEST(RecordText, SelfCheckResult)
{
    // Only 0 counts as OK; any other value, negative too, is ERROR.
    EXPECT_EQ(RecordText::selfCheck(0), QStringLiteral("OK"));
    EXPECT_EQ(RecordText::selfCheck(1), QStringLiteral("ERROR"));
    EXPECT_EQ(RecordText::selfCheck(-1), QStringLiteral("ERROR"));
}

TEST(RecordText, DetailTestLines)
{
    QByteArray d(242 + 32, '\0');
    // The invoice number 12345 is padded to eight digits, and the date and time come from seven
    // BCD bytes. The eight bytes at 28 give twenty digits as two 32-bit words.
    d.replace(10, 4, hex("39300000")); // 12345
    d.replace(16, 7, hex("20260315093005"));
    d.replace(28, 8, hex("0000000100000002"));
    EXPECT_EQ(RecordText::detailTestLines(d),
              (QStringList{QStringLiteral("开票日期:2026-03-15 09:30:05"), QStringLiteral("发票号:00012345"),
                           QStringLiteral("税控码:00000000010000000002")}));
    // A record cut to 41 bytes gives no lines at all.
    EXPECT_TRUE(RecordText::detailTestLines(d.left(41)).isEmpty());
}

} // namespace
