/*
 * Checks how a filled invoice form turns into printed text. printItemValue picks a control by item
 * name and kind, then formats its text and chooses how it may wrap. splitPrintLines breaks a value
 * into lines by byte width. placeInvoiceTexts turns layout boxes into device positions and a font
 * scale. The PrintToPdf tests run InvoicePrinter::PrintInvoice end to end and read the PDF back
 * with pdftotext, pdffonts and pdfinfo. TestRoot provides the layout files, the "print/pdf"
 * setting sends output to a PDF file, and ScopedScriptedDialogs records and answers the dialogs.
 */
#include "core/dataroot.h"
#include "core/widgets/scripteddialogs.h"
#include "core/localconfig.h"
#include "print/invoiceprinter.h"
#include "print/templatebuilder.h"
#include "tests/support/testroot.h"

#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Every item gets the same box (x 100..160, y 20..40) and font size 9, so cases differ only in
// element, name, table and field. The position tests below work their expected numbers from this
// box.
PrintItem item(const char* element, const char* name, const char* table = "", const char* field = "")
{
    PrintItem it;
    it.element = QString::fromUtf8(element);
    it.Name = QString::fromUtf8(name);
    it.Table = QString::fromUtf8(table);
    it.Field = QString::fromUtf8(field);
    it.FontFace = QStringLiteral("宋体");
    it.FontSize = 9;
    it.x0 = 100;
    it.x1 = 160;
    it.y0 = 20;
    it.y1 = 40;
    return it;
}

// The control is parented to `parent`, which deletes it. Name, DotMax and Field are the props that
// printItemValue matches on and formats by.
template <typename T>
T* make(QWidget* parent, const char* name, int dotMax = 0, const char* field = "")
{
    auto* c = new T(parent);
    c->props.Name = QString::fromUtf8(name);
    c->props.DotMax = dotMax;
    c->props.Field = QString::fromUtf8(field);
    return c;
}
} // namespace

