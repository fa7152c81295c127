// Spreadsheet export: the workbook's sheets, titles, texts and text format as a reading
// library sees them; the outcome when a program opens it, when none does, and when the file
// cannot be written.
#include "core/dataroot.h"
#include "core/widgets/scripteddialogs.h"
#include "reports/spreadsheet.h"
#include "tests/reports/xlsxread.h"

#include <QFileInfo>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// For each test, points the data root at a fresh temporary folder so exported files land there.
// Afterwards it restores the previous root. The dialogs member records message boxes so the tests
// can count them.
struct Exports : ::testing::Test {
    void SetUp() override
    {
        previousRoot = DataRoot::current();
        DataRoot::setCurrent(dir.path());
    }
    void TearDown() override
    {
        // The opener is reset because each test installs a lambda that captures that test's locals
        // by reference.
        Spreadsheet::setOpener({});
        DataRoot::setCurrent(previousRoot);
    }
    QTemporaryDir dir;
    QString previousRoot;
    ScopedScriptedDialogs dialogs;
};

// Builds a three-column grid, parented to the given widget so it is deleted with it. Its cells are
// texts with leading zeros: row 1 gives 01100000001, 1 and 001.50, and row 0 gives 000.50 in the
// amount column.
QTableView* gridWith(QWidget* parent, const QString& name, int rows)
{
    auto* model = new QStandardItemModel(rows, 3, parent);
    model->setHorizontalHeaderLabels({QStringLiteral("发票代码"), QStringLiteral("开具份数"), QStringLiteral("开具金额")});
    for (int r = 0; r < rows; ++r) {
        model->setItem(r, 0, new QStandardItem(QStringLiteral("0110000000%1").arg(r)));
        model->setItem(r, 1, new QStandardItem(QString::number(r)));
        model->setItem(r, 2, new QStandardItem(QStringLiteral("00%1.50").arg(r)));
    }
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    return view;
}
} // namespace

TEST_F(Exports, WorkbookHoldsNamedSheetsTitlesAndTextCells)
{
    QWidget window;
    QStatusBar status(&window);
    QString opened;
    // This opener records the file name and reports success, which is what the Opened outcome
    // reflects.
    Spreadsheet::setOpener([&](const QString& f) { opened = f; return true; });
    QTableView* grid = gridWith(&window, QStringLiteral("DBGrid1"), 2);
    QTableView* hidden = gridWith(&window, QStringLiteral("lvFp"), 1);
    // Hiding the middle column leaves two grid columns for the second sheet.
    hidden->setColumnHidden(1, true);

    // Each grid becomes one sheet, named after the grid's object name.
    const Spreadsheet::Result r = CopyDbDataToExcel(&window, {grid, hidden}, &status);
    ASSERT_EQ(r.outcome, Spreadsheet::Outcome::Opened);
    EXPECT_EQ(opened, r.fileName);
    EXPECT_TRUE(status.currentMessage().contains(r.fileName));

    const QString workbook = XlsxRead::part(r.fileName, QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"DBGrid1\"")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("name=\"lvFp\"")));
    const QString strings = XlsxRead::part(r.fileName, QStringLiteral("xl/sharedStrings.xml"));
    // Titles in row 1 and the display texts, leading zeros kept because every cell is text.
    for (const char* t : {"发票代码", "开具份数", "开具金额", "01100000000", "001.50", "000.50"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(t))) << t;
    const QString sheet1 = XlsxRead::part(r.fileName, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The title row plus two data rows end at C3. A cell at A4 would mean an extra row.
    EXPECT_TRUE(sheet1.contains(QStringLiteral("r=\"A1\"")));
    EXPECT_TRUE(sheet1.contains(QStringLiteral("r=\"C3\"")));
    EXPECT_FALSE(sheet1.contains(QStringLiteral("r=\"A4\"")));
    // numFmtId 49 is the spreadsheet standard's built-in text format, which keeps the leading
    // zeros checked above.
    EXPECT_TRUE(XlsxRead::part(r.fileName, QStringLiteral("xl/styles.xml")).contains(QStringLiteral("numFmtId=\"49\"")));
    // A hidden column is not a grid column.
    const QString sheet2 = XlsxRead::part(r.fileName, QStringLiteral("xl/worksheets/sheet2.xml"));
    // With column 1 hidden, the single data row ends at B2 and no C column is written.
    EXPECT_TRUE(sheet2.contains(QStringLiteral("r=\"B2\"")));
    EXPECT_FALSE(sheet2.contains(QStringLiteral("r=\"C1\"")));
    EXPECT_TRUE(dialogs->shown.isEmpty());
}

TEST_F(Exports, OutcomeCases)
{
    // Each case gives the opener's answer, whether the grid is empty and whether the data root can
    // be written. It also gives the expected outcome, whether a file remains and how many message
    // boxes appear.
    struct Case { const char* name; bool openerSays; bool emptyList; bool unwritable;
                  Spreadsheet::Outcome outcome; bool fileKept; int boxes; };
    const Case cases[] = {
        {"no program opens it: kept and the status bar says where", false, false, false, Spreadsheet::Outcome::Kept, true, 0},
        {"an empty list exports nothing", true, true, false, Spreadsheet::Outcome::Nothing, false, 0},
        {"a file that cannot be written is an error, not success", true, false, true, Spreadsheet::Outcome::Failed, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->clear();
        QWidget window;
        QStatusBar status(&window);
        bool asked = false;
        Spreadsheet::setOpener([&](const QString&) { asked = true; return c.openerSays; });
        if (c.unwritable)
            DataRoot::setCurrent(QStringLiteral("/proc/invdesk-no-such-root"));
        QTableView* list = gridWith(&window, QStringLiteral("lvFp"), c.emptyList ? 0 : 2);
        const Spreadsheet::Result r = CopyDataToExcel(&window, list, &status);
        // The root is restored right after the export, so later cases and TearDown use the
        // temporary folder again.
        DataRoot::setCurrent(dir.path());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(!r.fileName.isEmpty() && QFileInfo::exists(r.fileName), c.fileKept);
        EXPECT_EQ(dialogs->shown.size(), c.boxes);
        if (c.outcome == Spreadsheet::Outcome::Kept) {
            EXPECT_TRUE(asked);
            EXPECT_TRUE(status.currentMessage().contains(r.fileName));
            EXPECT_TRUE(XlsxRead::texts(r.fileName).contains(QStringLiteral("0110000000")));
        }
        // An empty list or a failed write must return before the opener is asked.
        if (c.outcome == Spreadsheet::Outcome::Nothing || c.outcome == Spreadsheet::Outcome::Failed) {
            EXPECT_FALSE(asked);
        }
    }
}
