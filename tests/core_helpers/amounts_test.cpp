/*
 * Checks the amount helpers. AmountToCapital writes a yuan amount in Chinese capital numerals
 * ending in 整, and AmountToCapitalMoney does the same for an integer amount. AmountTextToCents and
 * DecimalTextToScaled parse decimal text into unsigned integers. Each test runs a table of cases
 * and streams the input into the failure message, so a failing row can be found.
 */
#include "core/helpers/helpers.h"

#include <gtest/gtest.h>

#include "tests/core_helpers/qt_print.h"
#include <stdexcept>

TEST(AmountToCapital, WritesChineseCapitals)
{
    // The cases cover zero yuan, 零 for skipped units (10.05 gives 壹拾元零伍分整), and the 万 and 亿
    // groups. 100000 and 150000 start with a bare 拾, while 210000 keeps 贰拾.
    const struct { double amount; const char* capital; } cases[] = {
        {0, "零元整"},
        {12, "壹拾贰元整"},
        {100.1, "壹佰元壹角整"},
        {10.05, "壹拾元零伍分整"},
        {0.5, "零元伍角整"},
        {0.05, "零元零伍分整"},
        {10000, "壹万元整"},
        {1010000, "壹佰零壹万元整"},
        {100000001, "壹亿零壹元整"},
        {100000, "拾万元整"},
        {150000, "拾伍万元整"},
        {12.3, "壹拾贰元叁角整"},
        {1.25, "壹元贰角伍分整"},
        {101.01, "壹佰零壹元零壹分整"},
        {20.5, "贰拾元伍角整"},
        {1000001, "壹佰万零壹元整"},
        {1000000000, "壹拾亿元整"},
        {100000000, "壹亿元整"},
        {42949672.95, "肆仟贰佰玖拾肆万玖仟陆佰柒拾贰元玖角伍分整"},
        // A ten of ten-thousands inside a larger number keeps its 壹.
        {1150000, "壹佰壹拾伍万元整"},
        {10150000, "壹仟零壹拾伍万元整"},
        {210000, "贰拾壹万元整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountToCapital(c.amount), QString::fromUtf8(c.capital)) << c.amount;
}

TEST(AmountToCapital, RoundsHalfFenToEvenAndCarries)
{
    EXPECT_EQ(AmountToCapital(0.125), QStringLiteral("零元壹角贰分整"));
    EXPECT_EQ(AmountToCapital(0.135), QStringLiteral("零元壹角肆分整"));
    EXPECT_EQ(AmountToCapital(10.015), QStringLiteral("壹拾元零贰分整"));
    EXPECT_EQ(AmountToCapital(0.999), QStringLiteral("壹元整"));
    EXPECT_EQ(AmountToCapital(9.995), QStringLiteral("壹拾元整"));
    EXPECT_EQ(AmountToCapitalMoney(125000), QStringLiteral("壹拾贰元伍角整"));
    EXPECT_EQ(AmountToCapitalMoney(1250), QStringLiteral("零元壹角贰分整"));
}

TEST(AmountToCapital, RejectsNegativeAndNonFinite)
{
    // A rejected amount gives an empty string rather than any numerals.
    EXPECT_TRUE(AmountToCapital(-1).isEmpty());
    EXPECT_TRUE(AmountToCapital(std::numeric_limits<double>::quiet_NaN()).isEmpty());
    EXPECT_TRUE(AmountToCapital(std::numeric_limits<double>::infinity()).isEmpty());
    EXPECT_TRUE(AmountToCapitalMoney(-5).isEmpty());
}

TEST(AmountText, AmountTextToCents)
{
    // The largest accepted text, 42949672.95, is 4294967295 cents, the top of quint32. Surrounding
    // spaces and leading zeros are accepted.
    const struct { const char* text; quint32 cents; } good[] = {
        {"12.50", 1250}, {"0.00", 0}, {" 3.05 ", 305}, {"42949672.95", 4294967295u}, {"007.10", 710},
    };
    for (const auto& c : good) {
        bool ok = false;
        EXPECT_EQ(AmountTextToCents(QString::fromLatin1(c.text), &ok), c.cents) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    // Text with other than two decimals would be read ten times too large or small.
    for (const char* bad : {"12.5", "12", "12.500", "abc", "", "-1.00", "42949672.96", "1.2.3", ".50", "1,00.00"}) {
        bool ok = true;
        EXPECT_EQ(AmountTextToCents(QString::fromLatin1(bad), &ok), 0u) << bad;
        EXPECT_FALSE(ok) << bad;
        // Without an ok pointer, the same input throws std::invalid_argument instead of returning
        // 0.
        EXPECT_THROW(AmountTextToCents(QString::fromLatin1(bad)), std::invalid_argument) << bad;
    }
}

TEST(AmountText, DecimalTextToScaled)
{
    const struct { const char* text; quint32 decimals; quint32 digits; } good[] = {
        {"12", 0, 12}, {"12.00", 0, 12}, {"12.50", 2, 1250}, {"12.5", 1, 125}, {"1.50", 2, 150},
        {"3.0", 0, 3}, {"0.001", 3, 1}, {".5", 1, 5}, {"16777215", 0, 16777215}, {" 2.25 ", 2, 225},
    };
    for (const auto& c : good) {
        bool ok = false;
        // The result keeps the number of decimals in the top byte and the digits in the low 24
        // bits: 12.5 gives (1 << 24) | 125. A fraction of only zeros drops its decimals, so 12.00
        // gives 12, while 12.50 keeps two.
        EXPECT_EQ(DecimalTextToScaled(QString::fromLatin1(c.text), &ok), (c.decimals << 24) | c.digits) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    // Digits beyond 24 bits would spill into the decimals byte; a sign would corrupt it.
    for (const char* bad : {"abc", "", "1.", ".", "-1", "16777216", "167772.16", "1.2.3", "1e3"}) {
        bool ok = true;
        EXPECT_EQ(DecimalTextToScaled(QString::fromLatin1(bad), &ok), 0u) << bad;
        EXPECT_FALSE(ok) << bad;
        EXPECT_THROW(DecimalTextToScaled(QString::fromLatin1(bad)), std::invalid_argument) << bad;
    }
}
