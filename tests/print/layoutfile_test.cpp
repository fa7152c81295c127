/*
 * Checks the reading and writing of template XML for entry layouts (input forms) and print
 * layouts. Delivered files must read with their attributes, and written layouts must read back
 * unchanged. Entry items start at the first Edit. Malformed files raise LayoutError naming the
 * attribute and the file, and errors reach the general error report. TestRoot supplies the
 * delivered layout files, and LayoutDocument::fromText reads from memory under a given source
 * name.
 */
#include "core/dataroot.h"
#include "core/widgets/scripteddialogs.h"
#include "core/errorreport.h"
#include "print/layoutfile.h"
#include "tests/support/testroot.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Wraps `items` in a Template root, by default one with every root attribute an entry layout
// requires.
QString entryXml(const QString& items, const QString& root = QStringLiteral(R"(Name="00000" Items1="4" Scaling="1.0" JXC="0")"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Template %1>\n%2\n</Template>\n").arg(root, items);
}

// A complete Edit carrying every attribute an input item requires. It serves as the valid part of
// the malformed cases.
const QString kEdit = QStringLiteral(
    R"(<Edit x0="1" y0="2" x1="30" y1="20" Name="数量1" FontSize="9" Mask="MONEY" ReadOnly="FALSE" Table="fp_itemsnew" Field="sl" LimitText="10" DotMax="7"/>)");
} // namespace

// 393 and 212 are the delivered 数量1 box edges, so this test follows the delivered 00000 files.
TEST(LayoutFile, DeliveredLayoutsReadWithEveryAttribute)
{
    TestRoot root;
    const EntryLayout e = readEntryLayout(LayoutPaths::entry(QStringLiteral("00000.xml")));
    EXPECT_EQ(e.Name, QStringLiteral("00000"));
    EXPECT_EQ(e.Items1, 4);
    EXPECT_DOUBLE_EQ(e.Scaling, 1.0);
    EXPECT_EQ(e.JXC, QStringLiteral("0"));
    ASSERT_FALSE(e.items.isEmpty());
    EXPECT_EQ(e.items.first().element, QStringLiteral("Edit"));
    const auto qty = std::find_if(e.items.begin(), e.items.end(), [](const EntryItem& i) { return i.Name == QStringLiteral("数量1"); });
    ASSERT_NE(qty, e.items.end());
    EXPECT_EQ(qty->Table, QStringLiteral("fp_itemsnew"));
    EXPECT_EQ(qty->Field, QStringLiteral("sl"));
    EXPECT_EQ(qty->Mask, QStringLiteral("MONEY"));
    EXPECT_EQ(qty->x0, 393);
    EXPECT_EQ(qty->y1, 212);
    const auto sum = std::find_if(e.items.begin(), e.items.end(), [](const EntryItem& i) { return i.Name == QStringLiteral("合计人民币"); });
    ASSERT_NE(sum, e.items.end());
    EXPECT_TRUE(sum->Table.isEmpty()) << "an absent Table reads as empty";

    const PrintLayout p = readPrintLayout(LayoutPaths::print(QStringLiteral("00000")));
    EXPECT_EQ(p.PaperX, 1900);
    EXPECT_EQ(p.PaperY, 1270);
    EXPECT_FALSE(p.items.isEmpty());
    // Every print item must carry a font face and a positive font size.
    for (const PrintItem& it : p.items) {
        EXPECT_FALSE(it.FontFace.isEmpty()) << it.Name.toStdString();
        EXPECT_GT(it.FontSize, 0);
    }
}

