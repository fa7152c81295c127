// The device records of the issue road, built and read without a device.
#include "core/helpers/gbk.h"
#include "core/helpers/helpers.h"
#include "device/records.h"
#include "invoice/invoicemodel.h"
#include "invoice/invoicerecord.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

using DeviceRecords::le32;

// Builds one form field with an empty mask; the kind defaults to Edit, so only drop-downs and
// memos need to name it.
Invoice::FormField edit(const QString& name, const QString& table, const QString& field, const QString& text,
                Invoice::FieldKind kind = Invoice::FieldKind::Edit)
{
    Invoice::FormField f;
    f.kind = kind;
    f.name = name;
    f.table = table;
    f.field = field;
    f.text = text;
    return f;
}

// The line table: fields in it are candidates for item rows, and build() receives the same name as
// its line-table argument.
const QString kLines = QStringLiteral("fp_itemsnew");

// Three form rows: row 1 and row 3 filled, row 2 empty; the payer drop-down belongs to the header.
Invoice::FormFields formWithGap()
{
    // The empty second row and the two fields at the end let the test check that only filled rows
    // of the line table, and no memo or header field, become device lines.
    return {
        edit(QStringLiteral("付款方"), QStringLiteral("fp_ty"), QStringLiteral("fkhm"), QStringLiteral("北岸商贸"),
             Invoice::FieldKind::ComboBox),
        edit(QStringLiteral("项目1"), kLines, QStringLiteral("xmmc"), QStringLiteral("咨询费"), Invoice::FieldKind::ComboBox),
        edit(QStringLiteral("数量1"), kLines, QStringLiteral("sl"), QStringLiteral("1.50")),
        edit(QStringLiteral("金额1"), kLines, QStringLiteral("je"), QStringLiteral("15.00")),
        edit(QStringLiteral("项目2"), kLines, QStringLiteral("xmmc"), QString(), Invoice::FieldKind::ComboBox),
        edit(QStringLiteral("数量2"), kLines, QStringLiteral("sl"), QString()),
        edit(QStringLiteral("金额2"), kLines, QStringLiteral("je"), QString()),
        edit(QStringLiteral("项目3"), kLines, QStringLiteral("xmmc"), QStringLiteral("服务"), Invoice::FieldKind::ComboBox),
        edit(QStringLiteral("数量3"), kLines, QStringLiteral("sl"), QStringLiteral("3")),
        edit(QStringLiteral("金额3"), kLines, QStringLiteral("je"), QStringLiteral("7.5")),
        // A memo of the line table does not count; a header edit named like a row neither.
        edit(QStringLiteral("备注1"), kLines, QStringLiteral("xmmc"), QStringLiteral("memo"), Invoice::FieldKind::Memo),
        edit(QStringLiteral("合计1"), QStringLiteral("fp_ty"), QStringLiteral("je"), QStringLiteral("99.00")),
    };
}

} // namespace

TEST(InvoiceRecord, FilledRowsGoToTheFrontInRowOrder)
{
    InvoiceRecord rec;
    QString error;
    // Only 服务 maps to tax item 7 and every other name maps to 0, so the result shows which line
    // the lookup reached.
    auto lookup = [](const QString& name) { return quint8(name == QStringLiteral("服务") ? 7 : 0); };
    // 12 is the household number, which the record writes first.
    ASSERT_TRUE(InvoiceRecord::build(formWithGap(), kLines, 12, lookup, &rec, &error)) << error.toStdString();
    QByteArray bytes;
    ASSERT_TRUE(rec.toBytes(&bytes, &error));
    ASSERT_EQ(bytes.size(), kInvoiceRecordSize);

    // Bytes 0 and 1 hold the household as a little-endian 16-bit value.
    EXPECT_EQ(uchar(bytes[0]) | (uchar(bytes[1]) << 8), 12);
    // The payer text starts at byte 2 in GBK and ends at its first zero byte.
    EXPECT_EQ(fromGbk(bytes.mid(2, bytes.indexOf('\0', 2) - 2)), QStringLiteral("北岸商贸"));
    // Bytes 202 and 203 count the device lines: 2, because row 2 was empty and neither the memo
    // nor the header field counted.
    EXPECT_EQ(uchar(bytes[202]) | (uchar(bytes[203]) << 8), 2);

    struct Expect {
        QString name;
        quint32 quantity;
        quint8 taxItem;
        quint32 cents;
    };
    // Quantity 1.50 is sent as 150 with 2 in the top byte, its number of fraction digits, while 3
    // goes as plain 3; amounts go in cents, so 15.00 is 1500 and 7.5 is 750.
    const Expect expected[] = {
        {QStringLiteral("咨询费"), (2u << 24) | 150u, 0, 1500},
        {QStringLiteral("服务"), 3u, 7, 750},
    };
    for (int i = 0; i < 2; ++i) {
        // Each line is a 32-byte slot starting at byte 204: the name first, then the quantity at
        // offset 20, the tax item at 24, three zero bytes, and the cents at 28.
        const QByteArray line = bytes.mid(204 + 32 * i, 32);
        SCOPED_TRACE(i);
        EXPECT_EQ(fromGbk(line.left(line.indexOf('\0'))), expected[i].name);
        EXPECT_EQ(le32(line, 20), expected[i].quantity);
        EXPECT_EQ(uchar(line[24]), expected[i].taxItem);
        EXPECT_EQ(line.mid(25, 3), QByteArray(3, '\0'));
        EXPECT_EQ(le32(line, 28), expected[i].cents);
    }
    // The third slot and everything after it stay zero.
    EXPECT_EQ(bytes.mid(204 + 64), QByteArray(kInvoiceRecordSize - 204 - 64, '\0'));
}

