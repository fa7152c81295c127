/*
 * Tests for buildTemplateControls, which turns an EntryLayout read from Template XML into widgets
 * on a parent panel. Most tests write a small layout in memory: input() produces one item element
 * and layoutOf() wraps the items in a Template root and parses them. The controls are then built
 * onto the fixture's panel and found again by name with findChild. A Recorder passed as the
 * TemplateEvents sink logs one "handler:name" string per call, so a test can check which handler
 * the builder wired to which control after it emits signals or sends key events. Build options
 * such as FormMode and InventoryEnabled reach the builder through a TemplateBuildContext.
 */
#include "core/dataroot.h"
#include "print/templatebuilder.h"
#include "tests/support/testroot.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Records which handler ran for which control.
struct Recorder : TemplateEvents {
    // One entry per handler call, in call order, as "<handler>:<control Name>". Duplicates are
    // kept so tests can count how often a handler ran.
    QStringList calls;
    // The key uses props.Name, the Name attribute from the layout. The tests look the same strings
    // up with findChild.
    void add(const char* h, TemplateControl* c) { calls << QStringLiteral("%1:%2").arg(QString::fromUtf8(h), c->props.Name); }
    // Sets *drop only for the text "x". KeysReachTheHandlersFirst uses this to show that a dropped
    // key never reaches the edit while every key still reaches the handler.
    void MyEditKeyPress(TMyEdit* e, QKeyEvent* k, bool* drop) override
    {
        add("KeyPress", e);
        *drop = k->text() == QStringLiteral("x");
    }
    // The remaining overrides only log. The combo key-down handlers leave the drop flag as they
    // received it, and the key test shows such a key still reaches the combo's text.
    void MyEditNumChange(TMyEdit* e) override { add("NumChange", e); }
    void MyEditPriceChange(TMyEdit* e) override { add("PriceChange", e); }
    void MyEditSumChange(TMyEdit* e) override { add("SumChange", e); }
    void MyDotEditExit(TMyEdit* e) override { add("DotExit", e); }
    void MyEditXXChange(TMyEdit* e) override { add("XXChange", e); }
    void MyEditFYSumChange(TMyEdit* e) override { add("FYSumChange", e); }
    void MyEditFYChange(TMyEdit* e) override { add("FYChange", e); }
    void MyEditDateYearExit(TMyEdit* e) override { add("YearExit", e); }
    void MyEditDateMonthExit(TMyEdit* e) override { add("MonthExit", e); }
    void MyEditDateDayExit(TMyEdit* e) override { add("DayExit", e); }
    void MyComboBoxFkhmExit(TMyComboBox* c) override { add("FkhmExit", c); }
    void MyComboBoxFkhmChange(TMyComboBox* c) override { add("FkhmChange", c); }
    void MyComboBoxFkhmKeyDown(TMyComboBox* c, QKeyEvent*, bool*) override { add("FkhmKeyDown", c); }
    void MyComboBoxXmzyExit(TMyComboBox* c) override { add("XmzyExit", c); }
    void MyComboBoxXmmcKeyDown(TMyComboBox* c, QKeyEvent*, bool*) override { add("XmmcKeyDown", c); }
    void MyComboBoxXmmcExit(TMyComboBox* c) override { add("XmmcExit", c); }
    void MyComboBoxJsbzChange(TMyComboBox* c) override { add("JsbzChange", c); }
};

