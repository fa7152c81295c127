// The statements of the queries on both database engines: the detail query with its joined
// household and aggregate totals, the summary row written and found again, the sales list
// with its joins and total.
#include "core/datamodule.h"
#include "core/db/database.h"
#include "reports/invoicedetail.h"
#include "reports/qjjycx.h"
#include "reports/saleslist.h"
#include "reports/tradesummary.h"
#include "tests/support/testroot.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
// Taxpayer id used for every inserted row and every query; each test also sets dm.TaxpayerId to
// it, so the program's session and the stored rows belong to the same taxpayer.
const QString kId = QStringLiteral("110101999999999");
// Invoice code shared by every invoice the helper writes; the usage summary's first column is
// expected to show it.
const QString kCode = QStringLiteral("01100000000000012345");

// Writes one complete invoice dated 2026-03-10: the header in fp_zb with machine time 09:00, a
// matching fp_ty row with the issuer and a 16:00 datetime, and one item line in fp_itemsnew. fhbh
// is a QVariant so callers can pass a household number such as 0, 3 or 9.
void invoice(qint64 fphm, const QString& fpbz, const QString& kpje, const QVariant& fhbh)
{
    Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,fkhm,kpje,fpbz,nsrmc,fhbh,jqsj,fpmc) "
                            "values(:n,:d,:h,:k,'甲公司',:j,:b,null,:f,:t,'x')"),
             {{QStringLiteral("n"), kId}, {QStringLiteral("d"), kCode}, {QStringLiteral("h"), fphm},
              {QStringLiteral("k"), QDate(2026, 3, 10)}, {QStringLiteral("j"), kpje}, {QStringLiteral("b"), fpbz},
              {QStringLiteral("f"), fhbh}, {QStringLiteral("t"), QDateTime(QDate(2026, 3, 10), QTime(9, 0))}});
    // The fp_ty row repeats the code, number and payer of the header so that the query's join
    // finds it.
    Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr) values(:n,:h,:d,:k,'甲公司','张三')"),
             {{QStringLiteral("n"), kId}, {QStringLiteral("h"), fphm}, {QStringLiteral("d"), kCode},
              {QStringLiteral("k"), QDateTime(QDate(2026, 3, 10), QTime(16, 0))}});
    // Every item gets id 1 and is told apart by its invoice number. Quantity is '1' and sm is 1,
    // the key given to 商业零售 in fp_qyyphd. Price and amount both equal the invoice amount.
    Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) values(1,:n,:d,:h,'1',1,:j,:j,'苹果')"),
             {{QStringLiteral("n"), kId}, {QStringLiteral("h"), fphm}, {QStringLiteral("d"), kCode},
              {QStringLiteral("j"), kpje}});
}

// Value-parameterised by engine, so each test below runs once for every engine that engines()
// returns.
class ReportEngines : public ::testing::TestWithParam<DbEngine> {};
} // namespace

