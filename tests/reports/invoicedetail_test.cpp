// Invoice detail query (TfrmFpmxcx), the roll's list (TfrmFpmxprn), their summary row and the
// detail report.
#include "core/dataroot.h"
#include "core/windowregistry.h"
#include "reports/tfrmfpmxcx.h"
#include "reports/tfrmfpmxprn.h"
#include "reports/tfrmqjjycx.h"
#include "tests/reports/pdftools.h"
#include "tests/reports/reportsfixture.h"
#include "tests/support/widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QTimer>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

using TestSupport::child;

namespace {
// Issue date for most invoices here, inside the March 2026 range the date queries use.
const QDate kDay(2026, 3, 10);

// Reads the text of the status bar label named stbHjPanel<i>. If the label is not found it returns
// an empty string, so the comparison fails instead of dereferencing null.
QString panel(QStatusBar* bar, int i)
{
    auto* l = bar->findChild<QLabel*>(QStringLiteral("stbHjPanel%1").arg(i));
    return l ? l->text() : QString();
}

QString cell(TfrmFpmxcx& w, int row, int column)
{
    return w.model()->index(row, column).data().toString();
}

// Clicks the number-mode radio button first, then fills the first and last numbers and the buyer.
// The buyer defaults to empty.
void byNumber(TfrmFpmxcx& w, const QString& first, const QString& last, const QString& buyer = {})
{
    w.rbPh->click();
    w.edtQshm->setText(first);
    w.edtZzhm->setText(last);
    w.edtGfmc->setText(buyer);
}

// Clicks the date-mode radio button, then sets the start date before the end date.
void byDate(TfrmFpmxcx& w, const QDate& from, const QDate& to)
{
    w.rbKprq->click();
    w.dtpQsrq->setDate(from);
    w.dtpZzrq->setDate(to);
}
} // namespace

class InvoiceDetailTest : public ReportsFixture {};

TEST_F(InvoiceDetailTest, OpensWithTheDocumentedDefaults)
{
    // One customer belongs to this taxpayer and one to another. The payer box lists 所有付款单位 plus
    // only this taxpayer's customer, giving 2 items.
    Db::exec(QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc) values(1,:n,'甲公司')"),
             {{QStringLiteral("n"), dm_->TaxpayerId}});
    Db::exec(QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc) values(2,'other','别家公司')"));
    TfrmFpmxcx w;
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---发票明细查询"));
    ASSERT_EQ(w.cbxFkdwmc->count(), 2);
    EXPECT_EQ(w.cbxFkdwmc->itemText(0), QStringLiteral("所有付款单位"));
    EXPECT_EQ(w.cbxFkdwmc->itemText(1), QStringLiteral("甲公司"));
    const QDate today = QDate::currentDate();
    // Dates default to the first and last day of the current month, and the end date is not
    // editable.
    EXPECT_EQ(w.dtpQsrq->date(), QDate(today.year(), today.month(), 1));
    EXPECT_EQ(w.dtpZzrq->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    EXPECT_FALSE(w.dtpZzrq->isEnabled());
    EXPECT_EQ(panel(w.stbHj, 1), QStringLiteral("正常份数:0"));
    EXPECT_EQ(panel(w.stbHj, 4), QStringLiteral("正常金额:￥0.00"));
    EXPECT_EQ(panel(w.stbHj, 6), QStringLiteral("实际营业额:￥0.00"));
    // Changing the start moves the end to the end of the start's month.
    w.dtpQsrq->setDate(QDate(2024, 2, 5));
    EXPECT_EQ(w.dtpZzrq->date(), QDate(2024, 2, 29));
    // Number edits take digits only and are reformatted when left.
    w.rbPh->click();
    EXPECT_TRUE(w.edtQshm->isEnabled());
    EXPECT_FALSE(w.dtpQsrq->isEnabled());
    // On editingFinished, 12 is left-padded with zeros to eight digits.
    w.edtQshm->setText(QStringLiteral("12"));
    emit w.edtQshm->editingFinished();
    EXPECT_EQ(w.edtQshm->text(), QStringLiteral("00000012"));
    int pos = 0;
    QString typed = QStringLiteral("1a");
    // The validator rejects a non-digit character outright rather than treating the text as
    // intermediate.
    EXPECT_EQ(w.edtQshm->validator()->validate(typed, pos), QValidator::Invalid);
}