// An input item; defaults for the attributes that `extra` does not give.
QString input(const char* element, const char* name, const char* extra, int x0 = 10, int y0 = 10, int x1 = 50, int y1 = 30)
{
    const QString given = QString::fromUtf8(extra);
    QString attrs = given;
    const QList<QPair<QString, QString>> defaults = {{QStringLiteral("FontSize"), QStringLiteral("9")},
                                                     {QStringLiteral("Mask"), QStringLiteral("TEXT")},
                                                     {QStringLiteral("ReadOnly"), QStringLiteral("FALSE")},
                                                     {QStringLiteral("LimitText"), QStringLiteral("20")},
                                                     {QStringLiteral("DotMax"), QStringLiteral("0")}};
    // A default is added only when extra has no "Key=" text for it, so the values in extra win.
    // For example, extra `Mask="MONEY" DotMax="7"` gains FontSize="9", ReadOnly="FALSE" and
    // LimitText="20" but keeps its own Mask and DotMax.
    for (const auto& d : defaults)
        if (!given.contains(d.first + QStringLiteral("=")))
            attrs += QStringLiteral(" %1=\"%2\"").arg(d.first, d.second);
    // QString::arg fills the lowest placeholders still left. The two-string call fills %1
    // (element) and %2 (Name), the four int calls fill %3 to %6 in turn, and the last call fills
    // %7 with the attributes.
    return QStringLiteral(R"(<%1 x0="%3" y0="%4" x1="%5" y1="%6" Name="%2" %7/>)")
        .arg(QString::fromUtf8(element), QString::fromUtf8(name))
        .arg(x0).arg(y0).arg(x1).arg(y1)
        .arg(attrs);
}

// Puts the items under one Template root with Items1="1", the given Name and Scaling, and JXC="0".
// It parses the text under the source name "mem", so no file is read. HandlersFollowNamesAndFields
// varies the Name between two picture kinds.
EntryLayout layoutOf(const QString& items, const char* name = "00000", const char* scaling = "1.0")
{
    return readEntryLayout(LayoutDocument::fromText(
        QStringLiteral(R"(<Template Name="%1" Items1="1" Scaling="%2" JXC="0">%3</Template>)")
            .arg(QString::fromUtf8(name), QString::fromUtf8(scaling), items),
        QStringLiteral("mem")));
}

// One row of goods (quantity with 7 decimals, then price and amount with 2) plus two read-only
// totals. Several tests share this row; the first of the two totals has the MONEY mask and the
// last keeps the TEXT default.
const QString kRow = input("Edit", "数量1", R"(Mask="MONEY" Table="fp_itemsnew" Field="sl" DotMax="7")") +
                     input("Edit", "单价1", R"(Mask="MONEY" Table="fp_itemsnew" Field="dj" DotMax="2")") +
                     input("Edit", "金额1", R"(Mask="MONEY" Table="fp_itemsnew" Field="je" DotMax="2")") +
                     input("Edit", "小写", R"(Mask="MONEY" ReadOnly="TRUE" DotMax="2")") +
                     input("Edit", "合计人民币", R"(ReadOnly="TRUE")");
} // namespace

// Each test gets a fresh panel as the parent of the built widgets and a fresh Recorder, so
// findChild and the call log only see that test's controls.
class Builder : public ::testing::Test {
protected:
    TestRoot root;
    QWidget panel;
    Recorder rec;
};

// Uses the delivered 00000.xml found through LayoutPaths rather than an in-memory layout. It
// checks that the picture sits at the origin sized to its image, that the control counts match the
// file, and that edits get EditIndex values in the order of c.edits.
TEST_F(Builder, DeliveredKindBuildsPictureControlsAndCounts)
{
    const EntryLayout l = readEntryLayout(LayoutPaths::entry(QStringLiteral("00000.xml")));
    const TemplateControls c = buildTemplateControls(l, &panel, &rec, {});
    ASSERT_NE(c.image, nullptr);
    EXPECT_EQ(c.image->pos(), QPoint(0, 0));
    EXPECT_EQ(c.image->size(), QSize(718, 480)) << "auto-sized to the picture";
    EXPECT_EQ(c.RowCount, 4);
    EXPECT_EQ(c.ComboBoxCount(), 6);
    EXPECT_EQ(c.LabelCount(), 5);
    // For this layout the five kinds of control add up to the layout's item count, so each item
    // gave exactly one counted control.
    EXPECT_EQ(c.EditCount() + c.ComboBoxCount() + c.LabelCount() + c.MemoCount() + c.DatetimeCount(), int(l.items.size()));
    for (int i = 0; i < c.EditCount(); ++i)
        EXPECT_EQ(c.edits[i]->props.EditIndex, i);
    auto* qty = panel.findChild<TMyEdit*>(QStringLiteral("数量2"));
    ASSERT_NE(qty, nullptr);
    // The expected rectangle is derived from the x0/y0/x1/y1 of 数量2 in the delivered file under
    // that template's Scaling.
    EXPECT_EQ(qty->geometry(), QRect(393, 218, 84, 19));
    EXPECT_EQ(qty->props.Field, QStringLiteral("sl"));
    EXPECT_EQ(qty->props.Table, QStringLiteral("fp_itemsnew"));
    EXPECT_EQ(qty->props.DotMax, 7);
    EXPECT_EQ(qty->props.Mask, QStringLiteral("MONEY"));
}

