// The main window's actions of the queries and reports open their windows, and a report
// printed from the preview reaches the configured PDF printer.
#include "core/localconfig.h"
#include "core/windowregistry.h"
#include "reports/registerwindows.h"
#include "reports/tfrmfpmxcx.h"
#include "reports/tfrmreportpreview.h"
#include "tests/reports/pdftools.h"
#include "tests/reports/reportsfixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QPrinterInfo>
#include <QTimer>
#include <QToolButton>

// An empty subclass: the fixture already supplies the taxpayer and the row helpers.
class WiringTest : public ReportsFixture {};

TEST_F(WiringTest, EveryActionOpensItsWindow)
{
    // Registers the report windows so openRegisteredWindow can find each one by its action name.
    Reports::registerWindows();
    // Starts from a non-zero value so the final check shows that opening the roll summary resets
    // it to 0.
    dm_->RollLookupNo = 77;
    const QList<QPair<QString, QString>> actions = {{"atFpmxcx", "TfrmFpmxcx"}, {"atRjy", "TfrmRjy"},
                                                    {"atDjfphz", "TfrmDjfphz"}, {"atJnsjcx", "TfrmJNFPCX"},
                                                    {"atXsqdcx", "TfrmXsqd"}};
    for (const auto& [action, window] : actions) {
        SCOPED_TRACE(action.toStdString());
        QString seen;
        // The windows open modally, so this check runs from a zero-delay timer inside the modal
        // loop. It records the active modal window's object name and closes the window, which lets
        // openRegisteredWindow return.
        QTimer::singleShot(0, [&seen] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                seen = modal->objectName();
                modal->close();
            }
        });
        EXPECT_TRUE(openRegisteredWindow(action, nullptr));
        EXPECT_EQ(seen, window);
    }
    // The main window's roll summary starts without a look-up.
    EXPECT_EQ(dm_->RollLookupNo, 0);
    EXPECT_TRUE(boxes().shown.isEmpty());
}

TEST_F(WiringTest, DetailReportPrintedFromThePreviewToTheConfiguredPdfPrinter)
{
    // When a real print queue exists the configured PDF output is bypassed, so the test only runs
    // where no printer is installed.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a print queue exists; the configured PDF output is not used";
    // Forty rows dated 2026-03-10 give the detail report at least one page of lines.
    for (int n = 1; n <= 40; ++n)
        add({n, QDate(2026, 3, 10), QStringLiteral("1"), QStringLiteral("1.00")});
    QDir().mkpath(root() + QStringLiteral("/pdf"));
    // A file, or a folder (as invoices and the demonstration use it): then a file named after
    // the report inside it.
    struct Case { const char* name; QString target; bool folder; };
    // The third target does not exist beforehand, so printing has to create the folder.
    const Case cases[] = {{"file", root() + QStringLiteral("/printed.pdf"), false},
                          {"existing folder", root() + QStringLiteral("/pdf"), true},
                          {"new folder", root() + QStringLiteral("/new-pdf/"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes().clear();
        LocalConfig::setValue(QStringLiteral("print/pdf"), c.target);
        TfrmFpmxcx w;
        // The start date is 2026-03-01, before the rows' date, so the query picks them up.
        w.dtpQsrq->setDate(QDate(2026, 3, 1));
        w.tlbbFindClick();
        int pages = 0;
        // Runs inside the preview's modal loop. It records the page count, prints through the
        // preview's own button and closes the preview so tlbbPrintClick returns.
        QTimer::singleShot(0, [&pages] {
            auto* preview = qobject_cast<TfrmReportPreview*>(QApplication::activeModalWidget());
            ASSERT_NE(preview, nullptr);
            EXPECT_EQ(preview->windowTitle(), QStringLiteral("发票明细数据报表"));
            pages = preview->pageCount();
            preview->tlbbPrint->click();
            preview->close();
        });
        w.tlbbPrintClick();
        ASSERT_GE(pages, 1);
        ASSERT_EQ(boxes().shown.size(), 1) << boxes().texts().join(QLatin1Char('/')).toStdString();
        // The single message box must be of the printer kind, so no error box was shown.
        EXPECT_EQ(boxes().shown[0].kind, QStringLiteral("printer"));
        QString pdf = c.target;
        if (c.folder) {
            // For a folder target exactly one PDF must appear in it, and its name must start with
            // the report title.
            const QFileInfoList files = QDir(c.target).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
            ASSERT_EQ(files.size(), 1);
            pdf = files[0].filePath();
            EXPECT_TRUE(files[0].fileName().startsWith(QStringLiteral("发票明细数据报表-"))) << pdf.toStdString();
        }
        const QStringList printed = PdfTools::pageTexts(pdf);
        // The printed PDF must have as many pages as the preview reported.
        EXPECT_EQ(printed.size(), pages);
        EXPECT_TRUE(PdfTools::squeeze(printed.value(0)).contains(QStringLiteral("发票明细数据")));
    }
}
