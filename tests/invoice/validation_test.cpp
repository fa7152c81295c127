// Checks before an issue, in their order, on plain field lists shaped like the general kind.
#include "invoice/validation.h"

#include <gtest/gtest.h>

using namespace Invoice;

namespace {
// Builds a FormField from UTF-8 literals; dot is the number of decimals and text the current
// content, 0 and empty by default.
FormField fld(FieldKind k, const char* name, const char* table, const char* field, const char* mask, int dot = 0,
              const char* text = "")
{
    return FormField{k, QString::fromUtf8(name), QString::fromUtf8(table), QString::fromUtf8(field),
                     QString::fromUtf8(mask), dot, QString::fromUtf8(text)};
}

// A form like "00000": payer, industry, two item rows, total, payee.
struct Form {
    // Fields are kept in form order; positions in this list are the fieldIndex values that the
    // checks return.
    FormFields f;
    ValidationContext ctx;
    Form()
    {
        // Only row 1 is filled: 3 × 2.50 = 7.50, which matches the total of 7.50. Row 2 keeps
        // ".00" in price and amount, which the checks treat as unfilled. The skr field has no
        // table.
        f << fld(FieldKind::ComboBox, "行业分类", "fp_ty", "hylb", "TEXT", 0, "商业")
          << fld(FieldKind::ComboBox, "付款单位", "fp_ty", "fkhm", "TEXT", 0, "张三公司");
        for (int r = 1; r <= 2; ++r) {
            const QByteArray n = QByteArray::number(r);
            f << fld(FieldKind::ComboBox, ("项目" + n).constData(), "fp_itemsnew", "xmmc", "TEXT")
              << fld(FieldKind::Edit, ("数量" + n).constData(), "fp_itemsnew", "sl", "MONEY", 7)
              << fld(FieldKind::Edit, ("单价" + n).constData(), "fp_itemsnew", "dj", "MONEY", 2, ".00")
              << fld(FieldKind::Edit, ("金额" + n).constData(), "fp_itemsnew", "je", "MONEY", 2, ".00");
        }
        f << fld(FieldKind::Edit, "小写", "fp_ty", "kpje", "MONEY", 2, "7.50")
          << fld(FieldKind::Edit, "收款人", "", "skr", "TEXT", 0, "李四")
          << fld(FieldKind::Date, "日期", "fp_ty", "rq", "DATE", 0, "");
        set("项目1", "办公用品");
        set("数量1", "3");
        set("单价1", "2.50");
        set("金额1", "7.50");
        ctx.headerTable = "fp_ty";
        ctx.lineTable = "fp_itemsnew";
        ctx.rowCount = 2;
        ctx.templateFile = "00000.xml";
        ctx.dateCheckPassed = true;
    }
    // Linear search by field name; gives -1 when no field has that name.
    int index(const QString& name) const
    {
        for (int i = 0; i < f.size(); ++i)
            if (f[i].name == name)
                return i;
        return -1;
    }
    void set(const QString& name, const QString& text) { f[index(name)].text = text; }
};
} // namespace

TEST(Validation, HeaderChecksInOrder)
{
    struct Case {
        const char* what;
        std::function<void(Form&)> change;
        const char* message;
        const char* focus; // field expected to get the focus; "" none
    };
    // Each case changes one thing on a fresh Form. ok must equal an empty message, and fieldIndex
    // must point at the field to focus, or be -1. With 00000.xml the payer message asks for 付款单位;
    // with another template it asks for 出售单位, and " " counts as unfilled.
    const Case cases[] = {
        {"complete form", [](Form&) {}, "", ""},
        {"payer on the general kind", [](Form& x) { x.set("付款单位", ""); }, "请填写付款单位!", "付款单位"},
        {"payer on another kind", [](Form& x) { x.set("付款单位", " "); x.ctx.templateFile = "00001.xml"; },
         "请填写出售单位!", "付款单位"},
        {"industry", [](Form& x) { x.set("行业分类", ""); }, "请填写行业类别!", "行业分类"},
        {"payee", [](Form& x) { x.set("收款人", ""); }, "请填写收款人!", "收款人"},
        {"total empty", [](Form& x) { x.set("小写", ""); }, "请填写收款金额!", "小写"},
        {"total zero", [](Form& x) { x.set("小写", "0.00"); }, "请填写收款金额!", "小写"},
        {"total at the limit", [](Form& x) { x.set("小写", "42949672.95"); }, "", ""},
        {"total above the limit", [](Form& x) { x.set("小写", "42949672.96"); },
         "开票金额超出单张开票限额!\r\n当前单张开票限额:42949672.95", "小写"},
        {"total at the device's own limit", [](Form& x) {
             // The default limit 42949672.95 is 4294967295 fen, i.e. 2^32 − 1. A singleLimit of
             // 10000000 fen replaces it with 100000.00, and one fen over fails with that limit in
             // the message.
             x.set("小写", "100000.00"); x.ctx.singleLimit = Money::fromFen(10000000); }, "", ""},
        {"total above the device's own limit", [](Form& x) {
             x.set("小写", "100000.01"); x.ctx.singleLimit = Money::fromFen(10000000); },
         "开票金额超出单张开票限额!\r\n当前单张开票限额:100000.00", "小写"},
        {"total not a number", [](Form& x) { x.set("小写", "."); }, "“小写”不是有效的数字,请改正!", "小写"},
        {"keyed refund differing from the device", [](Form& x) {
             // In form mode 5 with refundedOnDeviceOnly set, the total 7.50 (75000 units) must
             // equal deviceAmount. 80000 units fails with no focus field.
             x.ctx.formMode = 5; x.ctx.refundedOnDeviceOnly = true; x.ctx.deviceAmount = Money::fromUnits(80000); },
         "开票金额与原票不一致!", ""},
        {"keyed refund equal to the device", [](Form& x) {
             x.ctx.formMode = 5; x.ctx.refundedOnDeviceOnly = true; x.ctx.deviceAmount = Money::fromUnits(75000); },
         "", ""},
        {"invalid date field", [](Form& x) { x.set("日期", "2007-02-30"); }, "日期格式非法!", "日期"},
        {"empty date field", [](Form& x) { x.set("日期", "    -  -  "); }, "", ""},
    };
    // Each of these cases runs on a fresh Form. "2007-02-30" is rejected, while a date mask with
    // no digits in it passes.
    for (const Case& c : cases) {
        Form x;
        c.change(x);
        const ValidationResult r = ValidData(x.f, x.ctx);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(r.ok, QString::fromUtf8(c.message).isEmpty()) << c.what;
        EXPECT_EQ(r.fieldIndex, *c.focus ? x.index(QString::fromUtf8(c.focus)) : -1) << c.what;
    }
}