TEST(InvoiceRecord, RefundFormsShowNegatedValuesButTheDeviceGetsTheAmounts)
{
    Invoice::FormFields f{edit(QStringLiteral("项目1"), kLines, QStringLiteral("xmmc"), QStringLiteral("A"), Invoice::FieldKind::ComboBox),
                  edit(QStringLiteral("数量1"), kLines, QStringLiteral("sl"), QStringLiteral("-2")),
                  edit(QStringLiteral("金额1"), kLines, QStringLiteral("je"), QStringLiteral("-12.50"))};
    InvoiceRecord rec;
    QString error;
    // A refund form carries negative numbers, but build() keeps the magnitudes: -2 becomes
    // quantity 2 and -12.50 becomes 1250 cents.
    ASSERT_TRUE(InvoiceRecord::build(f, kLines, 0, {}, &rec, &error));
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(rec.lines[0].quantity, 2u);
    EXPECT_EQ(rec.lines[0].cents, 1250u);
}

TEST(InvoiceRecord, TextsAreCutAtACharacterBoundaryAndUnencodableTextIsRefused)
{
    struct Case {
        QString text;
        int width;
        QByteArray expected;
    };
    // 10 Chinese characters are 20 bytes: 19 bytes hold 9 of them, never half of the tenth.
    const QString ten = QStringLiteral("一二三四五六七八九十");
    // The cases cover a text wider than its field, the same text behind one letter so the cut
    // falls a byte later but still drops the tenth character, a short ASCII text that fits, and
    // 120 characters cut to 99 in the payer field; together they pin the item field at 19 bytes.
    const Case cases[] = {
        {ten, kItemNameBytes, toGbk(ten.left(9))},
        {QStringLiteral("a") + ten, kItemNameBytes, toGbk(QStringLiteral("a") + ten.left(9))},
        {QStringLiteral("abc"), kItemNameBytes, QByteArray("abc")},
        {QString(120, QChar(0x4E2D)), kPayerBytes, toGbk(QString(99, QChar(0x4E2D)))},
    };
    for (const Case& c : cases) {
        bool ok = false;
        // ok reports that every character could be encoded; cutting alone must not clear it.
        EXPECT_EQ(toGbkCut(c.text, c.width, &ok), c.expected) << c.text.toStdString();
        EXPECT_TRUE(ok);
    }

    InvoiceRecord rec;
    // An emoji has no GBK encoding, so toBytes() must fail, name the item field in its message and
    // leave the output empty rather than half written.
    rec.lines.append(InvoiceLine{QStringLiteral("咖啡\U0001F600"), {}, 1, 0, 100, 1});
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(rec.toBytes(&bytes, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("项目名称"))) << error.toStdString();
    EXPECT_TRUE(bytes.isEmpty());
}