TEST_P(ReportEngines, QueriesAndSummaryRow)
{
    // A fresh root per run, so rows from one engine's run never reach another's.
    TestRoot root(GetParam());
    TDataModule1& dm = root.startProgramState();
    dm.TaxpayerId = kId;
    // Household 3 is defined for this taxpayer. Invoice 2 uses it, invoice 3 uses 9, which has no
    // row here, and invoice 1 uses 0.
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(3,'三号分户',:n)"), {{QStringLiteral("n"), kId}});
    Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc) values(1,'食品')"));
    // Links the item name 苹果 to category 1 (食品) and gives it the initials pg, which the sales list
    // and the initials lookup read.
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,blh) values(1,'苹果','pg',1)"));
    Db::exec(QStringLiteral("insert into fp_qyyphd(szsmsyh,jyxmzwmc) values(1,'商业零售')"));
    // Flags 1, 2 and 3 make one normal invoice, one refund and one void invoice. Turnover is
    // 100.10 - 40.05 = 60.05, and the void 7.00 counts toward neither amount.
    invoice(1, QStringLiteral("1"), QStringLiteral("100.10"), 0);
    invoice(2, QStringLiteral("2"), QStringLiteral("40.05"), 3);
    invoice(3, QStringLiteral("3"), QStringLiteral("7.00"), 9);

    InvoiceDetail::Criteria c;
    c.from = QDate(2026, 3, 1);
    c.to = QDate(2026, 3, 31);
    InvoiceDetail::Model detail;
    // run fills the model and returns totals over the whole result. count is 3 because the void
    // invoice is included.
    const InvoiceDetail::Totals t = InvoiceDetail::run(&detail, c, kId);
    ASSERT_EQ(detail.rowCount(), 3);
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(t.normalAmount.toString2(), QStringLiteral("100.10"));
    EXPECT_EQ(t.refundAmount.toString2(), QStringLiteral("40.05"));
    EXPECT_EQ(t.turnover().toString2(), QStringLiteral("60.05"));
    EXPECT_EQ(t.firstDate, QDate(2026, 3, 10));
    // lastNo is the highest invoice number in the result, here 3.
    EXPECT_EQ(t.lastNo, 3);
    // Household text: 0 gives 本户, 3 gives the name stored in sys_fh, and 9 gives an empty string
    // because it has no sys_fh row.
    EXPECT_EQ(detail.fhbhstr(0), QStringLiteral("本户"));
    EXPECT_EQ(detail.fhbhstr(1), QStringLiteral("三号分户"));
    EXPECT_EQ(detail.fhbhstr(2), QString());
    // The refund is stored as 40.05 but is shown with a minus sign.
    EXPECT_EQ(detail.index(1, InvoiceDetail::ColKpje).data().toString(), QStringLiteral("-40.05"));

    // Number mode with no buyer keeps invoices without one.
    c.mode = InvoiceDetail::Mode::ByNumber;
    // Numbers 1 to 2 with no buyer set. Both invoices have no buyer name and are still counted.
    c.firstNo = QStringLiteral("1");
    c.lastNo = QStringLiteral("2");
    EXPECT_EQ(InvoiceDetail::run(&detail, c, kId).count, 2);

    // replace is called twice with the same summary, yet exactly one row is found afterwards, so
    // replace does not add a duplicate.
    Qjjycx::replace(InvoiceDetail::summaryOf(t, kId));
    Qjjycx::replace(InvoiceDetail::summaryOf(t, kId));
    TradeSummary::Model usage(TradeSummary::Kind::Usage);
    // The row is found by the range built from the result's first and last issue dates, both
    // 2026-03-10 here.
    usage.open(kId, Qjjycx::dateRange(t.firstDate, t.lastDate));
    ASSERT_EQ(usage.rowCount(), 1);
    EXPECT_EQ(usage.index(0, 0).data().toString(), kCode);
    // Column 6 of the usage row holds the turnover, 60.05.
    EXPECT_EQ(usage.index(0, 6).data().toString(), QStringLiteral("60.05"));
    TradeSummary::Model interval(TradeSummary::Kind::Interval);
    interval.open(kId, Qjjycx::dateRange(t.firstDate, t.lastDate));
    ASSERT_EQ(interval.rowCount(), 1);
    // The interval model shows the issue date as yyyy-MM-dd.
    EXPECT_EQ(interval.index(0, 0).data().toString(), QStringLiteral("2026-03-10"));

    SalesList::Criteria s;
    s.byDate = true;
    s.from = s.to = QDate(2026, 3, 10);
    SalesList::Model sales;
    // The sales list includes the void invoice's amount, unlike the detail totals' turnover.
    const SalesList::Totals st = SalesList::run(&sales, s, kId);
    ASSERT_EQ(sales.rowCount(), 3);
    EXPECT_EQ(st.count, 3);
    EXPECT_EQ(st.amount.toString2(), QStringLiteral("67.05")); // 100.10 - 40.05 + 7.00
    EXPECT_EQ(sales.text(0, SalesList::ColBl), QStringLiteral("食品"));
    EXPECT_EQ(sales.text(1, SalesList::ColJe), QStringLiteral("-40.05"));
    // The refund line's quantity carries the sign of its amount; the stored tax item is named.
    EXPECT_EQ(sales.text(0, SalesList::ColSl), QStringLiteral("1"));
    EXPECT_EQ(sales.text(1, SalesList::ColSl), QStringLiteral("-1"));
    EXPECT_EQ(sales.text(1, SalesList::ColSm), QStringLiteral("商业零售"));
    // The single letter p finds the item whose initials are pg.
    EXPECT_EQ(SalesList::goodsByInitials(QStringLiteral("p")), QStringList{QStringLiteral("苹果")});
}

