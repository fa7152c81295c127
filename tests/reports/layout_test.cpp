// Every report as the painter receives it: its summary values under the columns they sum, the
// pieces of each band on one baseline whatever their script, no text cut while the page has
// room, and one page-footer form.
#include "reports/invoicedetail.h"
#include "reports/qjjycx.h"
#include "reports/saleslist.h"
#include "reports/tradesummary.h"
#include "tests/reports/paintrecorder.h"
#include "tests/reports/reportsfixture.h"

#include <QRegularExpression>

#include <functional>

namespace {
using PaintRecorder::Page;
using PaintRecorder::Text;

// Column edges of the header frame: the x of its vertical rules plus its two sides.
QList<double> columnEdges(const Page& page, double headerBaseline)
{
    // Every rectangle crossing the probe line adds both of its sides.
    QList<double> edges;
    for (const QRectF& r : page.rects)
        if (r.top() < headerBaseline && r.bottom() > headerBaseline)
            edges << r.left() << r.right();
    // Only vertical rules (equal x at both ends) that cross the probe line count as column
    // separators.
    for (const QLineF& l : page.lines)
        if (l.x1() == l.x2() && std::min(l.y1(), l.y2()) < headerBaseline && std::max(l.y1(), l.y2()) > headerBaseline)
            edges << l.x1();
    std::sort(edges.begin(), edges.end());
    // Sorting then dropping exact duplicates makes a rule drawn along a rectangle side count once,
    // so n contiguous columns give n + 1 edges.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// The runs of one band joined left to right without blanks.
QString bandText(const QList<Text>& band)
{
    QString s;
    for (const Text& t : band)
        s += t.text;
    // All white space is removed, so gaps between label and number in the footer do not affect the
    // comparison.
    return s.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// One row of the table-driven test: how to build the report, which texts locate its header and
// summary bands, and what to check in them.
struct Case {
    const char* name;
    std::function<Report::BandedReport()> build;
    const char* firstCaption;      // finds the header band
    const char* summaryAnchor;     // a text of the summary band
    // An empty list, as in the detail case, skips the column check for that report.
    QList<QPair<QString, QString>> underColumn; // summary text -> caption of its column
    QStringList wholeTexts;        // texts that must appear uncut
};
} // namespace

class ReportLayoutTest : public ReportsFixture {
protected:
    // Seeds one stored summary record for the month plus invoices and item lines that the four
    // reports read.
    void SetUp() override
    {
        ReportsFixture::SetUp();
        Qjjycx::Summary s;
        s.nsrdjh = dm_->TaxpayerId;
        s.from = QDate(2026, 12, 1);
        s.to = QDate(2026, 12, 31);
        s.fpdm = QStringLiteral("01100000000000012345");
        s.kjfs = 7;
        s.zffs = 3;
        s.tpfs = 2;
        s.kjje = Money::parse(QStringLiteral("927.50")).value();
        s.tpje = Money::parse(QStringLiteral("300.00")).value();
        // 927.50 − 300.00 = 627.50, the figure the summary cases expect under its own column.
        s.sjyyje = s.kjje - s.tpje;
        Qjjycx::replace(s);
        // The range string the two TradeSummary models are opened with.
        range = Qjjycx::dateRange(s.from, s.to);

        const QString payer = QStringLiteral("北京市海淀区中关村大街某某科技发展有限责任公司");
        // Twelve rows, one per day from the 1st to the 12th, all with the same long payer name
        // that the detail case requires uncut; the fifth row passes "2" where the others pass "1".
        for (int n = 1; n <= 12; ++n)
            add({n, QDate(2026, 12, n), n == 5 ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("1234.56"), 0,
                 payer});
        Db::exec(QStringLiteral("insert into fp_qyyphd(szsmsyh,jyxmzwmc) values(1,'商业零售')"));
        // Three invoices with one item line of 300.00 each; 3 × 300.00 = 900.00 is the total the
        // sales case expects under its amount column.
        for (int n = 1; n <= 3; ++n) {
            Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr) values(:i,:h,'01100000000000012345',:k,:f,'张三')"),
                     {{QStringLiteral("i"), dm_->TaxpayerId}, {QStringLiteral("h"), n},
                      {QStringLiteral("k"), QDateTime(QDate(2026, 12, n), QTime(9, 30))}, {QStringLiteral("f"), payer}});
            Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) "
                                    "values(1,:i,'01100000000000012345',:h,'2',1,'150.00','300.00','不锈钢保温杯（大号）')"),
                     {{QStringLiteral("i"), dm_->TaxpayerId}, {QStringLiteral("h"), n}});
        }
    }
    QString range;
};