// Unlike toGbkCut, build() and toBytes() refuse an over-long text with a message instead of
// cutting it.
TEST(InvoiceRecord, TextsLongerThanTheirDeviceFieldAreRefusedNotCut)
{
    struct Case {
        const char* what;
        const char* name;  // form field
        const char* field; // its column
        QString text;
        QString message;   // empty: accepted whole
    };
    const QString han = QStringLiteral("中");
    // The accepted cases sit exactly on the limits: 99 Chinese characters are 198 bytes, and 199
    // letters are 199 bytes for the payer; 9 characters plus a letter are 19 bytes for an item.
    const std::vector<Case> cases = {
        {"payer of 99 characters (198 bytes)", "付款单位", "fkhm", han.repeated(99), {}},
        {"payer of 199 letters", "付款单位", "fkhm", QString(199, QLatin1Char('a')), {}},
        {"payer of 100 characters", "付款单位", "fkhm", han.repeated(100),
         QStringLiteral("付款单位超过税控器的长度限制:最多99个汉字或199个字母、数字,请缩短后再开票!")},
        {"payer of 300 characters", "付款单位", "fkhm", han.repeated(300),
         QStringLiteral("付款单位超过税控器的长度限制:最多99个汉字或199个字母、数字,请缩短后再开票!")},
        {"item of 9 characters and a letter (19 bytes)", "项目1", "xmmc", han.repeated(9) + QLatin1Char('a'), {}},
        {"item of 16 characters", "项目1", "xmmc", QStringLiteral("超长项目名称测试用例超长项目名称"),
         QStringLiteral("项目1超过税控器的长度限制:最多9个汉字或19个字母、数字,请缩短后再开票!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Payer cases put the field in the header table and add an item row so the record still
        // has a line; item cases use the line table.
        const bool payer = QLatin1String(c.field) == QLatin1String("fkhm");
        Invoice::FormFields f{edit(QString::fromUtf8(c.name), payer ? QStringLiteral("fp_ty") : kLines,
                                   QString::fromLatin1(c.field), c.text, Invoice::FieldKind::ComboBox),
                              edit(QStringLiteral("金额1"), kLines, QStringLiteral("je"), QStringLiteral("1.00"))};
        if (payer)
            f.append(edit(QStringLiteral("项目1"), kLines, QStringLiteral("xmmc"), QStringLiteral("A"),
                          Invoice::FieldKind::ComboBox));
        InvoiceRecord rec;
        QString error;
        QByteArray bytes;
        // A failure in either step leaves its message in error, so one comparison covers both.
        const bool ok = InvoiceRecord::build(f, kLines, 0, {}, &rec, &error) && rec.toBytes(&bytes, &error);
        EXPECT_EQ(error, c.message);
        ASSERT_EQ(ok, c.message.isEmpty());
        if (!ok)
            continue;
        // The device gets the whole text, as the register will store it.
        const QByteArray gbk = toGbk(c.text);
        // The payer starts at offset 2 and the first item name at 204; the trailing zero shows the
        // text ended exactly there.
        EXPECT_EQ(bytes.mid(payer ? 2 : 204, gbk.size() + 1), gbk + '\0');
    }

    // A record put together elsewhere is refused the same way rather than cut.
    InvoiceRecord rec;
    // Ten Chinese characters are 20 bytes, one more than the item field holds.
    rec.lines.append(InvoiceLine{han.repeated(10), {}, 1, 0, 100, 1});
    QByteArray bytes;
    QString error;
    EXPECT_FALSE(rec.toBytes(&bytes, &error));
    EXPECT_EQ(error, QStringLiteral("项目名称超过税控器的长度限制:最多9个汉字或19个字母、数字,请缩短后再开票!"));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST(InvoiceRecord, UnreadableNumbersAreNamedInsteadOfSent)
{
    struct Case {
        const char* field;
        const char* text;
        const char* message;
    };
    // 42949672.96 yuan is 4294967296 cents, one more than the largest 32-bit value, so it cannot
    // fit a line's cents; "." and "1..2" are not numbers at all.
    const Case cases[] = {
        {"sl", ".", "第1行的数量\".\"无法写入发票!"},
        {"je", "1..2", "第1行的金额\"1..2\"无法写入发票!"},
        {"je", "42949672.96", "第1行的金额\"42949672.96\"无法写入发票!"},
    };
    for (const Case& c : cases) {
        Invoice::FormFields f{edit(QStringLiteral("项目1"), kLines, QStringLiteral("xmmc"), QStringLiteral("A"), Invoice::FieldKind::ComboBox),
                      edit(QStringLiteral("x1"), kLines, QString::fromLatin1(c.field), QString::fromLatin1(c.text))};
        InvoiceRecord rec;
        QString error;
        EXPECT_FALSE(InvoiceRecord::build(f, kLines, 0, {}, &rec, &error)) << c.text;
        EXPECT_EQ(error, QString::fromUtf8(c.message));
    }
}

TEST(InvoiceRecord, ResultAndStreamRecordsReadAsTheDeviceWritesThem)
{
    // Builds a device result by hand: number at 0, little endian; machine bytes at 4; GBK taxpayer
    // name at 12; taxpayer id text at 212; tax code at 232; issue time at 240.
    QByteArray result(kInvoiceResultSize, '\0');
    result[0] = char(0x39); // 12345 = 0x3039
    result[1] = char(0x30);
    const QByteArray machine = QByteArray::fromHex("1234567890123456");
    result.replace(4, 8, machine);
    const QByteArray name = toGbk(QStringLiteral("北岸测试商贸有限公司"));
    result.replace(12, name.size(), name);
    result.replace(212, 15, "110101000000001");
    // The tax code is two big-endian 32-bit halves, 12 and 3456, each printed as ten zero-padded
    // digits to form the 20-digit code.
    result.replace(232, 8, QByteArray::fromHex("0000000C00000D80")); // 12 and 3456
    // Each time byte holds two decimal digits, read in turn as century, year, month, day, hour,
    // minute and second.
    result.replace(240, 7, QByteArray::fromHex("20261213093005"));
    const InvoiceResult r = InvoiceResult::parse(result);
    EXPECT_EQ(r.number, 12345u);
    EXPECT_EQ(r.machineNo, QStringLiteral("1234567890123456"));
    // machineNo12 keeps the last 12 of the 16 digits.
    EXPECT_EQ(r.machineNo12(), QStringLiteral("567890123456"));
    EXPECT_EQ(r.taxpayerName, QStringLiteral("北岸测试商贸有限公司"));
    EXPECT_EQ(r.taxpayerId, QStringLiteral("110101000000001"));
    EXPECT_EQ(r.taxCode, QStringLiteral("00000000120000003456"));
    EXPECT_EQ(r.issued, QDateTime(QDate(2026, 12, 13), QTime(9, 30, 5)));
    // groupedTaxCode splits the 20 digits into five groups of four.
    EXPECT_EQ(Invoice::groupedTaxCode(r.taxCode), QStringLiteral("0000 0000 1200 0000 3456"));

    QByteArray stream(32, '\0');
    // The stream record packs the issue time into one big-endian 32-bit word: minutes in the low 6
    // bits, the hour from bit 6, the day from bit 11, the month from bit 16 and the two-digit year
    // from bit 20; it has no seconds.
    const quint32 packed = (26u << 20) | (12u << 16) | (13u << 11) | (9u << 6) | 30u;
    stream[0] = char(packed >> 24);
    stream[1] = char(packed >> 16);
    stream[2] = char(packed >> 8);
    stream[3] = char(packed);
    stream[4] = char(0x58); // 88
    stream[8] = 2;
    stream[10] = 12;
    stream[12] = char(0xE2); // 1250 = 0x04E2
    stream[13] = char(0x04);
    // The same two-half tax code as in the result record, here at byte 16.
    stream.replace(16, 8, QByteArray::fromHex("0000000C00000D80"));
    // Byte 24 holds the number of the refunded invoice.
    stream[24] = 7;
    const auto d = DeviceInvoiceRecord::parse(stream);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->issued, QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    EXPECT_EQ(d->number, 88u);
    EXPECT_EQ(d->kind, 2);
    EXPECT_EQ(d->household, 12);
    EXPECT_EQ(d->amount().toString2(), QStringLiteral("12.50"));
    EXPECT_EQ(d->taxCode, QStringLiteral("00000000120000003456"));
    EXPECT_EQ(d->refundedNo, 7u);
    // A stream record shorter than 32 bytes is refused.
    EXPECT_FALSE(DeviceInvoiceRecord::parse(stream.left(31)));
}

// A recovered line shows its quantity as it was typed (a fraction of zeros was never sent).
TEST(InvoiceRecord, ScaledQuantitiesReadBackAsTheirText)
{
    const struct {
        const char* typed;
        const char* read;
    } cases[] = {{"1.5", "1.5"}, {"1.50", "1.50"}, {"3", "3"}, {"3.0", "3"}, {"0.05", "0.05"}, {"12.345", "12.345"}};
    // 0.05 and 12.345 check that leading zeros of the fraction and a three-digit scale survive the
    // round trip.
    for (const auto& c : cases) {
        bool ok = false;
        const quint32 scaled = DecimalTextToScaled(QString::fromLatin1(c.typed), &ok);
        ASSERT_TRUE(ok) << c.typed;
        EXPECT_EQ(scaledQuantityText(scaled), QString::fromLatin1(c.read)) << c.typed;
    }
    EXPECT_EQ(scaledQuantityText(0), QString()); // an empty quantity
}