TEST_F(Builder, InputRules)
{
    // Adds one item of each other element kind to kRow: a read-only Memo, a Datetime, a ComboBox
    // named "￥" and a Picture.
    const QString items = kRow + input("Memo", "备注", R"(ReadOnly="TRUE")") +
                          input("Datetime", "日期", R"(DotMax="0")") + input("ComboBox", "￥", R"(DotMax="0")") +
                          input("Picture", "图", R"(DotMax="0")");
    const TemplateControls c = buildTemplateControls(layoutOf(items), &panel, &rec, {});
    struct Expect {
        const char* name;
        const char* text;
        bool right;
        bool enabled;
        bool readOnly;
    };
    // Each row gives the starting text, right alignment (checked both as the widget flag and as
    // props.Alignment), and the enabled and read-only states. MONEY edits other than the quantity
    // start as ".00". The TEXT total is left-aligned and starts with its own text.
    const std::vector<Expect> table = {
        {"数量1", "", true, true, false},        // quantities start empty
        {"单价1", ".00", true, true, false},
        {"金额1", ".00", true, true, false},
        {"小写", ".00", true, true, true},       // read-only in the layout, enabled anyway
        {"合计人民币", "零圆整", false, true, true},
    };
    for (const Expect& e : table) {
        auto* w = panel.findChild<TMyEdit*>(QString::fromUtf8(e.name));
        ASSERT_NE(w, nullptr) << e.name;
        EXPECT_EQ(w->text(), QString::fromUtf8(e.text)) << e.name;
        EXPECT_EQ(bool(w->alignment() & Qt::AlignRight), e.right) << e.name;
        EXPECT_EQ(w->props.Alignment == QStringLiteral("RIGHT"), e.right) << e.name;
        EXPECT_EQ(w->isEnabled(), e.enabled) << e.name;
        EXPECT_EQ(w->isReadOnly(), e.readOnly) << e.name;
    }
    // The read-only money total is drawn in blue.
    EXPECT_EQ(panel.findChild<TMyEdit*>(QStringLiteral("小写"))->palette().color(QPalette::Text), QColor(Qt::blue));
    auto* memo = panel.findChild<TMyMemo*>(QStringLiteral("备注"));
    ASSERT_NE(memo, nullptr);
    // Unlike the read-only edits above, a read-only memo is also disabled.
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_TRUE(memo->isReadOnly());
    auto* date = panel.findChild<TMyMaskEdit*>(QStringLiteral("日期"));
    ASSERT_NE(date, nullptr);
    // A datetime control starts from TMyMaskEdit::kBlankDate. Eight digits set as text come back
    // from maskText() split as yyyy-mm-dd.
    EXPECT_EQ(date->maskText(), TMyMaskEdit::kBlankDate);
    date->setText(QStringLiteral("20240305"));
    EXPECT_EQ(date->maskText(), QStringLiteral("2024-03-05"));
    EXPECT_NE(panel.findChild<TMyLabel*>(QStringLiteral("￥")), nullptr) << "\"￥\" is a label whatever its element";
    // A Picture item in an in-memory layout leaves no child widget under its name.
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("图")), nullptr);
    EXPECT_EQ(c.MemoCount(), 1);
    EXPECT_EQ(c.DatetimeCount(), 1);
}