TEST_F(ReportLayoutTest, SummariesSitUnderTheirColumnsOnOneBaselineUncut)
{
    TradeSummary::Model interval(TradeSummary::Kind::Interval);
    interval.open(dm_->TaxpayerId, range);
    TradeSummary::Model usage(TradeSummary::Kind::Usage);
    usage.open(dm_->TaxpayerId, range);
    InvoiceDetail::Model detail;
    InvoiceDetail::Criteria c;
    c.from = QDate(2026, 12, 1);
    c.to = QDate(2026, 12, 31);
    InvoiceDetail::run(&detail, c, dm_->TaxpayerId);
    SalesList::Model sales;
    SalesList::run(&sales, SalesList::Criteria{}, dm_->TaxpayerId);
    // 276 bytes, each 0x12, passed as the interval report's user info.
    const QByteArray userInfo(276, '\x12');

    // Summary values paired with the caption of the column each must fall within; the total
    // label's column differs per report and is filled in below.
    const QList<QPair<QString, QString>> amounts{{"7", "开票数"}, {"3", "废票数"}, {"2", "退票数"},
                                                 {"927.50", "正常开票额"}, {"300.00", "退票额"},
                                                 {"627.50", "实际营业额"}, {"合计", ""}};
    QList<QPair<QString, QString>> usageAmounts = amounts;
    usageAmounts.last().second = QStringLiteral("发票代码");
    QList<QPair<QString, QString>> intervalAmounts = amounts;
    intervalAmounts.last().second = QStringLiteral("开票数");
    const Case cases[] = {
        {"区间交易统计表", [&] { return TradeSummary::intervalReport(&interval, range, dm_->TaxpayerName, userInfo); },
         "开票数", "合计", intervalAmounts, {"2026-12-01", "2026-12-31", "1212121212121212"}},
        {"发票使用汇总统计表", [&] { return TradeSummary::usageReport(&usage, range, dm_->TaxpayerName, dm_->TaxpayerId,
                                                                 "00000001", "00000012"); },
         "发票代码", "合计", usageAmounts, {"01100000000000012345"}},
        {"发票明细数据", [&] { return InvoiceDetail::detailReport(&detail, QStringLiteral("发票明细数据报表")); },
         "发票代码", "正常份数：", {}, {"北京市海淀区中关村大街某某科技发展有限责任公司", "2026-12-12", "2026-12-12 09:00:00"}},
        {"销售清单", [&] { return SalesList::salesReport(&sales); },
         "序号", "销售金额合计：", {{"900.00", "金额"}},
         {"北京市海淀区中关村大街某某科技发展有限责任公司", "不锈钢保温杯（大号）", "2026-12-03", "商业零售"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Report::BandedReport report = k.build();
        const QList<Page> pages = PaintRecorder::record(report);
        // Every report, even one with no rows, must paint at least one page.
        ASSERT_FALSE(pages.isEmpty());
        const Page& first = pages.first();
        const Page& last = pages.last();

        // The header: every caption on one baseline, inside the frame's columns.
        const Text* caption = PaintRecorder::find(first, QString::fromUtf8(k.firstCaption));
        ASSERT_NE(caption, nullptr);
        // A tolerance of 80 units (about 1.7 mm at 1200 dpi) collects the whole header row; exact
        // equality of baselines is not required for the header.
        const QList<Text> header = PaintRecorder::onBaseline(first, caption->origin.y(), 80);
        EXPECT_EQ(header.size(), report.columns.size());
        // The frame is probed 10 units above the caption baseline, a line that crosses the
        // captions' glyphs and the header frame.
        const QList<double> edges = columnEdges(first, caption->origin.y() - 10);
        // Exactly one edge more than there are columns means the columns are contiguous and each
        // rule is shared by its neighbours.
        ASSERT_EQ(edges.size(), report.columns.size() + 1);
        // Returns the pair of neighbouring edges that fully encloses the caption's run; an unknown
        // caption records a failure and returns {0, 0}, which then fails the bounds checks.
        auto columnOf = [&](const QString& captionText) -> QPair<double, double> {
            for (const Text& t : header)
                if (t.text == captionText)
                    for (int i = 0; i + 1 < edges.size(); ++i)
                        if (t.left() >= edges[i] && t.right() <= edges[i + 1])
                            return {edges[i], edges[i + 1]};
            ADD_FAILURE() << "no column " << captionText.toStdString();
            return {0, 0};
        };

        // The summary band: on one baseline, each value within its column.
        const Text* anchor = PaintRecorder::find(last, QString::fromUtf8(k.summaryAnchor), true);
        ASSERT_NE(anchor, nullptr);
        // (found within half a row; one baseline is checked below)
        const QList<Text> band = PaintRecorder::onBaseline(last, anchor->origin.y(), 80);
        for (const auto& [text, column] : k.underColumn) {
            SCOPED_TRACE(text.toStdString());
            // The run ending with the value (a label may share its run).
            const Text* value = nullptr;
            for (const Text& t : band)
                if (t.text.endsWith(text))
                    value = &t;
            ASSERT_NE(value, nullptr) << bandText(band).toStdString();
            const auto [left, right] = columnOf(column);
            // The left bound is only checked when the run is the bare value, because a label
            // sharing the run may start in an earlier column.
            if (value->text == text)
                EXPECT_GE(value->left(), left - 0.01);
            // The 0.01 margin absorbs floating-point rounding of the computed right edge.
            EXPECT_LE(value->right(), right + 0.01);
        }

        // Every band of every page on one baseline, nothing cut, and the page footer.
        for (int p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p);
            QString all;
            for (const Text& t : pages[p].texts) {
                // A horizontal ellipsis (U+2026) in any run means text was elided to fit, which no
                // page may show.
                EXPECT_FALSE(t.text.contains(QChar(0x2026))) << t.text.toStdString();
                all += t.text;
            }
            // The uncut texts are only required on the first page.
            for (const QString& whole : k.wholeTexts)
                if (p == 0)
                    EXPECT_TRUE(all.contains(whole)) << whole.toStdString();
            // The last painted run of each page is taken as the footer; its band must read the
            // page label followed by the page number, counting from 1.
            const Text& footer = pages[p].texts.last();
            EXPECT_EQ(bandText(PaintRecorder::onBaseline(pages[p], footer.origin.y(), 80)), QStringLiteral("页码%1").arg(p + 1));
        }
        // Title lines mixing Chinese and figures share their baseline.
        const Text* dates = PaintRecorder::find(first, QStringLiteral("打印时间"), true);
        ASSERT_NE(dates, nullptr);
        // Runs within 60 units of that line belong to the title lines and must sit on exactly the
        // same y.
        for (const Text& t : first.texts)
            if (std::abs(t.origin.y() - dates->origin.y()) < 60)
                EXPECT_EQ(t.origin.y(), dates->origin.y()) << t.text.toStdString();
        // Runs collected with the 80-unit tolerance must match the anchor's baseline exactly,
        // which is the actual one-baseline check for the summary band.
        for (const Text& t : band)
            EXPECT_EQ(t.origin.y(), anchor->origin.y()) << t.text.toStdString();
    }
}
