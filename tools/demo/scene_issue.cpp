/*
 * Drives the application's invoice windows as an operator would and saves a screenshot of each
 * step in the demo directory. Each step registers a callback for the window it expects and then
 * clicks the main-window button, or runs the action, that opens that window. The callback fills in
 * the window, photographs it and closes it. The issue and the refund from the list run only when
 * the atZckp window is registered, with printing sent to PDF files when no printer is found. The
 * distribution, blank void, refund start and register check windows follow, and a refreshed main
 * list ends the scene.
 */
#include "tools/demo/scenes.h"
#include "tools/demo/sceneparts.h"
#include "tools/demo/photographedboxes.h"

#include "core/dialogs/dialogservice.h"
#include "core/localconfig.h"
#include "core/windowregistry.h"
#include "invoice/recoverywindow.h"
#include "invoice/tfrmfpff.h"
#include "invoice/tfrmfpkj.h"
#include "invoice/tfrmtpkp.h"
#include "invoice/tfrmzckp.h"
#include "print/invoiceprinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <memory>

namespace {

using SceneParts::openAndRun;
using SceneParts::whenUp;

// Clears the named line-edit field and sends the keys one at a time, so the form receives real key
// presses. A field that is missing or is not a QLineEdit is skipped.
void typeInto(TfrmZCKP& w, const QString& name, const QString& keys)
{
    const TfrmZCKP::Field* f = w.fieldByName(name);
    if (auto* e = f ? qobject_cast<QLineEdit*>(f->widget) : nullptr) {
        e->clear();
        e->setFocus();
        QTest::keyClicks(e, keys);
    }
}

// Sets the text through the form's own setter instead of typing it. An unknown field name does
// nothing.
void setText(TfrmZCKP& w, const QString& name, const QString& text)
{
    if (const TfrmZCKP::Field* f = w.fieldByName(name))
        w.setFieldText(*f, text);
}

// The printed page as a picture.
void savePrintedPage(DemoContext& ctx)
{
    // Takes the last PDF the print path wrote. If there is none, only a note is printed.
    const QString pdf = PrintOutput::lastPdfFile();
    if (pdf.isEmpty()) {
        DemoContext::say(QStringLiteral("no PDF printed"));
        return;
    }
    const QString base = ctx.dir() + QStringLiteral("/22-printed-page");
    // With -singlefile, pdftoppm renders only the first page at 80 dpi and appends .png to the
    // base, which gives 22-printed-page.png.
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                   QStringLiteral("-singlefile"), pdf, base});
    DemoContext::say(QStringLiteral("screenshot: ") + base + QStringLiteral(".png (") + pdf + QLatin1Char(')'));
}