// The name with & and < checks that writing escapes XML and reading restores it. LEFT -3 checks
// that negative offsets survive the round trip.
TEST(LayoutFile, WrittenLayoutsReadBackUnchanged)
{
    EntryLayout e;
    e.Name = QStringLiteral("70143");
    e.Items1 = 2;
    e.Scaling = 1.25;
    e.JXC = QStringLiteral("1");
    EntryItem a;
    a.element = QStringLiteral("Edit");
    a.x0 = 1; a.y0 = 2; a.x1 = 3; a.y1 = 4;
    a.Name = QStringLiteral("合计 & <总>");
    a.FontSize = 9; a.Mask = QStringLiteral("MONEY"); a.ReadOnly = QStringLiteral("FALSE");
    a.Field = QStringLiteral("je"); a.LimitText = 12; a.DotMax = 2;
    a.HasRelation = true; a.Relation = QStringLiteral("SUM"); a.Depend = QStringLiteral("金额1,金额2");
    EntryItem l;
    l.element = QStringLiteral("Static");
    l.x0 = 5; l.y0 = 6; l.x1 = 7; l.y1 = 8; l.Name = QStringLiteral("发票代码");
    e.items = {a, l};
    // "mem" is the source name any error would cite.
    const EntryLayout back = readEntryLayout(LayoutDocument::fromText(entryLayoutToText(e), QStringLiteral("mem")));
    ASSERT_EQ(back.items.size(), 2);
    EXPECT_EQ(back.Name, e.Name);
    EXPECT_DOUBLE_EQ(back.Scaling, 1.25);
    EXPECT_EQ(back.JXC, e.JXC);
    EXPECT_EQ(back.items[0].Name, a.Name);
    EXPECT_EQ(back.items[0].Depend, a.Depend);
    EXPECT_TRUE(back.items[0].HasRelation);
    // Table was never set, and it must read back empty.
    EXPECT_TRUE(back.items[0].Table.isEmpty());
    EXPECT_EQ(back.items[1].element, QStringLiteral("Static"));

    PrintLayout p;
    p.Name = QStringLiteral("00001");
    p.LEFT = -3; p.TOP = 7; p.PaperX = 1900; p.PaperY = 1270;
    PrintItem pi;
    pi.element = QStringLiteral("Edit");
    pi.x0 = 10; pi.y0 = 20; pi.x1 = 110; pi.y1 = 40;
    pi.Name = QStringLiteral("付款单位"); pi.FontFace = QStringLiteral("宋体"); pi.FontSize = 10;
    pi.FontWeight = 700; pi.Italic = QStringLiteral("TRUE"); pi.Field = QStringLiteral("fkhm");
    p.items = {pi};
    const PrintLayout pb = readPrintLayout(LayoutDocument::fromText(printLayoutToText(p), QStringLiteral("mem")));
    ASSERT_EQ(pb.items.size(), 1);
    EXPECT_EQ(pb.LEFT, -3);
    EXPECT_EQ(pb.TOP, 7);
    EXPECT_EQ(pb.items[0].FontWeight, 700);
    EXPECT_EQ(pb.items[0].Italic, QStringLiteral("TRUE"));
    EXPECT_EQ(pb.items[0].Field, QStringLiteral("fkhm"));
}

// The Static and Label before the first Edit are dropped. The Picture after it is kept, so two
// items remain.
TEST(LayoutFile, ItemsStartAtTheFirstEditAndOtherKindsAreKept)
{
    const QString xml = entryXml(QStringLiteral(
        R"(<Static x0="1" y0="1" x1="9" y1="9" Name="before"/><Label x0="1" y0="1" x1="9" y1="9" Name="odd"/>)") +
        kEdit + QStringLiteral(R"(<Picture x0="1" y0="1" x1="9" y1="9" Name="other"/>)"));
    const EntryLayout e = readEntryLayout(LayoutDocument::fromText(xml, QStringLiteral("mem")));
    ASSERT_EQ(e.items.size(), 2);
    EXPECT_EQ(e.items[0].Name, QStringLiteral("数量1"));
    EXPECT_EQ(e.items[1].element, QStringLiteral("Picture")) << "the builder decides; the reader keeps it";
}

