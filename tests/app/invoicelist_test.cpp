#include "tests/support/mainfixture.h"

#include "core/db/database.h"
#include "app/main/invoicelist.h"

#include <QBrush>
#include <QColor>

using namespace InvoiceList;

TEST(InvoiceListFormats, NumbersAmountsAndMachineNumbers)
{
    EXPECT_EQ(formatNumber(123), QStringLiteral("00000123"));
    EXPECT_EQ(formatNumber(0), QStringLiteral("00000000"));
    EXPECT_EQ(formatNumber(123456789), QStringLiteral("123456789"));
    EXPECT_EQ(normaliseNumberText(QStringLiteral("42")), QStringLiteral("00000042"));
    EXPECT_EQ(normaliseNumberText(QString()), QString());
    EXPECT_EQ(machineNoCell(QStringLiteral("12345678")), QStringLiteral("000012345678"));
    EXPECT_EQ(machineNoCell(QStringLiteral("0000112233445566")), QStringLiteral("112233445566"));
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
    EXPECT_EQ(validate(c), QStringLiteral("起始日期不能大于终止日期!"));
    c.to = c.from;
    EXPECT_TRUE(validate(c).isEmpty());

    c.mode = Mode::ByNumber; // dates no longer matter
    c.to = QDate(2000, 1, 1);
    EXPECT_EQ(validate(c), QStringLiteral("请填写起始号码!"));
    c.firstNo = QStringLiteral("00000001");
    EXPECT_EQ(validate(c), QStringLiteral("请填写终止号码!"));
    c.lastNo = QStringLiteral("00000009");
    EXPECT_TRUE(validate(c).isEmpty());
}

TEST_F(MainFixture, ListQueryFormatsFiltersAndColours)
{
    const QString me = QStringLiteral("110101000000001");
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(7,'东区分店',:n)"), {{QStringLiteral("n"), me}});
    const QDate day(2024, 5, 10);
    addInvoice(me, 123, day, QStringLiteral("1"), QStringLiteral("100.0000"), QDateTime(day, QTime(9, 0)));
    addInvoice(me, 124, day, QStringLiteral("2"), QStringLiteral("12.5000"), QDateTime(day, QTime(10, 0)), 7, 123);
    addInvoice(me, 125, day.addDays(1), QStringLiteral("3"), QStringLiteral("0"), QDateTime(day.addDays(1), QTime(8, 0)), 9);
    addInvoice(me, 126, day.addMonths(1), QStringLiteral("1"), QStringLiteral("1"), QDateTime(day.addMonths(1), QTime(8, 0)));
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
    EXPECT_EQ(cellText(refund, 1, ColSeq), QStringLiteral("2"));
    EXPECT_EQ(cellText(refund, 1, ColAmount), QStringLiteral("-12.50"));
    EXPECT_EQ(cellText(refund, 1, ColFlag), QStringLiteral("退票"));
    EXPECT_EQ(cellText(refund, 1, ColOriginal), QStringLiteral("00000123"));
    EXPECT_EQ(cellText(refund, 1, ColHousehold), QStringLiteral("东区分店"));
    EXPECT_EQ(cellText(refund, 1, ColTime), QStringLiteral("2024-05-10 10:00:00"));
    EXPECT_EQ(cellText(refund, 1, ColMachine), QStringLiteral("112233445566"));
    EXPECT_EQ(cellText(refund, 1, ColSkm), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(cellText(rows[2], 2, ColAmount), QStringLiteral("100.00"));
    EXPECT_EQ(cellText(rows[2], 2, ColOriginal), QString());
    EXPECT_EQ(cellText(rows[2], 2, ColHousehold), QStringLiteral("本户"));
    EXPECT_EQ(cellText(rows[0], 0, ColFlag), QStringLiteral("废票"));
    EXPECT_EQ(cellText(rows[0], 0, ColHousehold), QString()); // household 9 has no row

    // Type filter and number mode.
    c.typeIndex = 2;
    ASSERT_EQ(query(c, me).size(), 1);
    Criteria n;
    n.mode = Mode::ByNumber;
    n.firstNo = QStringLiteral("00000124");
    n.lastNo = QStringLiteral("00000126");
    EXPECT_EQ(query(n, me).size(), 3);
    n.typeIndex = 1;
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
    EXPECT_EQ(fg(0), QColor(255, 0, 255));
    EXPECT_EQ(fg(1), QColor(255, 0, 0));
    EXPECT_EQ(fg(2), QColor(0, 0, 255));
    EXPECT_EQ(model.headerData(ColAmount, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("开票金额"));
}

TEST_F(MainFixture, ListQueryIncludesBothEndDays)
{
    const QString me = QStringLiteral("T1");
    addInvoice(me, 1, QDate(2024, 1, 1), QStringLiteral("1"), QStringLiteral("1"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    addInvoice(me, 2, QDate(2024, 1, 31), QStringLiteral("1"), QStringLiteral("1"), QDateTime(QDate(2024, 1, 31), QTime(23, 59)));
    addInvoice(me, 3, QDate(2024, 2, 1), QStringLiteral("1"), QStringLiteral("1"), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    Criteria c;
    c.from = QDate(2024, 1, 1);
    c.to = QDate(2024, 1, 31);
    EXPECT_EQ(query(c, me).size(), 2);
    c.from = c.to = QDate(2024, 1, 31);
    EXPECT_EQ(query(c, me).size(), 1);
}