// Amounts with DotMax 2 are rounded to two places, and zero or empty amounts print nothing.
// Quantities with DotMax 7 drop trailing zeros. 开票日期 is rewritten in 年月日 form. Some names and
// fields select Spaced or Plain wrapping.
TEST(PrintValue, RulesOfTheValueOfAPrintItem)
{
    QWidget w;
    QList<TemplateControl*> controls;
    // Each edit is appended to `controls` in creation order, and the matching rules depend on that
    // order.
    auto edit = [&](const char* name, int dotMax, const char* text) {
        auto* e = make<TMyEdit>(&w, name, dotMax);
        e->setText(QString::fromUtf8(text));
        controls << e;
    };
    edit("单价1", 2, ".00");
    edit("单价2", 2, "0");
    edit("单价3", 2, "2.5");
    edit("单价4", 2, "12.3456");
    edit("金额1", 2, "7.5");
    edit("金额2", 2, "abc");        // not a number: printed as typed
    edit("数量1", 7, "");
    edit("数量2", 7, "0");
    edit("数量3", 7, "3");
    edit("开票日期", 0, "2024-03-05");
    edit("规格1", 0, "10x20");
    edit("收款单位名称", 0, "北京某公司");
    edit("税控码", 0, "first");
    edit("税控码", 0, "second");     // a later match overrides
    auto* payer = make<TMyComboBox>(&w, "付款单位");
    payer->setEditText(QStringLiteral("甲公司"));
    auto* way = make<TMyComboBox>(&w, "结算方式选项");
    way->setEditText(QStringLiteral("现金"));
    auto* memo = make<TMyMemo>(&w, "备注");
    memo->setPlainText(QStringLiteral("第一行"));
    // A mask edit holding no text must print empty, not the mask's literal characters.
    auto* blank = make<TMyMaskEdit>(&w, "日期");
    blank->setEditMask(QStringLiteral("!9999/99/99;1;_"));
    // Typed into the mask as 20240102, it is expected to print as 2024-01-02.
    auto* date = make<TMyMaskEdit>(&w, "日期2");
    date->setEditMask(QStringLiteral("!9999/99/99;1;_"));
    date->setText(QStringLiteral("20240102"));
    auto* picker = make<TMyDatetimePicker>(&w, "日期3");
    picker->setDate(QDate(2023, 12, 31));
    auto label = [&](const char* name, const char* caption) {
        auto* l = make<TMyLabel>(&w, name);
        l->setText(QString::fromUtf8(caption));
        controls << l;
    };
    // The combo boxes, memo and date controls are appended after the edits and before the labels,
    // so the first-label and later-edit rules below are tested across mixed kinds.
    controls << payer << way << memo << blank << date << picker;
    // The cases expect 原发票号码 and 发票代码 to print nothing even though a label matches them, while
    // 原发票号 prints its label's text.
    label("原发票号码", "原发票号码:");
    label("原发票号", "00001234");
    label("发票代码", "011001234567");
    label("备注标签", "甲");
    label("备注标签", "乙");          // a Static item takes the first matching label
    // The edit 收款人 created next carries the same name, and the Edit item must pick the edit.
    label("收款人", "标签");          // labels match only Static items
    edit("收款人", 0, "张三");

    // `value` is the expected text and `split` the expected wrapping mode.
    struct Case {
        PrintItem it;
        const char* value;
        SplitMode split;
    };
    // Examples: ".00" at DotMax 2 prints "", "12.3456" prints "12.35", and "3" at DotMax 7 stays
    // "3". A name with no control (没有这个) prints "" with no wrapping.
    const std::vector<Case> cases = {
        {item("Edit", "单价1"), "", SplitMode::None},
        {item("Edit", "单价2"), "", SplitMode::None},
        {item("Edit", "单价3"), "2.50", SplitMode::None},
        {item("Edit", "单价4"), "12.35", SplitMode::None},
        {item("Edit", "金额1"), "7.50", SplitMode::None},
        {item("Edit", "金额2"), "abc", SplitMode::None},
        {item("Edit", "数量1"), "", SplitMode::None},
        {item("Edit", "数量2"), "", SplitMode::None},
        {item("Edit", "数量3"), "3", SplitMode::None},
        {item("Edit", "开票日期"), "2024年03月05日", SplitMode::None},
        {item("Edit", "规格1", "", "gg"), "10x20", SplitMode::Plain},
        {item("Edit", "收款单位名称"), "北京某公司", SplitMode::Spaced},
        {item("Edit", "税控码"), "second", SplitMode::None},
        {item("ComboBox", "付款单位", "", "fkhm"), "甲公司", SplitMode::Spaced},
        {item("ComboBox", "付款单位"), "甲公司", SplitMode::None},
        {item("ComboBox", "结算方式选项"), "", SplitMode::None},
        {item("Memo", "备注"), "第一行", SplitMode::Spaced},
        {item("Datetime", "日期"), "", SplitMode::None},
        {item("Datetime", "日期2"), "2024-01-02", SplitMode::None},
        {item("Datetime", "日期3"), "2023-12-31", SplitMode::None},
        {item("Static", "原发票号码"), "", SplitMode::None},
        {item("Static", "原发票号"), "00001234", SplitMode::None},
        {item("Static", "发票代码"), "", SplitMode::None},
        {item("Static", "备注标签"), "甲", SplitMode::None},
        {item("Edit", "收款人"), "张三", SplitMode::None},
        {item("Edit", "没有这个"), "", SplitMode::None},
    };
    // Every case uses kind 00000 with the currency flag off.
    for (const Case& c : cases) {
        const PrintValue v = printItemValue(c.it, controls, {QStringLiteral("00000"), false});
        // The item name is streamed so a failure names its case.
        EXPECT_EQ(v.text, QString::fromUtf8(c.value)) << c.it.Name.toStdString();
        EXPECT_EQ(int(v.split), int(c.split)) << c.it.Name.toStdString();
    }
    // the payer of the purchase kind wraps as an edit, too
    auto* payerEdit = make<TMyEdit>(&w, "付款单位");
    payerEdit->setText(QStringLiteral("乙"));
    // The same payer edit wraps Spaced under kind 00001 and not under 00000, so the wrap mode
    // depends on the kind as well as the name.
    EXPECT_EQ(printItemValue(item("Edit", "付款单位"), {payerEdit}, {QStringLiteral("00001"), false}).split, SplitMode::Spaced);
    EXPECT_EQ(printItemValue(item("Edit", "付款单位"), {payerEdit}, {QStringLiteral("00000"), false}).split, SplitMode::None);
    // the currency sign follows the settlement currency
    EXPECT_EQ(printItemValue(item("Static", "￥"), controls, {QStringLiteral("00000"), true}).text, QStringLiteral("$"));
    // A Static item named ￥ needs no matching control: it prints ￥ with the flag off and $ with it
    // on.
    EXPECT_EQ(printItemValue(item("Static", "￥"), controls, {QStringLiteral("00000"), false}).text, QStringLiteral("￥"));
}