TEST_F(InvoiceDetailTest, CalculatedFieldsTotalsAndColours)
{
    Db::exec(QStringLiteral("insert into sys_fh(fhbh,fhmc,nsrdjh) values(3,'三号分户',:n)"),
             {{QStringLiteral("n"), dm_->TaxpayerId}});
    // Flags 1, 2 and 3 are shown below as 正常票, 退票 and 废票. The fifth field is the household: 0, 3,
    // 5 or null.
    add({1, kDay, QStringLiteral("1"), QStringLiteral("300.00"), 0});
    add({2, kDay, QStringLiteral("2"), QStringLiteral("100.00"), 3});
    add({3, kDay.addDays(2), QStringLiteral("3"), QStringLiteral("50.00"), 5}); // household without a row
    // A null household is shown as 本户, the same as 0.
    add({4, kDay.addDays(1), QStringLiteral("1"), QStringLiteral("12.34"), QVariant()});
    // Invoice 9 belongs to another taxpayer and is left out, which is why the query returns 4
    // rows.
    add({9, kDay, QStringLiteral("1"), QStringLiteral("999.00"), 0, QStringLiteral("对方公司"), QVariant(),
         QStringLiteral("01100000000000012345"), QStringLiteral("other-taxpayer")});

    TfrmFpmxcx w;
    byDate(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
    w.tlbbFindClick();
    ASSERT_EQ(w.model()->rowCount(), 4);

    struct Row { const char* number; const char* amount; const char* type; const char* household; QColor colour; };
    // Text colour by type: blue for normal, red for refund, magenta for void.
    const Row rows[] = {{"00000001", "300.00", "正常票", "本户", QColor(0, 0, 255)},
                        {"00000002", "-100.00", "退票", "三号分户", QColor(255, 0, 0)},
                        {"00000003", "50.00", "废票", "", QColor(255, 0, 255)},
                        {"00000004", "12.34", "正常票", "本户", QColor(0, 0, 255)}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cell(w, i, InvoiceDetail::ColFphm), QString::fromUtf8(rows[i].number));
        EXPECT_EQ(cell(w, i, InvoiceDetail::ColKpje), QString::fromUtf8(rows[i].amount));
        EXPECT_EQ(cell(w, i, InvoiceDetail::ColFpbz), QString::fromUtf8(rows[i].type));
        EXPECT_EQ(cell(w, i, InvoiceDetail::ColFhbh), QString::fromUtf8(rows[i].household));
        EXPECT_EQ(w.model()->index(i, 0).data(Qt::ForegroundRole).value<QBrush>().color(), rows[i].colour);
    }
    EXPECT_EQ(cell(w, 0, InvoiceDetail::ColKprq), QStringLiteral("2026-03-10"));
    EXPECT_EQ(cell(w, 0, InvoiceDetail::ColJqsj), QStringLiteral("2026-03-10 09:00:00"));

    // The totals follow the first screen from the event loop, by themselves.
    EXPECT_EQ(panel(w.stbHj, 1), QStringLiteral("正常份数:0"));
    // Processes events 20 ms at a time until the first panel changes, giving up after 10 seconds.
    QElapsedTimer wait;
    wait.start();
    while (panel(w.stbHj, 1) == QStringLiteral("正常份数:0") && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The refund shows -100.00 and counts positive in the refund total.
    EXPECT_EQ(panel(w.stbHj, 1), QStringLiteral("正常份数:2"));
    EXPECT_EQ(panel(w.stbHj, 2), QStringLiteral("退票份数:1"));
    EXPECT_EQ(panel(w.stbHj, 3), QStringLiteral("作废份数:1"));
    // Normal amount is 300.00 + 12.34 = 312.34, and turnover is 312.34 - 100.00 = 212.34. The void
    // 50.00 counts in neither.
    EXPECT_EQ(panel(w.stbHj, 4), QStringLiteral("正常金额:￥312.34"));
    EXPECT_EQ(panel(w.stbHj, 5), QStringLiteral("退票金额:￥100.00"));
    EXPECT_EQ(panel(w.stbHj, 6), QStringLiteral("实际营业额:￥212.34"));

    // Session fields and the one summary row.
    EXPECT_EQ(dm_->ReportDateRange, QStringLiteral("2026-03-10|2026-03-12"));
    EXPECT_EQ(dm_->ReportFirstNo, QStringLiteral("00000001"));
    EXPECT_EQ(dm_->ReportLastNo, QStringLiteral("00000004"));
    ASSERT_EQ(count(QStringLiteral("fp_qjjycx")), 1);
    QSqlQuery q = Db::exec(QStringLiteral("select nsrdjh,fpdm,kjfs,tpfs,zffs,kjje,tpje,sjyyje,fphmq,fphmz,kcfp from fp_qjjycx"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), dm_->TaxpayerId);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("01100000000000012345"));
    // The summary stores 2 normal, 1 refund and 1 void invoice, and leaves kcfp null.
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_EQ(Money::fromVariant(q.value(5)).toString2(), QStringLiteral("312.34"));
    EXPECT_EQ(Money::fromVariant(q.value(6)).toString2(), QStringLiteral("100.00"));
    EXPECT_EQ(Money::fromVariant(q.value(7)).toString2(), QStringLiteral("212.34"));
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("00000004"));
    EXPECT_TRUE(q.value(10).isNull());

    // "打印汇总报表": the usage summary finds the row the query wrote.
    int found = -1;
    // A zero-delay timer runs once the summary dialog's modal loop is active. It records the
    // dialog's row count and rejects the dialog so that bbtnHzbbClick returns. found stays -1 if
    // no TFrmQjjyCx is the active modal widget.
    QTimer::singleShot(0, [&found] {
        if (auto* cx = qobject_cast<TFrmQjjyCx*>(QApplication::activeModalWidget())) {
            found = cx->model()->rowCount();
            EXPECT_EQ(cx->model()->index(0, 3).data().toString(), QStringLiteral("1")); // 作废份数
            cx->reject();
        }
    });
    w.bbtnHzbbClick();
    EXPECT_EQ(found, 1);
}