// Each case must throw LayoutError whose text names the offending attribute (or 格式错误 for text that
// is not XML) and the source name given to fromText.
TEST(LayoutFile, MalformedLayoutsGiveAClearError)
{
    struct Case {
        const char* what;
        QString xml;
        const char* mentions;
    };
    const QString okRoot = QStringLiteral(R"(Name="00000" Items1="4" Scaling="1.0")");
    const std::vector<Case> cases = {
        {"not XML", QStringLiteral("<Template Name="), "格式错误"},
        {"root without Items1", entryXml(kEdit, QStringLiteral(R"(Name="00000" Scaling="1.0")")), "Items1"},
        {"Scaling not a number", entryXml(kEdit, QStringLiteral(R"(Name="00000" Items1="4" Scaling="x")")), "Scaling"},
        {"edit without FontSize",
         entryXml(QStringLiteral(R"(<Edit x0="1" y0="2" x1="3" y1="4" Name="金额1" Mask="MONEY" ReadOnly="FALSE" LimitText="1" DotMax="2"/>)"), okRoot),
         "FontSize"},
        {"x1 not an integer",
         entryXml(QStringLiteral(R"(<Edit x0="1" y0="2" x1="3.5" y1="4" Name="金额1" FontSize="9" Mask="MONEY" ReadOnly="FALSE" LimitText="1" DotMax="2"/>)"), okRoot),
         "x1"},
        {"SUM without Depend",
         entryXml(QStringLiteral(R"(<Edit x0="1" y0="2" x1="3" y1="4" Name="金额1" FontSize="9" Mask="MONEY" ReadOnly="FALSE" LimitText="1" DotMax="2" Relation="SUM"/>)"), okRoot),
         "Depend"},
        {"item without Name", entryXml(QStringLiteral(R"(<Edit x0="1" y0="2" x1="3" y1="4"/>)"), okRoot), "Name"},
    };
    for (const Case& c : cases) {
        try {
            readEntryLayout(LayoutDocument::fromText(c.xml, QStringLiteral("kpfile/00000.xml")));
            // ADD_FAILURE records the case and lets the loop go on to the next one.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const LayoutError& e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.mentions))) << c.what << ": " << e.what();
            EXPECT_TRUE(e.text().contains(QStringLiteral("kpfile/00000.xml"))) << c.what;
        }
    }
    // A label needs no input attributes.
    EXPECT_NO_THROW(readEntryLayout(LayoutDocument::fromText(
        entryXml(kEdit + QStringLiteral(R"(<Static x0="1" y0="2" x1="3" y1="4" Name="发票代码"/>)"), okRoot), QStringLiteral("mem"))));
    // A print layout needs its offsets and paper size and each item's DotMax.
    EXPECT_THROW(readPrintLayout(LayoutDocument::fromText(
                     QStringLiteral(R"(<Template Name="0" Scaling="1.0" LEFT="0" TOP="0" PaperX="1900"/>)"), QStringLiteral("mem"))),
                 LayoutError);
    EXPECT_THROW(readPrintLayout(LayoutDocument::fromText(
                     QStringLiteral(R"(<Template Name="0" Scaling="1.0" LEFT="0" TOP="0" PaperX="1" PaperY="1"><Edit x0="1" y0="1" x1="2" y1="2" Name="a" FontFace="宋体" FontSize="9"/></Template>)"),
                     QStringLiteral("mem"))),
                 LayoutError);
}

// runReportingErrors returns false when its callable throws, and shows exactly one error dialog
// that names the missing file.
TEST(LayoutFile, ErrorsReachTheGeneralErrorReport)
{
    TestRoot root;
    ScopedScriptedDialogs dialogs;
    const bool ran = runReportingErrors(nullptr, [] { readEntryLayout(LayoutPaths::entry(QStringLiteral("99999.xml"))); });
    EXPECT_FALSE(ran);
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].icon, DialogIcon::Error);
    EXPECT_TRUE(dialogs->lastText().contains(QStringLiteral("99999.xml")));
}

// After changing LEFT and the x0 of 小写, the saved file must start with the XML declaration (38
// bytes long), carry both changes and keep as many items as the defaults.
TEST(LayoutFile, SavingReplacesTheFileWholeAndKeepsOtherContent)
{
    TestRoot root;
    const QString path = LayoutPaths::print(QStringLiteral("00000"));
    LayoutDocument doc(path);
    doc.root().setAttribute(QStringLiteral("LEFT"), 12);
    doc.findItem(QStringLiteral("小写"), QStringLiteral("Edit")).setAttribute(QStringLiteral("x0"), 600);
    doc.save();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(38).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const PrintLayout back = readPrintLayout(path);
    EXPECT_EQ(back.LEFT, 12);
    const auto it = std::find_if(back.items.begin(), back.items.end(), [](const PrintItem& i) { return i.Name == QStringLiteral("小写"); });
    ASSERT_NE(it, back.items.end());
    EXPECT_EQ(it->x0, 600);
    EXPECT_EQ(back.items.size(), readPrintLayout(LayoutPaths::defaults(QStringLiteral("00000"))).items.size());
    // no temporary file is left beside it
    const QStringList names = QDir(QFileInfo(path).path()).entryList(QDir::Files);
    for (const QString& n : names)
        EXPECT_TRUE(n.endsWith(QStringLiteral(".xml"))) << n.toStdString();

    // A failed save leaves the old file as it was.
    const QByteArray before = [&] { QFile g(path); g.open(QIODevice::ReadOnly); return g.readAll(); }();
    // The target folder does not exist, so saving throws, and the file at `path` must keep its
    // earlier bytes.
    EXPECT_THROW(doc.save(root.path(QStringLiteral("no/such/folder/x.xml"))), LayoutError);
    QFile g(path);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), before);
}