// The usage summary's dates are the first and last issue date of the query's result, which is
// how its row is found again; a month whose invoices were all issued on one day prints that day.
TEST_P(ReportEngines, UsageSummaryDatesAreThoseOfTheResult)
{
    // Each case lists the issue dates of 5.00 normal invoices and the title line the usage report
    // is expected to print.
    struct Case { const char* name; QList<QDate> days; const char* printed; };
    const Case cases[] = {
        {"three days", {QDate(2026, 12, 1), QDate(2026, 12, 13), QDate(2026, 12, 31)}, "开票日期：2026-12-01 至 2026-12-31"},
        {"one day", {QDate(2026, 12, 13), QDate(2026, 12, 13)}, "开票日期：2026-12-13 至 2026-12-13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRoot root(GetParam());
        TDataModule1& dm = root.startProgramState();
        dm.TaxpayerId = kId;
        // Only fp_zb rows are written here, numbered 1 upward, with machine time at the start of
        // each day.
        for (int i = 0; i < c.days.size(); ++i)
            Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,kpje,fpbz,jqsj) values(:n,:d,:h,:k,'5.00','1',:t)"),
                     {{QStringLiteral("n"), kId}, {QStringLiteral("d"), kCode}, {QStringLiteral("h"), i + 1},
                      {QStringLiteral("k"), c.days[i]}, {QStringLiteral("t"), c.days[i].startOfDay()}});
        InvoiceDetail::Criteria q;
        q.from = QDate(2026, 12, 1);
        q.to = QDate(2026, 12, 31);
        InvoiceDetail::Model detail;
        // The query spans the whole of December, but the summary uses the result's dates. In the
        // one-day case both dates are 2026-12-13, not 12-01 and 12-31.
        const InvoiceDetail::Totals t = InvoiceDetail::run(&detail, q, kId);
        Qjjycx::replace(InvoiceDetail::summaryOf(t, kId));
        const QString range = Qjjycx::dateRange(t.firstDate, t.lastDate);
        TradeSummary::Model usage(TradeSummary::Kind::Usage);
        usage.open(kId, range);
        ASSERT_EQ(usage.rowCount(), 1);
        // title.value(1).value(0) is the first item of the second title line. QList::value returns
        // a default value when an index is out of range, so a missing line fails the comparison
        // instead of crashing.
        const Report::BandedReport r = TradeSummary::usageReport(&usage, range, QString(), kId, QString(), QString());
        EXPECT_EQ(r.title.value(1).value(0).text, QString::fromUtf8(c.printed));
    }
}

