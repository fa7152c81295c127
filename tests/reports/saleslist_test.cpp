// Sales list (TfrmXsqd): the lines with their category, tax item and booked amount, the
// filters, the total, the pinyin look-up and the printed list.
#include "reports/tfrmxsqd.h"
#include "tests/reports/pdftools.h"
#include "tests/reports/reportsfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

namespace {
// The invoice code written into every fp_ty and fp_itemsnew row by sale(). It equals the Invoice
// default fpdm, so the fp_zb row that sale() adds matches the same invoice.
const QString kCode = QStringLiteral("01100000000000012345");

// Collects the display text of column c for every model row, in model order, so a test can compare
// a whole column in one expectation.
QStringList column(TfrmXsqd& w, int c)
{
    QStringList out;
    for (int r = 0; r < w.model()->rowCount(); ++r)
        out << w.model()->index(r, c).data().toString();
    return out;
}
} // namespace

class SalesListTest : public ReportsFixture {
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        // 苹果醋 points at category 9, which has no qy_blwh row. 苹果 appears twice under different
        // categories, so the listing has to pick one of them.
        Db::exec(QStringLiteral("insert into qy_blwh(blh,blmc) values(1,'食品'),(2,'日用品')"));
        Db::exec(QStringLiteral("insert into qy_blmx(pluid,plumc,pyjm,blh) values(1,'苹果','pg',1),(2,'牙膏','yg',2),"
                                "(3,'苹果醋','pgc',9),(4,'苹果','pg',2)"));
        // There is a single tax item row, so every listed line shows the same tax item name.
        Db::exec(QStringLiteral("insert into fp_qyyphd(szsmsyh,jyxmzwmc) values(1,'商业零售')"));
    }
    // One sales invoice with its stored fp_zb row (unless fpbz is empty) and its lines.
    void sale(qint64 fphm, const QDateTime& kprq, const QString& fkhm, const QString& fpbz,
              const QList<QPair<QString, QString>>& lines)
    {
        const QString id = TestSupport::kTestTaxpayerId;
        Db::exec(QStringLiteral("insert into fp_ty(nsrdjh,fphm,fpdm,kprq,fkhm,kpr) values(:n,:h,:d,:k,:f,'张三')"),
                 {{QStringLiteral("n"), id}, {QStringLiteral("h"), fphm}, {QStringLiteral("d"), kCode},
                  {QStringLiteral("k"), kprq}, {QStringLiteral("f"), fkhm}});
        // With an empty fpbz no fp_zb row is written, which gives a line with no stored invoice.
        // Otherwise the stored amount is always 1.00 and fpbz is the given flag.
        if (!fpbz.isEmpty())
            add({fphm, kprq.date(), fpbz, QStringLiteral("1.00"), 0, fkhm});
        // Line ids restart at 1 for each invoice. Every line has quantity 2, and its unit price
        // equals its amount.
        int n = 0;
        for (const auto& [name, je] : lines)
            Db::exec(QStringLiteral("insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc) "
                                    "values(:i,:n,:d,:h,'2',1,:dj,:je,:x)"),
                     {{QStringLiteral("i"), ++n}, {QStringLiteral("n"), id}, {QStringLiteral("d"), kCode},
                      {QStringLiteral("h"), fphm}, {QStringLiteral("dj"), je}, {QStringLiteral("je"), je},
                      {QStringLiteral("x"), name}});
    }
};