// No event sink is passed here, so this also shows the builder accepts a null TemplateEvents.
TEST_F(Builder, GeometryIsScaledAndRoundedHalfToEven)
{
    // 3 * 1.5 = 4.5 -> 4, 5 * 1.5 = 7.5 -> 8, width (9 - 3) * 1.5 = 9, height (10 - 5) * 1.5 = 7.5 -> 8
    const TemplateControls c = buildTemplateControls(layoutOf(input("Edit", "甲", R"(DotMax="0")", 3, 5, 9, 10), "00000", "1.5"),
                                                     &panel, nullptr, {});
    ASSERT_EQ(c.EditCount(), 1);
    EXPECT_EQ(c.edits[0]->geometry(), QRect(4, 8, 9, 8));
}

// The same layout is built twice, once for each picture Name and InventoryEnabled value. Every
// edit then gets text "1" and an exited signal, and every combo box gets text and an exited
// signal, so the Recorder shows which Change and Exit handlers each control was connected to.
TEST_F(Builder, HandlersFollowNamesAndFields)
{
    const QString items = kRow + input("Edit", "费用1", R"(Mask="MONEY" DotMax="2")") +
                          input("Edit", "杂费合计", R"(Mask="MONEY" DotMax="2")") +
                          input("Edit", "年", R"(Field="yy1" DotMax="0")") + input("Edit", "开票年", R"(Field="yy" DotMax="0")") +
                          input("Edit", "月", R"(Field="mm2" DotMax="0")") + input("Edit", "日", R"(Field="dd1" DotMax="0")") +
                          input("ComboBox", "付款单位", R"(Field="fkhm" DotMax="0")") +
                          input("ComboBox", "项目1", R"(Field="xmmc" DotMax="0")") +
                          input("ComboBox", "摘要", R"(Field="xmzy" DotMax="0")") +
                          input("ComboBox", "结算币种", R"(Field="jsbz" DotMax="0")");
    struct Kind {
        const char* picture;
        int inventory;
    };
    // Picture 00000 is paired with inventory off and picture 70143 with inventory on.
    for (const Kind k : {Kind{"00000", 0}, Kind{"70143", 1}}) {
        QWidget p;
        Recorder r;
        TemplateBuildContext ctx;
        ctx.InventoryEnabled = k.inventory;
        const TemplateControls c = buildTemplateControls(layoutOf(items, k.picture), &p, &r, ctx);
        for (TMyEdit* e : c.edits) {
            e->setText(QStringLiteral("1"));
            // exited is emitted by hand. The Change handlers are reached through setText and
            // setEditText before it.
            emit e->exited(e);
        }
        for (TMyComboBox* cb : c.combos) {
            cb->setEditText(QStringLiteral("甲"));
            emit cb->exited(cb);
        }
        // The fee handlers are expected, and 杂费合计 is expected hidden, only when inventory is on.
        const bool fee = k.inventory == 1;
        auto has = [&](const char* call) { return r.calls.contains(QString::fromUtf8(call)); };
        EXPECT_TRUE(has("NumChange:数量1"));
        EXPECT_FALSE(has("DotExit:数量1")) << "quantities have no decimal exit";
        EXPECT_TRUE(has("PriceChange:单价1"));
        EXPECT_TRUE(has("DotExit:单价1"));
        EXPECT_TRUE(has("SumChange:金额1"));
        // Exactly one DotExit for the amount edit, so its decimal exit handler is connected once.
        EXPECT_EQ(r.calls.count(QStringLiteral("DotExit:金额1")), 1);
        EXPECT_TRUE(has("XXChange:小写"));
        EXPECT_EQ(has("FYSumChange:费用1"), fee) << k.picture;
        EXPECT_EQ(has("FYChange:杂费合计"), fee) << k.picture;
        EXPECT_EQ(p.findChild<TMyEdit*>(QStringLiteral("杂费合计"))->isHidden(), fee);
        EXPECT_TRUE(has("YearExit:年"));
        EXPECT_FALSE(has("YearExit:开票年")) << "Field exactly \"yy\" is the invoice date";
        EXPECT_TRUE(has("MonthExit:月"));
        EXPECT_TRUE(has("DayExit:日"));
        EXPECT_TRUE(has("FkhmChange:付款单位"));
        EXPECT_TRUE(has("FkhmExit:付款单位"));
        // 项目1 gets the Xmzy exit handler with inventory off and the Xmmc exit handler with it on.
        // 摘要 gets Xmzy in both kinds.
        EXPECT_EQ(has("XmzyExit:项目1"), k.inventory == 0);
        EXPECT_EQ(has("XmmcExit:项目1"), k.inventory == 1);
        EXPECT_TRUE(has("XmzyExit:摘要"));
        EXPECT_TRUE(has("JsbzChange:结算币种"));
        EXPECT_FALSE(has("JsbzChange:付款单位"));
    }
}

