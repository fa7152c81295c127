// Identifiers, number reading and the line computations of the invoice form.
#include "core/helpers/gbk.h"
#include "invoice/invoicemodel.h"
#include "invoice/linecalc.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

using namespace Invoice;

TEST(InvoiceModel, IdentifierTextForms)
{
    // Numbers are padded with zeros to eight digits and longer ones are kept whole. Normalising
    // trims " 123 " and pads it, but text with a letter comes back unchanged.
    EXPECT_EQ(invoiceNoText(7), "00000007");
    EXPECT_EQ(invoiceNoText(123456789), "123456789");
    EXPECT_EQ(normaliseInvoiceNoText(" 123 "), "00000123");
    EXPECT_EQ(normaliseInvoiceNoText("12a"), "12a");
    // Exactly twelve digits are padded to a twenty-digit code. Eleven digits, or any letter, give
    // empty text. printedInvoiceCode strips the eight leading zeros again.
    EXPECT_EQ(padTypedInvoiceCode("123456789012"), "00000000123456789012");
    EXPECT_EQ(padTypedInvoiceCode("12345678901"), "");
    EXPECT_EQ(padTypedInvoiceCode("1234567890ab"), "");
    EXPECT_EQ(printedInvoiceCode("00000000123456789012"), "123456789012");
    EXPECT_EQ(groupedTaxCode("00000000120000003456"), "0000 0000 1200 0000 3456");
    // Each byte becomes two hex digits, so ten bytes give the twenty-digit code. Bytes above 0x7f
    // are cast because char may be signed.
    const char code[10] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, char(0x88), char(0x99), 0x00};
    EXPECT_EQ(invoiceCodeFromBytes(QByteArrayView(code, 10)), "11223344556677889900");
    EXPECT_EQ(issuedMachineNo("1234567890123456"), "567890123456");
}