// Many invoices: the first screen comes without sorting the result (SQLite reads it in the order
// of an index), in the statement's order, with the filters applied; the totals are the whole
// result's, read after it.
TEST_P(ReportEngines, LargeResultsComeInOrderWithoutASort)
{
    TestRoot root(GetParam());
    TDataModule1& dm = root.startProgramState();
    dm.TaxpayerId = kId;
    // Enough rows that the model fetches the result in more than one screen.
    const int n = 3000;
    // All inserts run in one transaction, which keeps 9000 statements quick.
    Db::transaction([&] {
        for (int i = 1; i <= n; ++i) {
            // Two codes, numbers interleaved between them, dates over the year.
            const QString code = i % 2 ? kCode : QStringLiteral("01100000000000099999");
            // Dates are i % 365 days after January 1: i=1 gives 2026-01-02 and i=365 gives
            // 2026-01-01.
            const QDate day = QDate(2026, 1, 1).addDays(i % 365);
            // Every tenth invoice is a refund, so 300 of the 3000 are refunds.
            const QString flag = i % 10 == 0 ? QStringLiteral("2") : QStringLiteral("1");
            // Invoices whose i is divisible by 3 get 乙公司 and the rest get 甲公司, so a payer filter
            // keeps about a third.
            const QString payer = i % 3 ? QStringLiteral("甲公司") : QStringLiteral("乙公司");
            Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,fkhm,kpje,fpbz,jqsj,fpmc) "
                                    "values(:n,:d,:h,:k,:f,'10.00',:b,:t,'x')"),
                     {{QStringLiteral("n"), kId}, {QStringLiteral("d"), code}, {QStringLiteral("h"), n + 1 - i},
                      {QStringLiteral("k"), day}, {QStringLiteral("f"), payer}, {QStringLiteral("b"), flag},
                      {QStringLiteral("t"), day.startOfDay()}});
            Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr) values(:n,:h,:d,:k,:f,'张三')"),
                     {{QStringLiteral("n"), kId}, {QStringLiteral("h"), n + 1 - i}, {QStringLiteral("d"), code},
                      {QStringLiteral("k"), day.startOfDay()}, {QStringLiteral("f"), payer}});
            Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) "
                                    "values(1,:n,:d,:h,'1',1,'10.00','10.00','苹果')"),
                     {{QStringLiteral("n"), kId}, {QStringLiteral("h"), n + 1 - i}, {QStringLiteral("d"), code}});
        }
    });
    const bool sqlite = GetParam() == DbEngine::SQLite;
    // Whether SQLite sorts the rows of the statement a model ran.
    auto sorts = [](const QSqlQuery& ran) {
        QSqlQuery q(Db::connection());
        EXPECT_TRUE(q.prepare(QStringLiteral("explain query plan ") + ran.lastQuery()));
        const QVariantList values = ran.boundValues();
        // Values are rebound by position in the order boundValues returns them.
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QString plan;
        while (q.next())
            plan += q.value(3).toString() + QLatin1Char('\n');
        return plan.contains(QStringLiteral("TEMP B-TREE FOR ORDER BY"));
    };

    // dense marks the cases whose rows are expected to come from an index without a sort. The
    // payer-and-refunds case and the week case are expected to sort.
    struct Case { const char* name; QDate from, to; int typeIndex; const char* payer; bool dense; };
    const Case cases[] = {{"a year", QDate(2026, 1, 1), QDate(2026, 12, 31), 0, "", true},
                          {"a year's refunds of one payer", QDate(2026, 1, 1), QDate(2026, 12, 31), 2, "乙", false},
                          {"a week", QDate(2026, 3, 1), QDate(2026, 3, 7), 0, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InvoiceDetail::Criteria crit;
        crit.from = c.from;
        crit.to = c.to;
        crit.typeIndex = c.typeIndex;
        crit.payer = QString::fromUtf8(c.payer);
        InvoiceDetail::Model detail;
        const InvoiceDetail::Totals t = InvoiceDetail::run(&detail, crit, kId);
        // Fetches every row, so rowCount covers the whole result and not just the first screen.
        detail.fetchAll();
        // Expected: every matching invoice in (fpdm, fphm) order.
        QStringList expected;
        // Builds the expected list with an independent statement using the same filters and the
        // (fpdm, fphm) order.
        QSqlQuery e = Db::exec(QStringLiteral("select fpdm,fphm from fp_zb where nsrdjh=:n and kprq between :a and :b "
                                              "and fpbz like :f and fkhm like :p order by fpdm,fphm"),
                               {{QStringLiteral("n"), kId}, {QStringLiteral("a"), c.from}, {QStringLiteral("b"), c.to},
                                {QStringLiteral("f"), InvoiceDetail::flagPattern(c.typeIndex)},
                                {QStringLiteral("p"), QStringLiteral("%") + crit.payer + QStringLiteral("%")}});
        while (e.next())
            expected << e.value(0).toString() + QLatin1Char('/') + e.value(1).toString();
        QStringList got;
        for (int r = 0; r < detail.rowCount(); ++r)
            got << detail.raw(r, InvoiceDetail::ColFpdm).toString() + QLatin1Char('/') +
                       detail.raw(r, InvoiceDetail::ColFphm).toString();
        EXPECT_EQ(got, expected);
        // The totals count equals the number of matching invoices, although the totals are read
        // separately from the rows.
        EXPECT_EQ(t.count, expected.size());
        // Plans are only checked on SQLite. The failure message prints the statement that ran.
        if (sqlite)
            EXPECT_EQ(sorts(detail.query()), !c.dense) << detail.query().lastQuery().toStdString();
    }

    // The sales list of a year: its lines in invoice number order, without a sort.
    SalesList::Criteria s;
    s.byDate = true;
    s.from = QDate(2026, 1, 1);
    s.to = QDate(2026, 12, 31);
    SalesList::Model sales;
    // Each invoice has one item line, so the year's list holds exactly n rows.
    const SalesList::Totals st = SalesList::run(&sales, s, kId);
    sales.fetchAll();
    ASSERT_EQ(sales.rowCount(), n);
    EXPECT_EQ(st.count, n);
    // Invoice numbers never decrease down the list, even though the two codes are interleaved.
    for (int r = 1; r < sales.rowCount(); ++r)
        ASSERT_LE(sales.raw(r - 1, SalesList::ColFphm).toLongLong(), sales.raw(r, SalesList::ColFphm).toLongLong());
    if (sqlite)
        EXPECT_FALSE(sorts(sales.query()));
}

// Each instantiation is named after its engine, so failures show which engine produced them.
INSTANTIATE_TEST_SUITE_P(Engines, ReportEngines, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });
