/*
 * Tests the InvoiceList helpers, first the number and machine-number formats and the criteria
 * checks without data, then query, Cursor and Model against invoices stored through MainFixture's
 * addInvoice. The query tests cover the taxpayer filter, date ranges that include both end days,
 * the type index and the number range, newest-first order, cell texts and row colours. The Cursor
 * test requires the index-ordered scan to give the same rows and cells as the sorted read. The
 * Model test requires the first screen at once, the remaining rows from the event loop, and no
 * leftover rows from a query that a later start replaced.
 */
#include "tests/support/mainfixture.h"

#include "core/db/database.h"
#include "app/main/invoicelist.h"

#include <QBrush>
#include <QColor>
#include <QSignalSpy>
#include <QTest>

using namespace InvoiceList;

TEST(InvoiceListFormats, NumbersAmountsAndMachineNumbers)
{
    // formatNumber pads to eight digits, while 123456789 already has nine and is kept whole rather
    // than cut.
    EXPECT_EQ(formatNumber(123), QStringLiteral("00000123"));
    EXPECT_EQ(formatNumber(0), QStringLiteral("00000000"));
    EXPECT_EQ(formatNumber(123456789), QStringLiteral("123456789"));
    EXPECT_EQ(normaliseNumberText(QStringLiteral("42")), QStringLiteral("00000042"));
    EXPECT_EQ(normaliseNumberText(QString()), QString());
    // machineNoCell yields twelve digits, so "12345678" gains four leading zeros and the
    // sixteen-character value loses its leading "0000".
    EXPECT_EQ(machineNoCell(QStringLiteral("12345678")), QStringLiteral("000012345678"));
    EXPECT_EQ(machineNoCell(QStringLiteral("0000112233445566")), QStringLiteral("112233445566"));
    // 2024 is a leap year, so the month end is the 29th.
    EXPECT_EQ(monthEnd(QDate(2024, 2, 10)), QDate(2024, 2, 29));
    EXPECT_EQ(flagPattern(0), QStringLiteral("%"));
    EXPECT_EQ(flagPattern(2), QStringLiteral("2%"));
    EXPECT_EQ(flagPattern(3), QStringLiteral("3%"));
}

TEST(InvoiceListFormats, CriteriaChecks)
{
    Criteria c;
    c.from = QDate(2024, 5, 2);
    c.to = QDate(2024, 5, 1);
    // validate returns the message to show, or an empty string when the criteria pass; a start
    // after the end is rejected, while equal days are allowed.
    EXPECT_EQ(validate(c), QStringLiteral("起始日期不能大于终止日期!"));
    c.to = c.from;
    EXPECT_TRUE(validate(c).isEmpty());

    c.mode = Mode::ByNumber; // dates no longer matter
    c.to = QDate(2000, 1, 1);
    // In number mode the first number is checked before the last, and each missing bound has its
    // own message.
    EXPECT_EQ(validate(c), QStringLiteral("请填写起始号码!"));
    c.firstNo = QStringLiteral("00000001");
    EXPECT_EQ(validate(c), QStringLiteral("请填写终止号码!"));
    c.lastNo = QStringLiteral("00000009");
    EXPECT_TRUE(validate(c).isEmpty());
}