// Key events are sent straight to the widgets with sendEvent, so the check shows the handler runs
// before the widget processes the key.
TEST_F(Builder, KeysReachTheHandlersFirst)
{
    buildTemplateControls(layoutOf(kRow + input("ComboBox", "付款单位", R"(Field="fkhm" DotMax="0")")), &panel, &rec, {});
    auto* price = panel.findChild<TMyEdit*>(QStringLiteral("单价1"));
    // Cleared first so that the starting ".00" does not mix with the typed text.
    price->clear();
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(price, &one);
    QCoreApplication::sendEvent(price, &x);
    // Only "1" was inserted. The Recorder set drop for "x", so the edit never saw that key, yet
    // both keys were logged.
    EXPECT_EQ(price->text(), QStringLiteral("1")) << "a dropped key does not reach the edit";
    EXPECT_EQ(rec.calls.count(QStringLiteral("KeyPress:单价1")), 2);
    auto* payer = panel.findChild<TMyComboBox*>(QStringLiteral("付款单位"));
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(payer, &a);
    EXPECT_EQ(rec.calls.count(QStringLiteral("FkhmKeyDown:付款单位")), 1);
    EXPECT_EQ(payer->currentText(), QStringLiteral("a")) << "a key not dropped reaches the text";
}

TEST_F(Builder, LabelRulesDependOnTheMode)
{
    // One edit plus three Static items, which become labels. They share one rectangle because only
    // text, fonts, colours and visibility are checked.
    const QString labels = input("Edit", "甲", R"(DotMax="0")") +
                           QStringLiteral(R"(<Static x0="1" y0="1" x1="90" y1="20" Name="发票代码"/>)"
                                          R"(<Static x0="1" y0="1" x1="90" y1="20" Name="原发票号码"/>)"
                                          R"(<Static x0="1" y0="1" x1="90" y1="20" Name="原发票号"/>)");
    for (int mode : {3, 4, 5, 6}) {
        QWidget p;
        TemplateBuildContext ctx;
        ctx.FormMode = mode;
        buildTemplateControls(layoutOf(labels), &p, nullptr, ctx);
        // Only modes 4 and 5 are expected to show the two original-invoice labels. The other modes
        // hide both.
        const bool refund = mode == 4 || mode == 5;
        auto* caption = p.findChild<TMyLabel*>(QStringLiteral("原发票号码"));
        auto* number = p.findChild<TMyLabel*>(QStringLiteral("原发票号"));
        ASSERT_TRUE(caption && number);
        // The caption's text is its Name with a colon added, while props.Name keeps the Name
        // without it.
        EXPECT_EQ(caption->text(), QStringLiteral("原发票号码:"));
        EXPECT_EQ(caption->props.Name, QStringLiteral("原发票号码"));
        EXPECT_EQ(caption->isHidden(), !refund) << mode;
        EXPECT_EQ(number->isHidden(), !refund) << mode;
        if (refund) {
            EXPECT_EQ(number->palette().color(QPalette::WindowText), QColor(Qt::red));
            EXPECT_EQ(number->font().pointSize(), 9);
            EXPECT_TRUE(number->font().bold());
        }
        auto* code = p.findChild<TMyLabel*>(QStringLiteral("发票代码"));
        // 发票代码 is 12-point bold blue in every mode tried.
        EXPECT_EQ(code->font().pointSize(), 12);
        EXPECT_TRUE(code->font().bold());
        EXPECT_EQ(code->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
}
