// The banded renderer: bands on the right pages, pagination, orientation, the preview's print
// and PDF roads through the dialog service.
#include "core/widgets/scripteddialogs.h"
#include "reports/bandedreport.h"
#include "reports/tfrmreportpreview.h"
#include "tests/reports/pdftools.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A two-column report whose summary states the sum 1 + 2 + … + rows, that is rows × (rows + 1) /
// 2.
Report::BandedReport numbersReport(int rows, QPageLayout::Orientation orientation)
{
    Report::BandedReport r;
    r.caption = QStringLiteral("测试报表");
    r.page.orientation = orientation;
    r.title << Report::Line{{QStringLiteral("测试标题"), Qt::AlignHCenter, true, 12}};
    // Labels are zero-padded to four digits, so one label never occurs inside another and the
    // per-row search below counts each row once.
    r.columns << Report::Column{QStringLiteral("序号"), 20, Qt::AlignLeft, [](int row) { return QStringLiteral("R%1").arg(row + 1, 4, 10, QLatin1Char('0')); }}
              << Report::Column{QStringLiteral("金额"), 30, Qt::AlignRight, [](int row) { return QString::number(row + 1) + QStringLiteral(".00"); }};
    r.rowCount = rows;
    r.summary << Report::Line{{QStringLiteral("合计金额：%1").arg(rows * (rows + 1) / 2)}};
    return r;
}

} // namespace

TEST(BandedReport, EveryPageCarriesHeaderAndNumberTitleFirstSummaryLast)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    const Report::BandedReport r = numbersReport(150, QPageLayout::Portrait);
    QString error;
    ASSERT_TRUE(r.printToPdf(pdf, &error)) << error.toStdString();

    const QStringList pages = PdfTools::pageTexts(pdf);
    // 150 rows must spread over at least three pages.
    ASSERT_GE(pages.size(), 3);
    QStringList rowsSeen;
    for (int i = 0; i < pages.size(); ++i) {
        const QString text = PdfTools::squeeze(pages[i]);
        SCOPED_TRACE(i);
        EXPECT_TRUE(text.contains(QStringLiteral("序号")) && text.contains(QStringLiteral("金额")));
        EXPECT_TRUE(text.contains(QStringLiteral("页码%1").arg(i + 1)));
        EXPECT_EQ(text.contains(QStringLiteral("测试标题")), i == 0);
        // 150 × 151 / 2 = 11325; the summary must appear on the last page and only there.
        EXPECT_EQ(text.contains(QStringLiteral("合计金额：11325")), i == pages.size() - 1);
        for (int row = 1; row <= 150; ++row)
            if (text.contains(QStringLiteral("R%1").arg(row, 4, 10, QLatin1Char('0'))))
                rowsSeen << QString::number(row);
    }
    // Every row printed exactly once.
    EXPECT_EQ(rowsSeen.size(), 150);
    // The count staying 150 after removing duplicates means each of the 150 rows appeared exactly
    // once.
    rowsSeen.removeDuplicates();
    EXPECT_EQ(rowsSeen.size(), 150);

    // The pages as images: the framed header is ink near the top of every page, the footer
    // near the bottom.
    const QList<QImage> images = PdfTools::pageImages(pdf);
    ASSERT_EQ(images.size(), pages.size());
    for (int i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(images[i].height(), images[i].width()); // portrait
        // The band on the first page reaches further down because the title pushes the framed
        // header lower there.
        EXPECT_GT(PdfTools::inkInBand(images[i], 0.03, i == 0 ? 0.12 : 0.08), 0.005);
        EXPECT_GT(PdfTools::inkInBand(images[i], 0.92, 0.97), 0.0005);
    }
}

