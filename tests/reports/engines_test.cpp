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

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
const QString kId = QStringLiteral("110101999999999");
const QString kCode = QStringLiteral("01100000000000012345");

void invoice(qint64 fphm, const QString& fpbz, const QString& kpje, const QVariant& fhbh)
{
    Db::exec(QStringLiteral("insert into fp_zb(nsrdjh,fpdm,fphm,kprq,fkhm,kpje,fpbz,nsrmc,fhbh,jqsj,fpmc) "
                            "values(:n,:d,:h,:k,'甲公司',:j,:b,null,:f,:t,'x')"),
             {{QStringLiteral("n"), kId}, {QStringLiteral("d"), kCode}, {QStringLiteral("h"), fphm},
              {QStringLiteral("k"), QDate(2026, 3, 10)}, {QStringLiteral("j"), kpje}, {QStringLiteral("b"), fpbz},
              {QStringLiteral("f"), fhbh}, {QStringLiteral("t"), QDateTime(QDate(2026, 3, 10), QTime(9, 0))}});
    Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr) values(:n,:h,:d,:k,'甲公司','张三')"),
             {{QStringLiteral("n"), kId}, {QStringLiteral("h"), fphm}, {QStringLiteral("d"), kCode},
              {QStringLiteral("k"), QDateTime(QDate(2026, 3, 10), QTime(16, 0))}});
    Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) values(1,:n,:d,:h,'1',1,:j,:j,'苹果')"),
             {{QStringLiteral("n"), kId}, {QStringLiteral("h"), fphm}, {QStringLiteral("d"), kCode},
              {QStringLiteral("j"), kpje}});
}

class ReportEngines : public ::testing::TestWithParam<DbEngine> {};
} // namespace

TEST_P(ReportEngines, QueriesAndSummaryRow)
{
    TestRoot root(GetParam());
    TDataModule1& dm = root.startProgramState();
    dm.TaxpayerId = kId;
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(3,'三号分户',:n)"), {{QStringLiteral("n"), kId}});
    Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc) values(1,'食品')"));
    Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,blh) values(1,'苹果','pg',1)"));
    Db::exec(QStringLiteral("insert into fp_qyyphd(szsmsyh,jyxmzwmc) values(1,'商业零售')"));
    invoice(1, QStringLiteral("1"), QStringLiteral("100.10"), 0);
    invoice(2, QStringLiteral("2"), QStringLiteral("40.05"), 3);
    invoice(3, QStringLiteral("3"), QStringLiteral("7.00"), 9);

    InvoiceDetail::Criteria c;
    c.from = QDate(2026, 3, 1);
    c.to = QDate(2026, 3, 31);
    InvoiceDetail::Model detail;
    const InvoiceDetail::Totals t = InvoiceDetail::run(&detail, c, kId);
    ASSERT_EQ(detail.rowCount(), 3);
    EXPECT_EQ(t.count, 3);
    EXPECT_EQ(t.normalAmount.toString2(), QStringLiteral("100.10"));
    EXPECT_EQ(t.refundAmount.toString2(), QStringLiteral("40.05"));
    EXPECT_EQ(t.turnover().toString2(), QStringLiteral("60.05"));
    EXPECT_EQ(t.firstDate, QDate(2026, 3, 10));
    EXPECT_EQ(t.lastNo, 3);
    EXPECT_EQ(detail.fhbhstr(0), QStringLiteral("本户"));
    EXPECT_EQ(detail.fhbhstr(1), QStringLiteral("三号分户"));
    EXPECT_EQ(detail.fhbhstr(2), QString());
    EXPECT_EQ(detail.index(1, InvoiceDetail::ColKpje).data().toString(), QStringLiteral("-40.05"));

    // Number mode with no buyer keeps invoices without one.
    c.mode = InvoiceDetail::Mode::ByNumber;
    c.firstNo = QStringLiteral("1");
    c.lastNo = QStringLiteral("2");
    EXPECT_EQ(InvoiceDetail::run(&detail, c, kId).count, 2);

    Qjjycx::replace(InvoiceDetail::summaryOf(t, kId));
    Qjjycx::replace(InvoiceDetail::summaryOf(t, kId));
    TradeSummary::Model usage(TradeSummary::Kind::Usage);
    usage.open(kId, Qjjycx::dateRange(t.firstDate, t.lastDate));
    ASSERT_EQ(usage.rowCount(), 1);
    EXPECT_EQ(usage.index(0, 0).data().toString(), kCode);
    EXPECT_EQ(usage.index(0, 6).data().toString(), QStringLiteral("60.05"));
    TradeSummary::Model interval(TradeSummary::Kind::Interval);
    interval.open(kId, Qjjycx::dateRange(t.firstDate, t.lastDate));
    ASSERT_EQ(interval.rowCount(), 1);
    EXPECT_EQ(interval.index(0, 0).data().toString(), QStringLiteral("2026-03-10"));

    SalesList::Criteria s;
    s.byDate = true;
    s.from = s.to = QDate(2026, 3, 10);
    SalesList::Model sales;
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
    EXPECT_EQ(SalesList::goodsByInitials(QStringLiteral("p")), QStringList{QStringLiteral("苹果")});
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportEngines, ::testing::ValuesIn(engines()),
                         [](const auto& info) { return std::string(engineName(info.param)); });