// W is the box width in bytes, with a CJK character taking two. Lines hold W bytes, or W + 1 when
// W is odd, and a character is never cut in half. In spaced mode a space is inserted so a wide
// character starts on an even byte.
TEST(PrintValue, SplittingIntoLines)
{
    struct Case {
        const char* value;
        int W;
        bool spaced;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"abcd", 4, false, {"abcd"}},
        {"abcdefghij", 4, false, {"abcd", "efgh", "ij"}},
        {"abcdefg", 3, false, {"abcd", "efg"}},                 // odd width: lines of W + 1 bytes
        {"a中文字", 4, true, {"a 中", "文字"}},                  // spacing puts 中 on an even byte
        {"a中文字", 4, false, {"a中", "文字"}},                  // never half a character
        {"中文", 0, false, {"中", "文"}},                        // a box narrower than a character
        {"ab中cd中ef中gh中", 6, true, {"ab中cd", "中ef中", "gh中"}}, // nothing lost after the spacing step
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitPrintLines(QString::fromUtf8(c.value), c.W, c.spaced), c.lines) << c.value << " W=" << c.W;
    // Forty bytes at width 2 would make twenty lines, but the result has exactly kMaxPrintLines
    // lines.
    EXPECT_EQ(splitPrintLines(QString(40, QLatin1Char('x')), 2, false).size(), kMaxPrintLines);
}

// The metrics are x scale 2, y scale 3 (m.Sy), character width 6 and line height 12 (m.H), all in
// template units. Under these metrics LEFT 1 and TOP 2 add 10 and 20 device units to every
// position.
TEST(PrintValue, PositionsFollowTheLayoutOffsetsAndScale)
{
    QWidget w;
    auto edit = [&](const char* name, const char* text) {
        auto* e = make<TMyEdit>(&w, name);
        e->setText(QString::fromUtf8(text));
        return static_cast<TemplateControl*>(e);
    };
    auto* memo = make<TMyMemo>(&w, "备注");
    memo->setPlainText(QStringLiteral("12345678901234\n第二段"));
    const QList<TemplateControl*> controls = {edit("甲", "abc"), edit("项目", "abc"), edit("长项目", "abcdefghijkl"), memo,
                                              edit("规格", "abcdefghijklmnop")};
    PrintLayout l;
    l.LEFT = 1;
    l.TOP = 2;
    l.items = {item("Edit", "甲"), item("Edit", "项目", "fp_itemsnew"), item("Edit", "长项目", "fp_itemsnew"),
               item("Memo", "备注"), item("Edit", "规格", "fp_itemsnew", "gg"), item("Edit", "空")};
    // With Sy 3, a template y of 30 (the middle of box 20..40) becomes 90, plus TOP's 20 gives
    // 110.
    const PrintMetrics m{2.0, 3.0, 6, 12};
    // The item 空 has no control and yields nothing. The memo and the 规格 item each yield two lines,
    // so six items give seven texts.
    const QList<PlacedText> t = placeInvoiceTexts(l, controls, {}, m);
    struct Expect {
        const char* text;
        int x;
        int y;
        double scale;
    };
    // box x0 100, x1 160 (10 characters of 6), y0 20, y1 40: room for one line of 12 at full size
    const std::vector<Expect> expected = {
        {"abc", 100 * 2 + 10, 30 * 3 + 20, 1.0},             // middle of the box
        {"abc", (100 + 3 * 6) * 2 + 10, 110, 1.0},           // centred: (10 - 3) div 2 = 3 characters in
        {"abcdefghijkl", (100 - 1 * 6) * 2 + 10, 110, 1.0},  // (10 - 12) div 2 = -1
        // a memo prints from its top; three lines of ten do not fit 20 units, two lines of
        // fourteen at 0.7 (pitch 8.4) do
        {"12345678901234", 210, 20 * 3 + 20, 0.7},
        {"第二段", 210, 85 + 20, 0.7},                        // 28.4 * 3 = 85.2
        // split lines start at x0, even in fp_itemsnew; at 0.8 twelve to a line, pitch 9.6,
        // the pair centred in the box: 20.4 and 30.0
        {"abcdefghijkl", 210, 61 + 20, 0.8},
        {"mnop", 210, 90 + 20, 0.8},
    };
    // The order of the placed texts follows the order of the layout items, and then the order of
    // the lines within an item.
    ASSERT_EQ(t.size(), int(expected.size()));
    for (int i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].text, QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(t[i].x, expected[i].x) << i;
        EXPECT_EQ(t[i].y, expected[i].y) << i;
        EXPECT_DOUBLE_EQ(t[i].scale, expected[i].scale) << i;
    }
}

// Each case sets a box height and a payer value and checks how many lines print, at what scale,
// and whether anything is lost. The 21-letter value shrinks to 0.8: a character is then 4.8 units
// wide, so twelve fit on a line, and two lines of 9.6 fit in 20. The long payer is 123 bytes; at
// 0.5, twenty bytes fit on a line, three lines of 6 fit in 20, and the remaining 63 bytes are cut.
TEST(PrintValue, WrappedValuesStayInsideTheirBox)
{
    struct Case {
        const char* what;
        int y0, y1;         // the box (x 100..160: ten characters of 6)
        QString value;
        int lines;          // lines printed
        double scale;
        bool whole;         // every character printed
    };
    // Sixty repeats of one CJK character (two bytes each) plus three ASCII letters make 123 bytes.
    const QString payer = QString(60, QChar(0x4E2D)) + QStringLiteral("abc"); // 123 bytes, as a payer may be
    const std::vector<Case> cases = {
        {"one line at the middle", 20, 40, QStringLiteral("abcdefghij"), 1, 1.0, true},
        {"a tall box holds the lines at full size", 20, 70, QStringLiteral("abcdefghijklmnop"), 2, 1.0, true},
        {"a long payer in a one-line box shrinks", 20, 40, QStringLiteral("abcdefghijklmnopqrstu"), 2, 0.8, true},
        {"what does not fit even at half size is cut", 20, 40, payer, 3, 0.5, false},
    };
    const PrintMetrics m{2.0, 3.0, 6, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget w;
        // Field fkhm makes the payer combo wrap in spaced mode, as the value-rule test shows.
        auto* combo = make<TMyComboBox>(&w, "付款单位", 0, "fkhm");
        combo->setEditable(true);
        combo->setEditText(c.value);
        PrintLayout l;
        PrintItem it = item("ComboBox", "付款单位", "", "fkhm");
        it.y0 = c.y0;
        it.y1 = c.y1;
        l.items = {it};
        const QList<PlacedText> t = placeInvoiceTexts(l, {combo}, {}, m);
        ASSERT_EQ(t.size(), c.lines);
        QString printed;
        for (const PlacedText& p : t) {
            printed += p.text;
            EXPECT_DOUBLE_EQ(p.scale, c.scale);
            // in template units: the line's top and bottom inside the box
            const double top = p.y / m.Sy;
            // A single line is placed at the box's middle (y 30 in a box 20..40), so its 12-unit
            // height would overshoot y1. Only lines from a split are held to the box.
            if (t.size() > 1) {
                EXPECT_GE(top, c.y0 - 0.5) << p.text.toStdString();
                EXPECT_LE(top + m.H * p.scale, c.y1 + 0.5) << p.text.toStdString();
            }
            // Split lines start at x0: 100 × 2, with no LEFT offset in this layout.
            EXPECT_EQ(p.x, 200);
        }
        // Spaced wrapping can insert spaces, so spaces are removed from both sides before
        // comparing. The result must equal `whole`.
        EXPECT_EQ(printed.remove(QLatin1Char(' ')) == QString(c.value).remove(QLatin1Char(' ')), c.whole) << printed.toStdString();
    }
}

namespace {
// One word from pdftotext: its text and the top-left corner of its box, in points.
struct Word {
    QString text;
    double x, y;
};
// Words of a PDF page with their top-left corners in points (pdftotext -bbox).
QList<Word> pdfWords(const QString& pdf)
{
    // With "-" as the output file, pdftotext writes its bounding-box HTML to standard output,
    // which is read after the process ends or after 30 seconds.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<Word> out;
    // The regex captures xMin, yMin and the word text. It is static, so it is compiled once for
    // all calls.
    static const QRegularExpression re(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto mt = it.next();
        // Kangxi radicals that the CJK font shares glyphs with read as the usual characters
        out << Word{mt.captured(3).normalized(QString::NormalizationForm_KC).replace(QChar(0x2EA0), QChar(0x6C11)), mt.captured(1).toDouble(),
                    mt.captured(2).toDouble()};
    }
    // Words come in the order pdftotext lists them.
    return out;
}
} // namespace

// SetUp skips the test when pdftotext is missing. It points "print/pdf" at a file in the test root
// so printing writes a PDF, and it builds the 00000 entry controls into a window of fixed size.
// That window is later passed to printMetricsFor.
class PrintToPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        // The path is inside the TestRoot, so `root` must already exist, which member order
        // guarantees.
        pdf = root.path(QStringLiteral("out/invoice.pdf"));
        LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
        window.resize(760, 520);
        const EntryLayout l = readEntryLayout(LayoutPaths::entry(QStringLiteral("00000.xml")));
        controls = buildTemplateControls(l, &window, nullptr, {});
    }
    // A control is found by object name, so the builder must name each widget after its item. Only
    // line edits and combo boxes get text; any other kind found is left as it is.
    void set(const char* name, const char* text)
    {
        QWidget* w = window.findChild<QWidget*>(QString::fromUtf8(name));
        ASSERT_NE(w, nullptr) << name;
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setText(QString::fromUtf8(text));
        else if (auto* c = qobject_cast<QComboBox*>(w))
            c->setEditText(QString::fromUtf8(text));
    }
    // Members are built in declaration order: the root before the dialogs and the window, and the
    // root is destroyed last.
    TestRoot root;
    ScopedScriptedDialogs dialogs;
    QWidget window;
    TemplateControls controls;
    QString pdf;
};

// The printed layout is shifted by LEFT 3 and TOP -2, which are millimetres going by the box check
// below. Every item is given bold and italic before saving, and pdffonts must then find neither
// style.
TEST_F(PrintToPdf, FilledInvoicePrintsEveryValueAtItsPlace)
{
    set("机打号码", "00001234");
    set("开票日期", "2024-03-05");
    set("付款单位", "ABCpayer");
    set("项目1", "Widget");
    set("数量1", "3");
    set("单价1", "2.50");
    set("金额1", "7.50");
    set("小写", "7.50");
    set("收款人", "Payee");
    LayoutDocument doc(LayoutPaths::print(QStringLiteral("00000")));
    doc.root().setAttribute(QStringLiteral("LEFT"), 3);
    doc.root().setAttribute(QStringLiteral("TOP"), -2);
    // bold and italic belong to the editor's display only
    for (QDomElement e : doc.items()) {
        e.setAttribute(QStringLiteral("FontWeight"), 700);
        e.setAttribute(QStringLiteral("Italic"), QStringLiteral("TRUE"));
    }
    doc.save();

    // The only dialog expected is the printer set-up, which the scripted dialogs accept by default
    // here.
    ASSERT_EQ(InvoicePrinter::PrintInvoice(&window, controls.controls, {QStringLiteral("00000"), false}), PrintResult::Printed);
    ASSERT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("printer"));

    // Expected positions are recomputed from the saved layout with a printer at kPrinterDpi,
    // matching the metrics PrintInvoice is expected to use.
    const PrintLayout layout = readPrintLayout(LayoutPaths::print(QStringLiteral("00000")));
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrinterDpi);
    const QList<PlacedText> expected = placeInvoiceTexts(layout, controls.controls, {QStringLiteral("00000"), false},
                                                         printMetricsFor(&window, printer));
    QStringList texts;
    for (const PlacedText& t : expected)
        texts << t.text;
    // 2024-03-05 must come out as 2024年03月05日, and ￥ comes from the layout alone.
    for (const char* v : {"00001234", "2024年03月05日", "ABCpayer", "Widget", "3", "2.50", "7.50", "Payee", "￥"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(v))) << v;

    const QList<Word> words = pdfWords(pdf);
    // pt turns printer dots into PDF points. A word must lie within 2 pt across, and within 1 pt
    // plus 0.3 of the font size vertically, of where the text was placed.
    const double pt = 72.0 / kPrinterDpi;
    for (const PlacedText& t : expected) {
        const auto w = std::find_if(words.begin(), words.end(), [&](const Word& w) {
            // The expected text is normalised the same way as the PDF words, so both sides compare
            // in one form.
            return w.text == t.text.normalized(QString::NormalizationForm_KC).replace(QChar(0x2EA0), QChar(0x6C11)) && std::abs(w.x - t.x * pt) < 2.0 && std::abs(w.y - t.y * pt) < 1.0 + 0.3 * t.FontSize;
        });
        // Words within 6 pt of the expected line are collected for the failure message only.
        QString near;
        for (const Word& o : words)
            if (std::abs(o.y - t.y * pt) < 6.0)
                near += QStringLiteral(" [%1 %2,%3]").arg(o.text).arg(o.x).arg(o.y);
        EXPECT_NE(w, words.end()) << t.text.toStdString() << " not printed at (" << t.x * pt << ", " << t.y * pt
                                  << ") pt; on that line:" << near.toStdString();
        // and inside its box on the form (template units are 96 dpi pixels), offsets included
        const auto box = std::find_if(layout.items.begin(), layout.items.end(), [&](const PrintItem& i) { return i.Name == t.Name; });
        ASSERT_NE(box, layout.items.end());
        // Template units are 96 dpi, so one unit is 0.75 pt. For example, x0 100 gives 75 pt, plus
        // LEFT 3 mm (about 8.5 pt). TOP -2 mm moves y upward, and 1 pt of slack is allowed on the
        // lower bounds.
        const double mm = 72.0 / 25.4;
        EXPECT_GE(t.x * pt, box->x0 * 0.75 + 3 * mm - 1.0) << t.Name.toStdString();
        EXPECT_LE(t.x * pt, box->x1 * 0.75 + 3 * mm) << t.Name.toStdString();
        EXPECT_GE(t.y * pt, box->y0 * 0.75 - 2 * mm - 1.0) << t.Name.toStdString();
        EXPECT_LE(t.y * pt, box->y1 * 0.75 - 2 * mm) << t.Name.toStdString();
    }
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    fonts.waitForFinished(30000);
    const QString fontList = QString::fromUtf8(fonts.readAllStandardOutput());
    EXPECT_FALSE(fontList.contains(QStringLiteral("Bold"), Qt::CaseInsensitive)) << fontList.toStdString();
    EXPECT_FALSE(fontList.contains(QStringLiteral("Italic"), Qt::CaseInsensitive)) << fontList.toStdString();
    // the page is the paper of the layout: 190 x 127 mm
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // 190 mm × 72 / 25.4 is about 538.6 pt and 127 mm is 360.0 pt, so the pattern accepts 538 or
    // 539 for the width.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral(R"(Page size:\s+53[89](\.\d+)? x 360(\.\d+)? pts)")))) << out.toStdString();
}