TEST_F(MainFixture, ListQueryFormatsFiltersAndColours)
{
    const QString me = QStringLiteral("110101000000001");
    // Household 7 belongs to this taxpayer, so the refund below that points to it shows its name.
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(7,'东区分店',:n)"), {{QStringLiteral("n"), me}});
    const QDate day(2024, 5, 10);
    addInvoice(me, 123, day, QStringLiteral("1"), QStringLiteral("100.0000"), QDateTime(day, QTime(9, 0)));
    // The two trailing arguments are the household and the original number, which appear below as
    // ColHousehold and ColOriginal.
    addInvoice(me, 124, day, QStringLiteral("2"), QStringLiteral("12.5000"), QDateTime(day, QTime(10, 0)), 7, 123);
    addInvoice(me, 125, day.addDays(1), QStringLiteral("3"), QStringLiteral("0"), QDateTime(day.addDays(1), QTime(8, 0)), 9);
    // A month later, outside the date range, so this invoice is dropped.
    addInvoice(me, 126, day.addMonths(1), QStringLiteral("1"), QStringLiteral("1"), QDateTime(day.addMonths(1), QTime(8, 0)));
    // Another taxpayer, excluded although its date matches, which leaves 123 to 125 in the result.
    addInvoice(QStringLiteral("OTHER"), 127, day, QStringLiteral("1"), QStringLiteral("1"), QDateTime(day, QTime(11, 0)));

    Criteria c;
    c.from = QDate(2024, 5, 1);
    c.to = QDate(2024, 5, 31);
    const QVector<Row> rows = query(c, me);
    ASSERT_EQ(rows.size(), 3);
    // Newest first.
    EXPECT_EQ(cellText(rows[0], 0, ColNumber), QStringLiteral("00000125"));
    EXPECT_EQ(cellText(rows[1], 1, ColNumber), QStringLiteral("00000124"));
    EXPECT_EQ(cellText(rows[2], 2, ColNumber), QStringLiteral("00000123"));

    const Row& refund = rows[1];
    // ColSeq is the running number, the row index plus one, so index 1 reads "2".
    EXPECT_EQ(cellText(refund, 1, ColSeq), QStringLiteral("2"));
    // A refund's amount is negated and cut to two decimals: "12.5000" becomes "-12.50".
    EXPECT_EQ(cellText(refund, 1, ColAmount), QStringLiteral("-12.50"));
    EXPECT_EQ(cellText(refund, 1, ColFlag), QStringLiteral("退票"));
    EXPECT_EQ(cellText(refund, 1, ColOriginal), QStringLiteral("00000123"));
    EXPECT_EQ(cellText(refund, 1, ColHousehold), QStringLiteral("东区分店"));
    EXPECT_EQ(cellText(refund, 1, ColTime), QStringLiteral("2024-05-10 10:00:00"));
    EXPECT_EQ(cellText(refund, 1, ColMachine), QStringLiteral("112233445566"));
    EXPECT_EQ(cellText(refund, 1, ColSkm), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(cellText(rows[2], 2, ColAmount), QStringLiteral("100.00"));
    EXPECT_EQ(cellText(rows[2], 2, ColOriginal), QString());
    // An invoice stored without a household number reads "本户".
    EXPECT_EQ(cellText(rows[2], 2, ColHousehold), QStringLiteral("本户"));
    EXPECT_EQ(cellText(rows[0], 0, ColFlag), QStringLiteral("废票"));
    EXPECT_EQ(cellText(rows[0], 0, ColHousehold), QString()); // household 9 has no row

    // Type filter and number mode.
    c.typeIndex = 2;
    // Type index 2 keeps only the kind "2" refund.
    ASSERT_EQ(query(c, me).size(), 1);
    Criteria n;
    n.mode = Mode::ByNumber;
    n.firstNo = QStringLiteral("00000124");
    n.lastNo = QStringLiteral("00000126");
    // Number mode ignores the dates, so 126 from the next month is counted.
    EXPECT_EQ(query(n, me).size(), 3);
    n.typeIndex = 1;
    // Type index 1 keeps kind "1", and only 126 is left in 124 to 126.
    ASSERT_EQ(query(n, me).size(), 1);
    EXPECT_EQ(query(n, me)[0].number, 126);

    // Colours: odd running numbers yellow, text colour by kind.
    Model model;
    model.setRows(rows);
    auto bg = [&](int r) { return model.data(model.index(r, 0), Qt::BackgroundRole).value<QBrush>().color(); };
    auto fg = [&](int r) { return model.data(model.index(r, 3), Qt::ForegroundRole).value<QBrush>().color(); };
    EXPECT_EQ(bg(0), QColor(255, 255, 128));
    EXPECT_EQ(bg(1), QColor(Qt::white));
    EXPECT_EQ(bg(2), QColor(255, 255, 128));
    // The text colour depends on the kind: the void invoice is magenta, the refund red and the
    // normal invoice blue.
    EXPECT_EQ(fg(0), QColor(255, 0, 255));
    EXPECT_EQ(fg(1), QColor(255, 0, 0));
    EXPECT_EQ(fg(2), QColor(0, 0, 255));
    EXPECT_EQ(model.headerData(ColAmount, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("开票金额"));
}

TEST_F(MainFixture, ListQueryIncludesBothEndDays)
{
    const QString me = QStringLiteral("T1");
    // Midnight on the first day and 23:59 on the last day both count, but 1 February does not.
    addInvoice(me, 1, QDate(2024, 1, 1), QStringLiteral("1"), QStringLiteral("1"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    addInvoice(me, 2, QDate(2024, 1, 31), QStringLiteral("1"), QStringLiteral("1"), QDateTime(QDate(2024, 1, 31), QTime(23, 59)));
    addInvoice(me, 3, QDate(2024, 2, 1), QStringLiteral("1"), QStringLiteral("1"), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    Criteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 1, 31);
    EXPECT_EQ(query(c, me).size(), 2);
    // A one-day range still matches an invoice dated that day.
    c.from = c.to = QDate(2024, 1, 31);
    EXPECT_EQ(query(c, me).size(), 1);
}

namespace {
// Joins number, time, amount and household for each row, so that comparing two lists checks the
// cells as well as the order.
QStringList numbersOf(const QVector<Row>& rows)
{
    QStringList out;
    for (int i = 0; i < rows.size(); ++i)
        out << cellText(rows[i], i, ColNumber) + QLatin1Char('/') + cellText(rows[i], i, ColTime) + QLatin1Char('/') +
                   cellText(rows[i], i, ColAmount) + QLatin1Char('/') + cellText(rows[i], i, ColHousehold);
    return out;
}

// Calls fetch with 7 until it reports false, so the rows arrive over many calls instead of one.
QVector<Row> readAll(Cursor& cursor)
{
    QVector<Row> rows;
    while (cursor.fetch(rows, 7)) {
    }
    return rows;
}
} // namespace

// A large result is read in jqsj order from the index instead of being sorted:
// the rows, their order and their cells are the same either way, also where
// the machine time disagrees with the invoice date, is missing, or belongs to
// another taxpayer or an out-of-range day.
TEST_F(MainFixture, ListReadInIndexOrderEqualsTheSortedList)
{
    const QString me = QStringLiteral("110101000000001");
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(2,'二店',:n)"), {{QStringLiteral("n"), me}});
    const QDate first(2024, 3, 1);
    for (int i = 0; i < 60; ++i) {
        // Dates cycle through March, and the kind, amount and household are all derived from i.
        const QDate day = first.addDays(i % 31);
        // Machine times run against the invoice dates.
        const QDateTime jqsj(first.addDays(40 - i % 37), QTime(8, 0).addSecs(i * 61));
        addInvoice(me, 100 + i, day, QString::number(1 + i % 3), QStringLiteral("%1.25").arg(i), jqsj, i % 3, QVariant(),
                   QStringLiteral("北京市国家税务局通用机打发票"));
    }
    // Dated inside the range but with no machine time, so it must sort last.
    addInvoice(me, 900, first.addDays(3), QStringLiteral("1"), QStringLiteral("1"), QDateTime()); // no machine time
    // Dated the day before the range with a machine time far after it; the date decides, so only
    // number mode picks it up.
    addInvoice(me, 901, first.addDays(-1), QStringLiteral("1"), QStringLiteral("1"), QDateTime(first.addDays(90), QTime(9, 0)));
    addInvoice(QStringLiteral("OTHER"), 902, first, QStringLiteral("1"), QStringLiteral("1"), QDateTime(first, QTime(9, 0)));

    struct Check { const char* name; Criteria c; int expected; };
    Criteria month;
    month.from = first;
    month.to = QDate(2024, 3, 31);
    Criteria normal = month;
    normal.typeIndex = 1;
    Criteria numbers;
    numbers.mode = Mode::ByNumber;
    numbers.firstNo = QStringLiteral("110");
    numbers.lastNo = QStringLiteral("901");
    // month is the 60 invoices plus 900; normal is kind 1, i%3==0, twenty invoices plus 900;
    // numbers is 110 to 159 plus 900 and 901, with dates not checked.
    const Check checks[] = {{"month", month, 61}, {"normal", normal, 21}, {"numbers", numbers, 52}};
    for (const Check& k : checks) {
        Cursor sorted(k.c, me);
        // The extra argument 1 is what makes orderedScan report true for these criteria, while the
        // two-argument cursor sorts.
        Cursor ordered(k.c, me, 1);
        EXPECT_FALSE(sorted.orderedScan()) << k.name;
        EXPECT_TRUE(ordered.orderedScan()) << k.name;
        const QVector<Row> a = readAll(sorted);
        const QVector<Row> b = readAll(ordered);
        ASSERT_EQ(a.size(), k.expected) << k.name;
        EXPECT_EQ(numbersOf(a), numbersOf(b)) << k.name;
        // Times must fall strictly from row to row; rows without a time are skipped here and
        // checked to come last.
        for (int i = 1; i < a.size(); ++i) {
            if (!a[i].time.isEmpty()) {
                EXPECT_GT(a[i - 1].time, a[i].time) << k.name << " row " << i;
            }
        }
        EXPECT_TRUE(a.last().time.isEmpty()) << k.name << ": a missing machine time comes last";
    }
    // Refunds are few: sorted whatever their range holds.
    Criteria refunds = month;
    refunds.typeIndex = 2;
    // Even with the same argument 1, the refund range is read sorted, and it holds the twenty kind
    // "2" invoices.
    Cursor few(refunds, me, 1);
    EXPECT_FALSE(few.orderedScan());
    EXPECT_EQ(readAll(few).size(), 20);
}

// The model shows the first screen at once and appends the rest from the event
// loop; a new query replaces a running one; formats and colours follow the row.
TEST_F(MainFixture, ListModelStreamsTheRestAfterTheFirstScreen)
{
    const QString me = QStringLiteral("110101000000001");
    const QDate day(2024, 5, 1);
    // Three screens plus 17 more, so the rest takes at least one slice after the first screen.
    const int total = Model::kFirstScreen * 3 + 17;
    Db::transaction([&] {
        for (int i = 0; i < total; ++i)
            addInvoice(me, i + 1, day, i % 10 == 9 ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("3.5"),
                       QDateTime(day, QTime(0, 0)).addSecs(i));
    });
    Criteria c;
    c.from = c.to = day;

    Model model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy loaded(&model, &Model::loaded);
    model.start(c, me);
    EXPECT_EQ(model.rowCount(), Model::kFirstScreen);
    EXPECT_TRUE(model.loading());
    // Newest first, so row 0 holds number total and row r holds number total minus r.
    EXPECT_EQ(model.data(model.index(0, ColNumber), Qt::DisplayRole).toString(), formatNumber(total));
    // Waits up to ten seconds for the event loop to deliver the remaining rows.
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(model.loading());
    ASSERT_EQ(model.rowCount(), total);
    EXPECT_GE(inserted.count(), 1);
    // Row 151 (running number 151, odd): yellow; the 10th invoice is a refund.
    const QModelIndex late = model.index(150, ColAmount);
    EXPECT_EQ(model.data(model.index(150, ColSeq), Qt::DisplayRole).toString(), QStringLiteral("151"));
    EXPECT_EQ(model.data(late, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 128));
    // Row total-10 is invoice 10, the first refund, shown negative and in red.
    EXPECT_EQ(model.data(model.index(total - 10, ColAmount), Qt::DisplayRole).toString(), QStringLiteral("-3.50"));
    EXPECT_EQ(model.data(model.index(total - 10, ColFlag), Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(model.data(model.index(total - 1, ColNumber), Qt::DisplayRole).toString(), formatNumber(1));

    // A new query while one streams: only the new rows, then fetchAll completes it at once.
    model.start(c, me);
    Criteria none = c;
    none.from = none.to = day.addDays(1);
    model.start(none, me);
    // A day with no invoices gives zero rows and finishes loading at once.
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.loading());
    model.start(c, me);
    // fetchAll reads the rest synchronously and stops loading.
    model.fetchAll();
    EXPECT_EQ(model.rowCount(), total);
    EXPECT_FALSE(model.loading());
    QTest::qWait(50); // no stray slices from the replaced queries
    EXPECT_EQ(model.rowCount(), total);
}