TEST_F(InvoiceDetailTest, FilterCases)
{
    add({1, kDay, QStringLiteral("1"), QStringLiteral("10.00"), 0, QStringLiteral("甲公司"), QStringLiteral("买方甲")});
    add({2, kDay, QStringLiteral("2"), QStringLiteral("20.00"), 0, QStringLiteral("乙公司"), QStringLiteral("买方乙")});
    // Invoice 3 is issued in April and has no buyer name, so only number mode can find it.
    add({3, kDay.addMonths(1), QStringLiteral("1"), QStringLiteral("30.00"), 0, QStringLiteral("甲公司"), QVariant()});
    // The only customer makes payer index 1 mean 甲公司.
    Db::exec(QStringLiteral("insert into dm_khxx(id,nsrdjh,khmc) values(1,:n,'甲公司')"),
             {{QStringLiteral("n"), dm_->TaxpayerId}});

    struct Case {
        const char* name;
        bool numbers;
        const char* first; const char* last; const char* buyer;
        int payerIndex, typeIndex;
        QStringList expected;
    };
    // In number mode dates are ignored, so range 1 to 3 reaches the April invoice. A first number
    // above the last finds nothing, payer index 1 keeps invoices 1 and 3, and type index 2 keeps
    // refunds only.
    const Case cases[] = {
        {"date range of one month", false, "", "", "", 0, 0, {"00000001", "00000002"}},
        {"buyer name ignored in date mode", false, "", "", "买方乙", 0, 0, {"00000001", "00000002"}},
        {"buyer name filters in number mode", true, "1", "3", "买方乙", 0, 0, {"00000002"}},
        {"number mode without buyer keeps rows without one", true, "1", "3", "", 0, 0, {"00000001", "00000002", "00000003"}},
        {"number mode 1..0 finds nothing", true, "1", "0", "", 0, 0, {}},
        {"payer", true, "1", "3", "", 1, 0, {"00000001", "00000003"}},
        {"refunds only", false, "", "", "", 0, 2, {"00000002"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmFpmxcx w;
        if (c.numbers)
            byNumber(w, QString::fromUtf8(c.first), QString::fromUtf8(c.last), QString::fromUtf8(c.buyer));
        else {
            byDate(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
            w.edtGfmc->setText(QString::fromUtf8(c.buyer));
        }
        w.cbxFkdwmc->setCurrentIndex(c.payerIndex);
        w.cbxFplx->setCurrentIndex(c.typeIndex);
        w.tlbbFindClick();
        QStringList got;
        for (int r = 0; r < w.model()->rowCount(); ++r)
            got << cell(w, r, InvoiceDetail::ColFphm);
        EXPECT_EQ(got, c.expected);
        // No message box appears for any of these filter combinations.
        EXPECT_TRUE(boxes().shown.isEmpty());
    }
}

TEST_F(InvoiceDetailTest, EmptyResultLeavesTotalsSessionAndSummaryAlone)
{
    add({1, kDay, QStringLiteral("1"), QStringLiteral("10.00")});
    TfrmFpmxcx w;
    byDate(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
    w.tlbbFindClick();
    // finishQuery is called after each find, so the checks do not depend on the event loop
    // running.
    w.finishQuery();
    ASSERT_EQ(count(QStringLiteral("fp_qjjycx")), 1);
    const QString range = dm_->ReportDateRange;
    // January 2025 holds no invoices. The empty result leaves the earlier totals panel, session
    // range and single summary row unchanged.
    byDate(w, QDate(2025, 1, 1), QDate(2025, 1, 31));
    w.tlbbFindClick();
    w.finishQuery();
    EXPECT_EQ(w.model()->rowCount(), 0);
    EXPECT_EQ(panel(w.stbHj, 1), QStringLiteral("正常份数:1"));
    EXPECT_EQ(dm_->ReportDateRange, range);
    EXPECT_EQ(count(QStringLiteral("fp_qjjycx")), 1);
}

TEST_F(InvoiceDetailTest, InputErrorsStopTheQueryAndKeepTheResult)
{
    add({1, kDay, QStringLiteral("1"), QStringLiteral("10.00")});
    struct Case { const char* name; bool numbers; QDate from, to; const char* first; const char* last; const char* message; };
    const Case cases[] = {
        {"end before start", false, QDate(2026, 3, 31), QDate(2026, 3, 1), "", "", "起始日期不能大于终止日期!"},
        {"no first number", true, {}, {}, " ", "5", "请填写起始号码!"},
        {"no last number", true, {}, {}, "1", "", "请填写终止号码!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        TfrmFpmxcx w;
        // Each case first gets a one-row result, so the test can check that the bad input leaves
        // it in place.
        byDate(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        w.tlbbFindClick();
        ASSERT_EQ(w.model()->rowCount(), 1);
        if (c.numbers)
            byNumber(w, QString::fromUtf8(c.first), QString::fromUtf8(c.last));
        else {
            w.dtpQsrq->setDate(c.from);
            w.dtpZzrq->setDate(c.to);
        }
        w.tlbbFindClick();
        ASSERT_EQ(boxes().shown.size(), 1);
        EXPECT_EQ(boxes().shown[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes().shown[0].title, QStringLiteral("提示"));
        EXPECT_EQ(boxes().shown[0].icon, DialogIcon::Information);
        EXPECT_EQ(w.model()->rowCount(), 1);
    }
}

TEST_F(InvoiceDetailTest, ReprintChecksAndOpensTheInvoiceWindowInMode6)
{
    // Removes missing.xml, so the case that names it always finds no template file.
    QFile::remove(DataRoot::path(QStringLiteral("Template/kpfile/missing.xml")));
    add({7, kDay, QStringLiteral("1"), QStringLiteral("10.00")});
    add({8, kDay, QStringLiteral("3"), QStringLiteral("0.00")});
    // Invoice 9 carries different trailing fields from the others. Row 2 of the result is the one
    // refused with the template-mismatch message.
    add({9, kDay, QStringLiteral("1"), QStringLiteral("10.00"), 0, QStringLiteral("对方公司"), QVariant(),
         QStringLiteral("01100000000000012345"), TestSupport::kTestTaxpayerId, QStringLiteral("别的发票")});
    int opened = 0;
    int modeSeen = 0;
    QString codeSeen, numberSeen;
    // Stands in for the invoice window. Each time it opens, it records the form mode, code and
    // number set in the data module.
    registerWindow(QStringLiteral("atZckp"), [&](QWidget*) {
        ++opened;
        modeSeen = dm_->FormMode;
        codeSeen = dm_->InvoiceCode;
        numberSeen = dm_->InvoiceNo;
    });
    struct Case { const char* name; int row; const char* templateFile; const char* message; };
    const Case cases[] = {
        {"void invoice", 1, "00001.xml", "作废票不能打印!"},
        {"entry layout missing", 0, "missing.xml", "模板文件不存在!"},
        {"other template", 2, "00001.xml", "当前发票模板与开票模板不一致，请重换正确的模板再尝试重打!"},
        {"reprint", 0, "00001.xml", nullptr},
    };
    dm_->TemplateName = QStringLiteral("北京市国家税务局通用机打发票");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        dm_->TemplateFile = QString::fromUtf8(c.templateFile);
        TfrmFpmxcx w;
        byDate(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        w.tlbbFindClick();
        // Selects the case's row, then runs the double-click handler on it.
        w.dbgFpmx->setCurrentIndex(w.model()->index(c.row, 0));
        w.dbgFpmxDblClick();
        if (c.message) {
            ASSERT_EQ(boxes().shown.size(), 1);
            EXPECT_EQ(boxes().shown[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(opened, 0);
        } else {
            EXPECT_TRUE(boxes().shown.isEmpty());
            EXPECT_EQ(opened, 1);
            EXPECT_EQ(modeSeen, 6);
            EXPECT_EQ(codeSeen, QStringLiteral("01100000000000012345"));
            // The number is handed over padded to eight digits.
            EXPECT_EQ(numberSeen, QStringLiteral("00000007"));
        }
    }
}

TEST_F(InvoiceDetailTest, NumberRangeWindowListsTheRollOfAnyTaxpayer)
{
    add({5, kDay, QStringLiteral("1"), QStringLiteral("10.00")});
    add({6, kDay, QStringLiteral("2"), QStringLiteral("4.00")});
    add({7, kDay, QStringLiteral("1"), QStringLiteral("1.00"), 0, QStringLiteral("x"), QVariant(),
         QStringLiteral("01100000000000099999"), QStringLiteral("other")});
    add({8, kDay, QStringLiteral("1"), QStringLiteral("100.00")});
    // The roll list takes its range from the session's first and last numbers and ignores the
    // taxpayer. Invoices 5 to 7 are listed, including 7, which has another taxpayer and another
    // code. Invoice 8 falls outside the range.
    dm_->ReportFirstNo = QStringLiteral("00000005");
    dm_->ReportLastNo = QStringLiteral("00000007");
    TfrmFpmxprn w;
    EXPECT_EQ(w.windowTitle(), kAppTitle + QStringLiteral("---发票明细报表"));
    ASSERT_EQ(w.model()->rowCount(), 3);
    // Invoices 5 and 7 are normal. Turnover is 10.00 + 1.00 - 4.00 = 7.00.
    EXPECT_EQ(w.totals().normal, 2);
    EXPECT_EQ(w.totals().refundAmount.toString2(), QStringLiteral("4.00"));
    EXPECT_EQ(panel(w.stbHj, 6), QStringLiteral("实际营业额:￥7.00"));
    EXPECT_EQ(w.dbgFpmx->currentIndex().row(), 0);
    EXPECT_TRUE(w.dbgFpmx->isColumnHidden(InvoiceDetail::ColFpdm));
}

TEST_F(InvoiceDetailTest, DetailReportPrintsEveryRowWithHeaderSumsAndPageNumbers)
{
    // 300 invoices of 10.00, where every tenth is a refund: 270 normal and 30 refunds.
    for (int n = 1; n <= 300; ++n)
        add({n, kDay, n % 10 == 0 ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("10.00")});
    TfrmFpmxcx w;
    byDate(w, QDate(2026, 3, 1), QDate(2026, 3, 31));
    w.tlbbFindClick();
    w.finishQuery();
    // The summary row is written while the lazily fetching query is still open.
    EXPECT_LT(w.model()->rowCount(), 300);
    // The summary counts all 270 normal invoices even though fewer rows have been fetched, so it
    // reflects the whole result.
    EXPECT_EQ(Db::scalar(QStringLiteral("select kjfs from fp_qjjycx")).toInt(), 270);
    // The report takes every row.
    const Report::BandedReport report = InvoiceDetail::detailReport(w.model(), QStringLiteral("发票明细数据报表"));
    EXPECT_EQ(report.rowCount, 300);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("detail.pdf"));
    ASSERT_TRUE(report.printToPdf(pdf));
    const QStringList pages = PdfTools::pageTexts(pdf);
    ASSERT_GE(pages.size(), 2);
    const QList<QImage> images = PdfTools::pageImages(pdf);
    ASSERT_EQ(images.size(), pages.size());
    int rows = 0;
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        const QString t = PdfTools::squeeze(pages[i]);
        // Only the first page carries the report title.
        EXPECT_EQ(t.contains(QStringLiteral("发票明细数据打印时间：")) || t.startsWith(QStringLiteral("发票明细数据")), i == 0);
        for (const char* h : {"发票代码", "发票号码", "开票日期", "付款单位名称", "开票金额", "标志", "分户", "机器时间"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(h))) << h;
        EXPECT_TRUE(t.contains(QStringLiteral("页码%1").arg(i + 1)));
        // Each printed row shows the code once, so the counts across all pages must add up to 300.
        rows += int(t.count(QStringLiteral("01100000000000012345")));
        EXPECT_GT(images[i].width(), images[i].height()); // A4 landscape
        // Some ink must fall between 90% and 97% of the page height.
        EXPECT_GT(PdfTools::inkInBand(images[i], 0.9, 0.97), 0.0005); // page footer
    }
    EXPECT_EQ(rows, 300);
    const QString last = PdfTools::squeeze(pages.last());
    EXPECT_TRUE(last.contains(QStringLiteral("正常份数：270")));
    EXPECT_TRUE(last.contains(QStringLiteral("退票份数：30")));
    EXPECT_TRUE(last.contains(QStringLiteral("废票份数：0")));
    // Last-page totals: 270 × 10.00 = 2700.00 and 30 × 10.00 = 300.00, giving turnover 2400.00.
    EXPECT_TRUE(last.contains(QStringLiteral("正常开票金额：2700.00")));
    EXPECT_TRUE(last.contains(QStringLiteral("退票金额：300.00")));
    EXPECT_TRUE(last.contains(QStringLiteral("实际营业额：2400.00")));
    // Refunds print with a minus sign. Invoice 10, the first refund, appears on page one.
    EXPECT_TRUE(PdfTools::squeeze(pages[0]).contains(QStringLiteral("-10.00")));
}