TEST_F(SalesListTest, LinesAmountsAndTotal)
{
    const QDateTime t(QDate(2026, 3, 10), QTime(15, 30));
    // Invoice 1 has a 100.00 line and a zero line. Invoice 2, stored with fpbz 2, has 50.00.
    // Invoice 3 has no fp_zb row. Invoice 4 has only a negative line. So only invoices 1, 2 and 3
    // should be listed.
    sale(1, t, QStringLiteral("甲公司"), QStringLiteral("1"), {{QStringLiteral("苹果"), QStringLiteral("100.00")},
                                                               {QStringLiteral("牙膏"), QStringLiteral("0")}});
    sale(2, t, QStringLiteral("乙公司"), QStringLiteral("2"), {{QStringLiteral("苹果醋"), QStringLiteral("50.00")}});
    sale(3, t, QStringLiteral("甲公司"), QString(), {{QStringLiteral("牙膏"), QStringLiteral("7.00")}});
    sale(4, t, QStringLiteral("甲公司"), QStringLiteral("1"), {{QStringLiteral("牙膏"), QStringLiteral("-3.00")}});

    TfrmXsqd w;
    EXPECT_EQ(w.stbHint->text(), QStringLiteral("可输入拼音简码快速查找商品名称"));
    // The goods combo starts with one entry per goods row, 4 here, so the duplicate 苹果 is counted
    // twice.
    EXPECT_EQ(w.cbXmmc->count(), 4);
    // The date fields stay disabled until the date check box is clicked, so by default no date
    // range applies.
    EXPECT_FALSE(w.dtpQsrq->isEnabled());
    w.tlbbCxClick(); // empty goods text: every goods name
    // Zero and negative amounts are never listed.
    EXPECT_EQ(column(w, SalesList::ColFphm), (QStringList{"00000001", "00000002", "00000003"}));
    EXPECT_EQ(column(w, SalesList::ColXh), (QStringList{"1", "2", "3"}));
    // A refund line shows negative, its quantity too; a line without a stored invoice shows 0.00.
    EXPECT_EQ(column(w, SalesList::ColJe), (QStringList{"100.00", "-50.00", "0.00"}));
    EXPECT_EQ(column(w, SalesList::ColSl), (QStringList{"2", "-2", "2"}));
    // Category of the first goods row of a name; none when its category is missing.
    EXPECT_EQ(column(w, SalesList::ColBl), (QStringList{"食品", "", "日用品"}));
    EXPECT_EQ(column(w, SalesList::ColSm), (QStringList{"商业零售", "商业零售", "商业零售"}));
    EXPECT_EQ(column(w, SalesList::ColKprq).value(0), QStringLiteral("2026-03-10"));
    EXPECT_EQ(column(w, SalesList::ColDj).value(0), QStringLiteral("100.00"));
    EXPECT_EQ(w.totals().count, 3);
    // The total is the signed sum of the listed amounts: 100.00 - 50.00 + 0.00 = 50.00, over 3
    // records.
    EXPECT_EQ(w.stbResult->text(), QStringLiteral("共3条记录   共计开票金额:￥50.00"));
    // The raw amount column stays in the model but is hidden in the grid.
    EXPECT_TRUE(w.dbgResult->isColumnHidden(SalesList::ColRawJe));

    // The printed list carries the lines and the same total.
    const Report::BandedReport r = SalesList::salesReport(w.model());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("sales.pdf"));
    // The report is printed to a PDF in a temporary folder so its text can be read back page by
    // page.
    ASSERT_TRUE(r.printToPdf(pdf));
    const QStringList pages = PdfTools::pageTexts(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString text = PdfTools::squeeze(pages[0]);
    // Each fragment is searched for in the page text. The total line must repeat the 50.00 shown
    // in the status bar.
    for (const char* s : {"销售清单", "打印时间：", "序号", "所属部类", "税目名称", "付款单位名称", "苹果醋",
                          "-50.00", "-2", "销售金额合计：50.00", "页码1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
}

TEST_F(SalesListTest, FilterCases)
{
    // The times sit on day edges: invoice 2 at 23:59 on the 5th and invoice 3 at 00:00 on the 6th.
    // This lets the range cases show that the end day counts in full and the next day does not.
    sale(1, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), QStringLiteral("甲公司"), QStringLiteral("1"),
         {{QStringLiteral("苹果"), QStringLiteral("1.00")}});
    sale(2, QDateTime(QDate(2026, 3, 5), QTime(23, 59)), QStringLiteral("乙公司"), QStringLiteral("1"),
         {{QStringLiteral("苹果醋"), QStringLiteral("2.00")}});
    sale(3, QDateTime(QDate(2026, 3, 6), QTime(0, 0)), QStringLiteral("甲公司"), QStringLiteral("1"),
         {{QStringLiteral("牙膏"), QStringLiteral("3.00")}});
    struct Case { const char* name; const char* goods; const char* payer; bool byDate; QDate from, to; QStringList numbers; };
    const Case cases[] = {
        {"goods names beginning with the text", "苹果", "", false, {}, {}, {"00000001", "00000002"}},
        {"payer containing the text", "", "乙", false, {}, {}, {"00000002"}},
        {"date range includes the whole end day", "", "", true, QDate(2026, 3, 2), QDate(2026, 3, 5), {"00000002"}},
        {"one day", "", "", true, QDate(2026, 3, 6), QDate(2026, 3, 6), {"00000003"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh window, so filter texts and dates never carry over from the
        // previous case.
        TfrmXsqd w;
        w.cbXmmc->setEditText(QString::fromUtf8(c.goods));
        w.edtFkhm->setText(QString::fromUtf8(c.payer));
        if (c.byDate) {
            // click() toggles the check box the way a user would. After it, the date fields are
            // enabled.
            w.cbxKprq->click();
            EXPECT_TRUE(w.dtpQsrq->isEnabled());
            w.dtpQsrq->setDate(c.from);
            w.dtpZzrq->setDate(c.to);
        }
        w.tlbbCxClick();
        EXPECT_EQ(column(w, SalesList::ColFphm), c.numbers);
    }

    TfrmXsqd w;
    w.cbxKprq->click();
    w.dtpQsrq->setDate(QDate(2026, 3, 6));
    // The end date is earlier than the start date, so the query is refused and one message box is
    // shown instead of results.
    w.dtpZzrq->setDate(QDate(2026, 3, 5));
    w.tlbbCxClick();
    ASSERT_EQ(boxes().shown.size(), 1);
    EXPECT_EQ(boxes().shown[0].text, QStringLiteral("截止日期必须大于起始日期!"));
    w.cbXmmc->setEditText(QStringLiteral("x"));
    w.edtFkhm->setText(QStringLiteral("y"));
    // Reset clears both texts and puts the start date back to today.
    w.tlbbResetClick();
    EXPECT_TRUE(w.cbXmmc->currentText().isEmpty());
    EXPECT_TRUE(w.edtFkhm->text().isEmpty());
    EXPECT_EQ(w.dtpQsrq->date(), QDate::currentDate());
}

TEST_F(SalesListTest, PinyinLookUpOffersMatchingGoods)
{
    // One window serves every case. Each case clears the combo and adds a marker entry, so a count
    // of 1 afterwards shows that no look-up refilled the list.
    TfrmXsqd w;
    struct Case { const char* before; int key; Qt::KeyboardModifiers mods; int entries; };
    const Case cases[] = {
        {"p", Qt::Key_G, Qt::NoModifier, 3},       // "p%": 苹果, 苹果醋, 苹果
        {"pgc", Qt::Key_X, Qt::NoModifier, 1},     // looked up with the text before the key
        {"yg", Qt::Key_1, Qt::NoModifier, -1},     // not a letter: no look-up
        {"y", Qt::Key_G, Qt::ControlModifier, -1}, // Ctrl held: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        w.cbXmmc->clear();
        w.cbXmmc->addItem(QStringLiteral("marker"));
        w.cbXmmc->setEditText(QString::fromUtf8(c.before));
        w.cbXmmcKeyDown(c.key, c.mods);
        if (c.entries < 0) {
            EXPECT_EQ(w.cbXmmc->count(), 1);
            continue;
        }
        EXPECT_EQ(w.cbXmmc->count(), c.entries);
        // After a look-up the edit text and caret are restored, so refilling the list does not
        // lose what was typed.
        EXPECT_EQ(w.cbXmmc->currentText(), QString::fromUtf8(c.before));
        EXPECT_EQ(w.cbXmmc->lineEdit()->cursorPosition(), int(qstrlen(c.before)));
    }
    // A selected part of the text is replaced by the key.
    w.cbXmmc->setEditText(QStringLiteral("pgc"));
    // Selecting the "c" and pressing A drops the selection. The look-up then runs on "pg", which
    // matches three goods rows, and the key itself does not end up in the text.
    w.cbXmmc->lineEdit()->setSelection(2, 1);
    w.cbXmmcKeyDown(Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(w.cbXmmc->currentText(), QStringLiteral("pg"));
    EXPECT_EQ(w.cbXmmc->count(), 3);
}