void issueOneInvoice(DemoContext& ctx, QWidget* mainWindow)
{
    // Registered before the bbtnZckp click below opens the form. The callback fills the form,
    // prints it and closes it.
    whenUp<TfrmZCKP>([&ctx](TfrmZCKP& w) {
        setText(w, QStringLiteral("付款单位"), QStringLiteral("北岸商贸有限公司"));
        setText(w, QStringLiteral("收款人"), QStringLiteral("王五"));
        if (const TfrmZCKP::Field* f = w.fieldByName(QStringLiteral("行业分类")))
            if (auto* box = qobject_cast<QComboBox*>(f->widget))
                box->setCurrentIndex(box->findText(QStringLiteral("商业")));
        setText(w, QStringLiteral("项目1"), QStringLiteral("咨询服务费"));
        typeInto(w, QStringLiteral("数量1"), QStringLiteral("2"));
        typeInto(w, QStringLiteral("单价1"), QStringLiteral("150"));
        setText(w, QStringLiteral("项目2"), QStringLiteral("资料费"));
        typeInto(w, QStringLiteral("数量2"), QStringLiteral("1"));
        typeInto(w, QStringLiteral("单价2"), QStringLiteral("35.50"));
        ctx.save(&w, QStringLiteral("20-invoice-filled.png"));
        {
            // The braces keep this object alive for the print click only, so it is gone before the
            // issued form is photographed.
            PhotographedBoxes boxes(ctx, QStringLiteral("21-paper-prompt.png"));
            w.tlbbPrint->click();
        }
        ctx.save(&w, QStringLiteral("23-invoice-issued.png"));
        savePrintedPage(ctx);
        w.close();
    });
    // If the main window has no bbtnZckp button, nothing opens and the callback above never runs.
    if (QPushButton* b = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnZckp")))
        b->click();
}

// Refund of the newest normal invoice from the main list.
void refundFromList(DemoContext& ctx, QWidget* mainWindow)
{
    // The refresh comes first so the list includes the invoice issued a moment before.
    if (QPushButton* refresh = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnRefresh")))
        refresh->click();
    auto* list = mainWindow->findChild<QTableView*>(QStringLiteral("lvMain"));
    if (!list || list->model()->rowCount() == 0)
        return;
    // Checks every cell of every row. The last row in model order with a cell reading 正常票 is
    // chosen; with no such row the refund is skipped.
    int row = -1;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        for (int c = 0; c < list->model()->columnCount(); ++c)
            if (list->model()->index(r, c).data().toString() == QStringLiteral("正常票"))
                row = r;
    if (row < 0)
        return;
    list->selectRow(row);
    whenUp<TfrmZCKP>([&ctx](TfrmZCKP& w) {
        ctx.save(&w, QStringLiteral("24-refund-window.png"));
        w.tlbbPrint->click(); // paper prompt answered Yes, "开具红字发票成功,请妥善保管!"
    });
    // bbtnFpkj opens the window the callback waits for, acting on the row selected above.
    if (QPushButton* b = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnFpkj")))
        b->click();
}

} // namespace

// The issue road: an invoice issued and printed, a refund from the main list, a blank void, the
// refund start, the distribution log and the register check.
void sceneIssue(DemoContext& ctx, QWidget* mainWindow)
{
    if (isWindowRegistered(QStringLiteral("atZckp"))) {
        // Without a print queue the prints go to PDF files beside the screenshots.
        const QString pdf = LocalConfig::value(QStringLiteral("print/pdf"));
        if (!PrintOutput::printerAvailable())
            LocalConfig::setValue(QStringLiteral("print/pdf"), ctx.dir() + QStringLiteral("/pdf/"));
        // The directory is created on every run, even when a printer is present.
        QDir().mkpath(ctx.dir() + QStringLiteral("/pdf"));
        issueOneInvoice(ctx, mainWindow);
        refundFromList(ctx, mainWindow);
        LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    }

    openAndRun<TfrmFpff>(mainWindow, QStringLiteral("atFpff"), [&ctx](TfrmFpff& w) {
        ctx.save(&w, QStringLiteral("30-distribution.png"));
        w.close();
    });

    openAndRun<TfrmFpkj>(mainWindow, QStringLiteral("atFpch"), [&ctx](TfrmFpkj& w) {
        ctx.save(&w, QStringLiteral("31-blank-void.png"));
        w.bbtnOk->click(); // one number, confirmed: void and "发票作废成功!"
        if (w.isVisible())
            w.close();
    });

    openAndRun<TfrmTpkp>(mainWindow, QStringLiteral("atTpkj"), [&ctx](TfrmTpkp& w) {
        // A fixed code and number are typed only to show the filled window, which is closed
        // without confirming.
        w.edtFpdm->setText(QStringLiteral("000000012345"));
        w.edtFphm->setText(QStringLiteral("00000001"));
        w.edtConfirm->setText(QStringLiteral("00000001"));
        ctx.save(&w, QStringLiteral("32-refund-start.png"));
        w.close();
    });

    openAndRun<RecoveryWindow>(mainWindow, QStringLiteral("atFpsjhd"), [&ctx](RecoveryWindow& w) {
        ctx.save(&w, QStringLiteral("33-register-check.png"));
        w.close();
    });

    if (QPushButton* refresh = mainWindow->findChild<QPushButton*>(QStringLiteral("bbtnRefresh")))
        refresh->click();
    // The pause lets the refreshed list repaint before the last screenshot.
    DemoContext::pause(300);
    ctx.save(mainWindow, QStringLiteral("34-main-list-after.png"));
}