TEST(InvoiceModel, KindTablesFromSetting)
{
    // bdy is a '|'-separated setting: header table, line table, extra table. Outer spaces are
    // trimmed, and missing parts come back empty.
    struct Case { const char* bdy; const char* h; const char* l; const char* e; };
    const Case cases[] = {
        {"fp_ty|fp_itemsnew", "fp_ty", "fp_itemsnew", ""},
        {" fp_a|fp_b|fp_c ", "fp_a", "fp_b", "fp_c"},
        {"fp_a", "fp_a", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const KindTables t = parseKindTables(QString::fromUtf8(c.bdy));
        EXPECT_EQ(t.header, c.h) << c.bdy;
        EXPECT_EQ(t.line, c.l) << c.bdy;
        EXPECT_EQ(t.extra, c.e) << c.bdy;
    }
    // Accepts a table name such as fp_itemsnew; rejects empty text and text with a space and a
    // semicolon.
    EXPECT_TRUE(isPlainIdentifier("fp_itemsnew"));
    EXPECT_FALSE(isPlainIdentifier("fp_ty; drop table fp_zb"));
    EXPECT_FALSE(isPlainIdentifier(""));
}

TEST(InvoiceModel, ReadingTypedNumbers)
{
    // Money counts units of 1/10000, so "12" gives 120000 and ".50" gives 5000. "1.23456" rounds
    // to 12346. Empty text reads as zero. A lone point, a second point, letters or a lone minus
    // fail.
    struct Case { const char* text; bool ok; qint64 units; };
    const Case cases[] = {
        {"12", true, 120000},     {"12.5", true, 125000}, {".50", true, 5000}, {"3.", true, 30000},
        {"", true, 0},            {"-7.25", true, -72500}, {"1.23456", true, 12346},
        {".", false, 0},          {"1.2.3", false, 0},    {"abc", false, 0},   {"-", false, 0},
    };
    for (const Case& c : cases) {
        Money m;
        EXPECT_EQ(readMoney(QString::fromUtf8(c.text), &m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(m.units(), c.units) << c.text;
            double d = 0;
            // Any text that readMoney accepts must also be accepted by readNumber.
            EXPECT_TRUE(readNumber(QString::fromUtf8(c.text), &d)) << c.text;
        }
    }
    EXPECT_EQ(formatMoney(Money::fromUnits(125000), 2), "12.50");
    EXPECT_EQ(formatMoney(Money(), 2), "0.00");
    EXPECT_EQ(formatMoney(Money::fromUnits(-125000), 2), "-12.50");
    // 15000 units is 1.5; at zero decimals it prints "2". zeroText(2) has no leading zero, which
    // matches the ".00" start text of the form's price and amount fields.
    EXPECT_EQ(formatMoney(Money::fromUnits(15000), 6), "1.500000");
    EXPECT_EQ(formatMoney(Money::fromUnits(15000), 0), "2");
    EXPECT_EQ(zeroText(2), ".00");
}

TEST(InvoiceModel, LineComputations)
{
    // change says which field was edited. The update names the field to overwrite and its new
    // text, or None with empty text.
    struct Case {
        const char* what;
        int change; // 0 quantity, 1 price, 2 amount
        const char *qty, *price, *amount;
        int priceDot;
        LineUpdate::Target target;
        const char* text;
    };
    // For example, quantity 3 and amount 10.00 give a price of 10/3 at priceDot decimals: "3.33",
    // or "3.333333" at six. An entered value equal to the implied one changes nothing. 0.5 × 0.25
    // = 0.125 rounds to 0.12.
    const Case cases[] = {
        {"3 x 2.50", 0, "3", "2.50", "", 2, LineUpdate::Amount, "7.50"},
        {"price from amount", 0, "3", "", "10.00", 2, LineUpdate::Price, "3.33"},
        {"price with six decimals", 0, "3", "", "10.00", 6, LineUpdate::Price, "3.333333"},
        {"price typed", 1, "4", "2.5", "", 2, LineUpdate::Amount, "10.00"},
        {"price equal to the implied one", 1, "3", "3.33", "10.00", 2, LineUpdate::None, ""},
        {"amount typed", 2, "4", "", "10", 2, LineUpdate::Price, "2.50"},
        {"amount equal to the implied one", 2, "3", "2.50", "7.50", 2, LineUpdate::None, ""},
        {"no quantity", 0, "", "2.50", "", 2, LineUpdate::None, ""},
        {"initial zero text is not a value", 0, "3", ".00", ".00", 2, LineUpdate::None, ""},
        {"a lone point leaves the row alone", 0, "3", ".", "", 2, LineUpdate::None, ""},
        {"ties go to the even cent", 0, "0.5", "0.25", "", 2, LineUpdate::Amount, "0.12"},
    };
    for (const Case& c : cases) {
        // Every case passes 2 as the fifth value; only the price decimals vary.
        LineFields f{QString::fromUtf8(c.qty), QString::fromUtf8(c.price), QString::fromUtf8(c.amount), c.priceDot, 2};
        const LineUpdate u = c.change == 0 ? onQuantityChanged(f) : c.change == 1 ? onPriceChanged(f) : onAmountChanged(f);
        EXPECT_EQ(u.target, c.target) << c.what;
        EXPECT_EQ(u.text, QString::fromUtf8(c.text)) << c.what;
    }
}

TEST(InvoiceModel, CapitalTotalAndFeeDigits)
{
    // 75000 units is 7.5 yuan. A negative amount sets negative and puts (退) in front. fromYuan
    // takes whole yuan, so 1150000 and 150000 below are yuan, not units.
    EXPECT_EQ(capitalTotal(Money::fromUnits(75000)).text, QStringLiteral("柒元伍角整"));
    const CapitalText refund = capitalTotal(Money::fromUnits(-125000));
    EXPECT_TRUE(refund.negative);
    EXPECT_EQ(refund.text, QStringLiteral("(退)壹拾贰元伍角整"));
    // A 1 after a higher digit keeps its 壹 before 拾万.
    EXPECT_EQ(capitalTotal(Money::fromYuan(1150000)).text, QStringLiteral("壹佰壹拾伍万元整"));
    EXPECT_EQ(capitalTotal(Money::fromYuan(150000)).text, QStringLiteral("拾伍万元整"));

    // feeDigits gives one capital digit per place from thousands down to hundredths. 12345600
    // units is 1234.56. Places above the leading digit stay empty and places below it are filled
    // with 零, as in 1000000 units = 100.00.
    struct Case { qint64 units; const char16_t* th; const char16_t* h; const char16_t* t; const char16_t* u; const char16_t* j; const char16_t* f; };
    const Case cases[] = {
        {12345600, u"壹", u"贰", u"叁", u"肆", u"伍", u"陆"},
        {1000000, u"", u"壹", u"零", u"零", u"零", u"零"},
        {100000, u"", u"", u"壹", u"零", u"零", u"零"},
        {5000, u"", u"", u"", u"零", u"伍", u"零"},
    };
    for (const Case& c : cases) {
        const FeeDigits d = feeDigits(Money::fromUnits(c.units));
        EXPECT_EQ(d.thousands, QString::fromUtf16(c.th)) << c.units;
        EXPECT_EQ(d.hundreds, QString::fromUtf16(c.h)) << c.units;
        EXPECT_EQ(d.tens, QString::fromUtf16(c.t)) << c.units;
        EXPECT_EQ(d.units, QString::fromUtf16(c.u)) << c.units;
        EXPECT_EQ(d.tenths, QString::fromUtf16(c.j)) << c.units;
        EXPECT_EQ(d.hundredths, QString::fromUtf16(c.f)) << c.units;
    }
    // A negative amount puts (退) on the thousands place.
    EXPECT_EQ(feeDigits(Money::fromUnits(-12345600)).thousands, QStringLiteral("(退)壹"));
}

TEST(InvoiceModel, GbkCutKeepsWholeCharacters)
{
    // The text is cut to at most max GBK bytes without splitting a two-byte character. With "中文名称"
    // and 5, four bytes are kept; with "中" and 1, none. fromGbk's ok confirms the cut decodes.
    struct Case { const char16_t* text; int max; int bytes; };
    const Case cases[] = {
        {u"中文名称", 5, 4},  // the third character would straddle the limit
        {u"A中文", 2, 1},
        {u"AB中文", 4, 4},
        {u"ABC", 2, 2},
        {u"中", 1, 0},
        {u"中文", 10, 4},
    };
    for (const Case& c : cases) {
        const QByteArray cut = toGbkCut(QString::fromUtf16(c.text), c.max);
        EXPECT_EQ(cut.size(), c.bytes) << QString::fromUtf16(c.text).toStdString() << " " << c.max;
        bool ok = false;
        fromGbk(cut, &ok);
        EXPECT_TRUE(ok) << "a character was split";
    }
}

TEST(InvoiceModel, SingleInvoiceLimitFromTheTaxpayerRecord)
{
    // The limit is read in fen, least significant byte first, from offset 264 of a 276-byte
    // record. All zeros mean no limit, and a shorter record also falls back to invoiceLimit().
    // 0x00989680 is 10000000 fen, i.e. 100000.00.
    QByteArray record(276, '\0');
    EXPECT_EQ(singleInvoiceLimit(record), invoiceLimit()); // no limit set
    record[264] = char(0x80); // 10000000 fen = 0x00989680, least significant byte first
    record[265] = char(0x96);
    record[266] = char(0x98);
    EXPECT_EQ(singleInvoiceLimit(record).toString2(), "100000.00");
    EXPECT_EQ(singleInvoiceLimit(record.left(200)), invoiceLimit()); // no record read
}
