/*
 * Checks the fixed-point money type: parsing text into integer units of one ten-thousandth,
 * rounding to two decimals for display, converting database variants to four decimals, and summing
 * without drift. Parsed values and sums are compared by their units and their two- or four-decimal
 * strings.
 */
#include "core/db/money.h"

#include <gtest/gtest.h>

TEST(Money, ParsesAndFormats)
{
    // units is the parsed amount times 10000, so "12" gives 120000 and "-12.5" gives -125000.
    struct Case { const char* text; bool ok; int64_t units; const char* two; };
    // Rounding is half away from zero on both ends: 0.005 is 50 units and shows as 0.01, -0.005 as
    // -0.01, and 12.34565 rounds its fifth decimal up to 123457. Outer blanks are allowed, a comma
    // decimal, a second point or a lone sign are not.
    const Case cases[] = {
        {"12", true, 120000, "12.00"},       {"-12.5", true, -125000, "-12.50"},
        {"0.005", true, 50, "0.01"},         {"-0.005", true, -50, "-0.01"},
        {"12.34565", true, 123457, "12.35"}, {"  7.1 ", true, 71000, "7.10"},
        {".5", true, 5000, "0.50"},          {"", false, 0, ""},
        {"1,5", false, 0, ""},               {"abc", false, 0, ""},
        {"1.2.3", false, 0, ""},             {"-", false, 0, ""},
    };
    for (const auto& c : cases) {
        const auto m = Money::parse(QString::fromLatin1(c.text));
        // ASSERT stops the case on a mismatch, so the dereferences below never touch an empty
        // optional.
        ASSERT_EQ(m.has_value(), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(m->units(), c.units) << c.text;
        EXPECT_EQ(m->toString2(), QString::fromLatin1(c.two)) << c.text;
    }
}

TEST(Money, DatabaseValuesKeepFourDecimals)
{
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("1234.5678"))).toString4(), QStringLiteral("1234.5678"));
    // The double 0.1 + 0.2 is just above 0.3; rounding to four decimals still yields exactly
    // 0.3000.
    EXPECT_EQ(Money::fromVariant(QVariant(0.1 + 0.2)).toString4(), QStringLiteral("0.3000"));
    EXPECT_EQ(Money::fromVariant(QVariant(qlonglong(3))).toString4(), QStringLiteral("3.0000"));
    EXPECT_TRUE(Money::fromVariant(QVariant()).isZero());
    // Sums stay exact where doubles drift.
    Money sum;
    // 0.01 is 100 units, so a thousand additions give 100000 units, printed as 10.0000.
    for (int i = 0; i < 1000; ++i)
        sum += *Money::parse(QStringLiteral("0.01"));
    EXPECT_EQ(sum.toString4(), QStringLiteral("10.0000"));
}