TEST(Validation, DateGroups)
{
    // Under the fp_gltx header, a year/month/day group with an empty day fails; day 28 passes.
    Form x;
    x.ctx.headerTable = "fp_gltx";
    x.f << fld(FieldKind::Edit, "年1", "fp_gltx", "yy1", "NUMBER", 0, "2007")
        << fld(FieldKind::Edit, "月1", "fp_gltx", "mm1", "NUMBER", 0, "2")
        << fld(FieldKind::Edit, "日1", "fp_gltx", "dd1", "NUMBER", 0, "");
    EXPECT_EQ(ValidData(x.f, x.ctx).message, "请填写完整的日期!");
    x.f.last().text = "28";
    EXPECT_TRUE(ValidData(x.f, x.ctx).ok);

    // The last box left decides; a failed group stops the issue at its first box.
    bool show = false;
    // 2007 is not a leap year, so February 30 fails and sets show. An empty day passes without
    // showing, and 2008-02-29 passes.
    EXPECT_FALSE(datePartCheck("2007", "2", "30", &show));
    EXPECT_TRUE(show);
    x.ctx.dateCheckPassed = false;
    // With dateCheckPassed false, the error focuses the group's first box, three fields from the
    // end.
    const ValidationResult r = ValidData(x.f, x.ctx);
    EXPECT_EQ(r.message, "请检查日期格式!");
    EXPECT_EQ(r.fieldIndex, x.f.size() - 3); // focus on the group's first box
    EXPECT_TRUE(datePartCheck("2007", "2", "", &show));
    EXPECT_FALSE(show);
    EXPECT_TRUE(datePartCheck("2008", "2", "29", &show));

    Form full;
    // A plain form under fp_jrfw, with no date boxes added, also fails with the incomplete-date
    // message.
    full.ctx.headerTable = "fp_jrfw";
    EXPECT_EQ(ValidData(full.f, full.ctx).message, "请填写完整的日期!");
}

TEST(Validation, ItemRows)
{
    struct Case {
        const char* what;
        std::function<void(Form&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"one full row", [](Form&) {}, ""},
        {"amount without a name in row 1", [](Form& x) { x.set("项目1", ""); }, "请填写第1行项目名称!"},
        {"row 2 with only an amount",
         [](Form& x) { x.set("金额2", "5.00"); }, "请填写第2行项目名称!"},
        {"quantity missing", [](Form& x) { x.set("数量1", ""); }, "请填写第1行数量!"},
        {"price missing", [](Form& x) { x.set("单价1", ".00"); }, "请填写第1行单价!"},
        {"amount missing", [](Form& x) { x.set("金额1", ""); }, "请填写第1行金额!"},
        {"lone point in a price", [](Form& x) { x.set("单价1", "."); }, "“单价1”不是有效的数字,请改正!"},
    };
    // ValidMx checks the rows in order. A row with any value needs a name. Quantity, price and
    // amount are each required, and ".00" counts as missing. A lone point is reported as not a
    // number.
    for (const Case& c : cases) {
        Form x;
        c.change(x);
        EXPECT_EQ(ValidMx(x.f, x.ctx).message, QString::fromUtf8(c.message)) << c.what;
    }
}

TEST(Validation, ItemRowsWithStock)
{
    // Only 螺丝 has stock, 2 yuan's worth of units; for any other name the lookup returns false and
    // no stock check happens.
    auto stock = [](const QString& name, Money* kc) {
        if (name != QStringLiteral("螺丝"))
            return false; // a category or unknown: no stock check
        *kc = Money::fromYuan(2);
        return true;
    };
    struct Case {
        const char* what;
        std::function<void(Form&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"within stock", [](Form& x) { x.set("项目1", "螺丝"); x.set("数量1", "2"); }, ""},
        {"above stock", [](Form& x) { x.set("项目1", "螺丝"); x.set("数量1", "2.5"); },
         "第1行输入的数量超过库存数。\r\n当前库存:2.00"},
        {"same name twice before the quantity check",
         [](Form& x) { x.set("项目2", "办公用品"); }, "项目名称重复!"},
        {"category has no stock check", [](Form& x) { x.set("数量1", "300"); }, ""},
    };
    // Quantity 2 of 螺丝 fits the stock of 2 and 2.5 exceeds it. A repeated name is reported before
    // any quantity check. 300 of 办公用品 passes because it has no stock.
    for (const Case& c : cases) {
        Form x;
        c.change(x);
        EXPECT_EQ(ValidKc(x.f, x.ctx, stock).message, QString::fromUtf8(c.message)) << c.what;
    }
}