TEST(BandedReport, PaginationCases)
{
    // Zero rows checks that an empty report still yields a page; 5 and 300 rows check landscape
    // with one and several pages.
    struct Case { int rows; QPageLayout::Orientation orientation; bool landscapeImage; };
    const Case cases[] = {{0, QPageLayout::Portrait, false}, {5, QPageLayout::Landscape, true},
                          {300, QPageLayout::Landscape, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        const Report::BandedReport r = numbersReport(c.rows, c.orientation);
        ASSERT_TRUE(r.printToPdf(pdf));
        QPrinter printer(QPrinter::HighResolution);
        r.setUpPrinter(&printer);
        const QStringList pages = PdfTools::pageTexts(pdf);
        // The PDF's page count must match what pageCount reports for a printer set up by the same
        // report.
        EXPECT_EQ(pages.size(), r.pageCount(&printer));
        // Even an empty report has its title, header and summary.
        EXPECT_TRUE(PdfTools::squeeze(pages.value(0)).contains(QStringLiteral("测试标题")));
        EXPECT_TRUE(PdfTools::squeeze(pages.last()).contains(QStringLiteral("合计金额：")));
        const QList<QImage> images = PdfTools::pageImages(pdf, 20);
        ASSERT_FALSE(images.isEmpty());
        // Orientation is read from the aspect of the rendered first page.
        EXPECT_EQ(images[0].width() > images[0].height(), c.landscapeImage);
    }
}

TEST(BandedReport, ChineseTextInThePdfIsTheTextPrinted)
{
    // Faces the reports name (missing here), with words whose ideographs share a glyph with a
    // Kangxi radical in some CJK faces: copied or searched text must be these words.
    const QString words = QStringLiteral("开票日期 金额 页码 用户 方向 长度 走");
    // A missing face and a Latin face are requested, so the text has to come out through whatever
    // fallback font is used.
    for (const char* face : {"宋体", "Arial", "新宋体"}) {
        SCOPED_TRACE(face);
        Report::BandedReport r = numbersReport(3, QPageLayout::Portrait);
        r.page.fontFamily = QString::fromUtf8(face);
        r.title << Report::Line{{words}};
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        ASSERT_TRUE(r.printToPdf(pdf));
        const QString text = PdfTools::pageTexts(pdf).join(QString());
        EXPECT_TRUE(PdfTools::squeeze(text).contains(PdfTools::squeeze(words))) << text.toStdString();
        for (QChar c : text)
            EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) << "radical U+" << std::hex << c.unicode();
        const QString fonts = PdfTools::fonts(pdf);
        // The fonts listed must not include CJKjp, and the list must not be empty.
        EXPECT_FALSE(fonts.contains(QStringLiteral("CJKjp"))) << fonts.toStdString();
        EXPECT_FALSE(fonts.isEmpty());
    }
}

TEST(BandedReport, UnwritableFileIsReportedNotSilentlyLost)
{
    QString error;
    // The directory does not exist, so writing must fail and the error text must name the path.
    EXPECT_FALSE(numbersReport(3, QPageLayout::Portrait).printToPdf(QStringLiteral("/nonexistent-dir/x.pdf"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent-dir/x.pdf")));
}

TEST(ReportPreview, PrintAndPdfGoThroughTheDialogService)
{
    // Dialogs are answered from queued replies and every shown dialog is logged, so the test needs
    // no user.
    ScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("saved.pdf"));
    const Report::BandedReport r = numbersReport(80, QPageLayout::Portrait);
    TfrmReportPreview preview(r);
    QPrinter probe(QPrinter::HighResolution);
    r.setUpPrinter(&probe);
    // The preview must paginate like a printer set up by the same report.
    EXPECT_EQ(preview.pageCount(), r.pageCount(&probe));

    // Save as PDF: the file name comes from the dialog service.
    dialogs->fileAnswers << pdf;
    preview.tlbbPdf->click();
    ASSERT_EQ(dialogs->shown.size(), 1);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("saveFile"));
    EXPECT_EQ(PdfTools::pageTexts(pdf).size(), r.pageCount(&probe));

    // Print: a declined printer set-up prints nothing.
    dialogs->printerAnswers << false;
    preview.tlbbPrint->click();
    EXPECT_EQ(dialogs->shown.last().kind, QStringLiteral("printer"));
    // The count staying at two shows that declining the printer set-up opened no further dialog.
    EXPECT_EQ(dialogs->shown.size(), 2);

    // A cancelled file choice writes nothing.
    dialogs->fileAnswers << QString();
    preview.tlbbPdf->click();
    EXPECT_EQ(dialogs->shown.size(), 3);
}