TEST_F(PrintToPdf, CancelledSetupAndMissingLayout)
{
    // The set-up dialog is answered with cancel, so nothing is written and no message follows it.
    dialogs->printerAnswers = {false};
    EXPECT_EQ(InvoicePrinter::PrintInvoice(&window, controls.controls, {QStringLiteral("00000"), false}), PrintResult::Cancelled);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(dialogs->texts(), QStringList{QString()}) << "only the printer set-up, no message";

    dialogs->clear();
    // There is no layout for kind 99999, so the result is NoLayout with its message and no PDF.
    EXPECT_EQ(InvoicePrinter::PrintInvoice(&window, controls.controls, {QStringLiteral("99999"), false}), PrintResult::NoLayout);
    EXPECT_EQ(dialogs->lastText(), QStringLiteral("模板文件不存在!"));
    EXPECT_FALSE(QFile::exists(pdf));

    // a broken layout reaches the general error report and prints nothing
    dialogs->clear();
    QFile f(LayoutPaths::print(QStringLiteral("00000")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // LEFT="x" is not an integer, so reading the layout fails. The failure goes through the
    // general error report as a second, error-icon dialog that names the attribute.
    f.write("<Template Name=\"00000\" Scaling=\"1.0\" LEFT=\"x\" TOP=\"0\" PaperX=\"1900\" PaperY=\"1270\"><Edit/></Template>");
    f.close();
    EXPECT_EQ(InvoicePrinter::PrintInvoice(&window, controls.controls, {QStringLiteral("00000"), false}), PrintResult::Failed);
    ASSERT_EQ(dialogs->shown.size(), 2);
    EXPECT_EQ(dialogs->shown[1].icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs->lastText().contains(QStringLiteral("LEFT")));
}

// With "print/pdf" empty, availability follows the system's printers. A folder value such as
// "pdf/", resolved under the test root, counts as a printer and gives each prepared job its own
// PDF file. lastPdfFile names the most recent one.
TEST(PrintOutputTest, PdfOutputCountsAsAPrinterAndAFolderGetsOneFilePerJob)
{
    TestRoot root;
    LocalConfig::setValue(QStringLiteral("print/pdf"), QString());
    const bool realPrinter = !QPrinterInfo::availablePrinters().isEmpty();
    EXPECT_EQ(PrintOutput::printerAvailable(), realPrinter);
    LocalConfig::setValue(QStringLiteral("print/pdf"), QStringLiteral("pdf/"));
    EXPECT_TRUE(PrintOutput::printerAvailable());
    QPrinter a, b;
    PrintOutput::preparePrinter(a, QStringLiteral("invoice 00000"));
    PrintOutput::preparePrinter(b, QStringLiteral("invoice 00000"));
    EXPECT_TRUE(a.outputFileName().startsWith(root.path(QStringLiteral("pdf/"))));
    EXPECT_NE(a.outputFileName(), b.outputFileName());
    EXPECT_EQ(a.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(PrintOutput::lastPdfFile(), b.outputFileName());
}

// For each delivered kind, in refund mode (FormMode 4), every edit and combo box gets a distinct
// value V1, V2, and so on. The date edit gets a valid date and the 原发票号 label gets a number. Every
// placed text must then appear in that kind's PDF.
TEST_F(PrintToPdf, EveryDeliveredKindPrintsEveryFilledFieldInsideThePaper)
{
    for (const QString& kind : {QStringLiteral("00000"), QStringLiteral("00001"), QStringLiteral("00002")}) {
        QWidget form;
        form.resize(760, 520);
        TemplateBuildContext refund;
        refund.FormMode = 4;
        const TemplateControls c = buildTemplateControls(readEntryLayout(LayoutPaths::entry(kind + QStringLiteral(".xml"))),
                                                         &form, nullptr, refund);
        int n = 0;
        for (TemplateControl* t : c.controls) {
            const QString v = QStringLiteral("V%1").arg(++n);
            if (auto* e = dynamic_cast<TMyEdit*>(t))
                e->setText(t->props.Name == QStringLiteral("开票日期") ? QStringLiteral("2024-03-05") : v);
            else if (auto* cb = dynamic_cast<TMyComboBox*>(t))
                cb->setEditText(v);
            else if (auto* l = dynamic_cast<TMyLabel*>(t); l && l->props.Name == QStringLiteral("原发票号"))
                l->setText(QStringLiteral("00001234"));
        }
        // The previous kind's PDF is removed first, so a leftover file cannot satisfy the checks.
        QFile::remove(pdf);
        ASSERT_EQ(InvoicePrinter::PrintInvoice(&form, c.controls, {kind, false}), PrintResult::Printed) << kind.toStdString();
        const PrintLayout layout = readPrintLayout(LayoutPaths::print(kind));
        QPrinter printer(QPrinter::HighResolution);
        printer.setResolution(kPrinterDpi);
        const QList<PlacedText> expected = placeInvoiceTexts(layout, c.controls, {kind, false}, printMetricsFor(&form, printer));
        // every print item of the kind prints something once filled (the refunded number included)
        EXPECT_EQ(expected.size(), layout.items.size()) << kind.toStdString();
        const QList<Word> words = pdfWords(pdf);
        const double pt = 72.0 / kPrinterDpi;
        for (const PlacedText& t : expected) {
            const bool found = std::any_of(words.begin(), words.end(), [&](const Word& w) {
                return w.text == t.text.normalized(QString::NormalizationForm_KC) && std::abs(w.x - t.x * pt) < 2.0 &&
                       std::abs(w.y - t.y * pt) < 1.0 + 0.3 * t.FontSize;
            });
            QString near;
            // Words within 10 pt vertically and 40 pt across are listed to help read a failure.
            for (const Word& w : words)
                if (std::abs(w.y - t.y * pt) < 10.0 && std::abs(w.x - t.x * pt) < 40.0)
                    near += QStringLiteral(" [%1 %2,%3]").arg(w.text).arg(w.x).arg(w.y);
            EXPECT_TRUE(found) << kind.toStdString() << " " << t.Name.toStdString() << " " << t.text.toStdString() << " at "
                               << t.x * pt << "," << t.y * pt << ":" << near.toStdString();
        }
    }
}

// SetPaperSize takes tenths of a millimetre: 1900 × 1270 must give 190 × 127 mm. The page must
// stay Portrait with zero margins, even for 241 × 93 mm, which is wider than tall.
TEST(PrintOutputTest, PaperSizeIsTheLayoutsInTenthsOfAMillimetreFedByHand)
{
    for (const QSize paper : {QSize(1900, 1270), QSize(2410, 930)}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        SetPaperSize(printer, paper.width(), paper.height());
        const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
        EXPECT_NEAR(mm.width(), paper.width() / 10.0, 0.05);
        EXPECT_NEAR(mm.height(), paper.height() / 10.0, 0.05);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF());
    }
}
