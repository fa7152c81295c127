/*
 * Shows print setup and the template editor, then builds an entry form for the current invoice
 * kind and prints it to PDF. The editor is handled by a 500 ms timer set before the click that
 * opens it from setup. The timer moves the 收款人 box to an X of 100, saves the template and quits
 * the editor. The form is built from the kind's entry layout, filled with fixed sample values and
 * values from DataModule1, photographed, and printed to a PDF whose first page is turned into a
 * PNG. The print/pdf setting is set only for that print and then restored.
 */
#include "core/datamodule.h"
#include "core/localconfig.h"
#include "print/invoiceprinter.h"
#include "print/templatebuilder.h"
#include "print/tfrmprintsetup.h"
#include "print/tfrmprinttemplate.h"
#include "tools/demo/scenes.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {
// Turns a PDF page into a PNG beside it (when poppler's pdftoppm is there).
void pdfToPng(const QString& pdf, const QString& pngBase)
{
    // If pdftoppm is not found, the PDF is kept without a PNG and no note is printed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        return;
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                                                   QStringLiteral("-singlefile"), pdf, pngBase});
    DemoContext::say(QStringLiteral("screenshot: ") + pngBase + QStringLiteral(".png"));
}

// A form of the current kind filled as an operator would, printed to PDF.
void filledFormAndPrintout(DemoContext& ctx)
{
    // The kind is the first five characters of the template file name. For 00002.xml it is 00002,
    // which loads 00002.xml from the entry layouts; an empty name gives 00000.
    const QString kind = DataModule1->TemplateFile.left(5).isEmpty() ? QStringLiteral("00000") : DataModule1->TemplateFile.left(5);
    QWidget form;
    form.setWindowTitle(QStringLiteral("发票填开"));
    // The form owns the built controls, and c.image sets the window size on the next line.
    const TemplateControls c = buildTemplateControls(readEntryLayout(LayoutPaths::entry(kind + QStringLiteral(".xml"))), &form, nullptr, {});
    form.resize(c.image->size());
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("机打代码"), QStringLiteral("011001234567")}, {QStringLiteral("机打号码"), QStringLiteral("00000042")},
        {QStringLiteral("机器编号"), DataModule1->MachineNo},       {QStringLiteral("开票日期"), QStringLiteral("2026-12-13")},
        {QStringLiteral("项目1"), QStringLiteral("办公用品")},       {QStringLiteral("规格1"), QStringLiteral("A4")},
        {QStringLiteral("单位1"), QStringLiteral("包")},             {QStringLiteral("数量1"), QStringLiteral("3")},
        {QStringLiteral("单价1"), QStringLiteral("25.00")},          {QStringLiteral("金额1"), QStringLiteral("75.00")},
        {QStringLiteral("项目2"), QStringLiteral("打印服务")},       {QStringLiteral("数量2"), QStringLiteral("1")},
        {QStringLiteral("单价2"), QStringLiteral("12.50")},          {QStringLiteral("金额2"), QStringLiteral("12.50")},
        {QStringLiteral("小写"), QStringLiteral("87.50")},           {QStringLiteral("合计人民币"), QStringLiteral("捌拾柒圆伍角整")},
        {QStringLiteral("税控码"), QStringLiteral("1234 5678 9012 3456 7890")},
        {QStringLiteral("收款单位名称"), DataModule1->TaxpayerName}, {QStringLiteral("收款方识别号"), DataModule1->TaxpayerId},
        {QStringLiteral("收款人"), QStringLiteral("李四")},          {QStringLiteral("开票人"), DataModule1->OperatorName},
        {QStringLiteral("行业分类"), QStringLiteral("商业")},        {QStringLiteral("付款单位"), QStringLiteral("北京示例贸易有限公司")},
        {QStringLiteral("出售单位或个人名称"), QStringLiteral("张三")}};
    // Values are matched by object name. A combo box takes precedence over a line edit, and a name
    // with neither is skipped.
    for (const auto& [name, value] : values) {
        if (auto* cb = form.findChild<QComboBox*>(name))
            cb->setEditText(value);
        else if (auto* e = form.findChild<QLineEdit*>(name))
            e->setText(value);
    }
    // The code and number are labels in the built form, so they are set here rather than in the
    // loop above.
    for (QLabel* l : c.labels) {
        if (l->objectName() == QStringLiteral("发票代码"))
            l->setText(QStringLiteral("011001234567"));
        else if (l->objectName() == QStringLiteral("发票号码"))
            l->setText(QStringLiteral("00000042"));
    }
    // The form is shown and given 200 ms to paint, otherwise the screenshot would be blank.
    form.show();
    DemoContext::pause(200);
    ctx.save(&form, QStringLiteral("print-03-filled-form.png"));

    const QString pdf = ctx.dir() + QStringLiteral("/print-04-printout.pdf");
    const QString before = LocalConfig::value(QStringLiteral("print/pdf"));
    LocalConfig::setValue(QStringLiteral("print/pdf"), pdf);
    // Removing the old file first ensures that any PDF found afterwards comes from this print.
    QFile::remove(pdf);
    const PrintResult r = InvoicePrinter::PrintInvoice(&form, c.controls, {kind, false});
    // The previous print/pdf value is restored before the result is reported, whatever the result
    // was.
    LocalConfig::setValue(QStringLiteral("print/pdf"), before);
    DemoContext::say(QStringLiteral("printout: ") + (r == PrintResult::Printed ? pdf : QStringLiteral("not printed")));
    if (r == PrintResult::Printed)
        pdfToPng(pdf, ctx.dir() + QStringLiteral("/print-04-printout"));
}
} // namespace

// Print setup from the main window, the template editor opened from it (the payee's box moved to
// a typed position and saved), then a filled form of the current kind and its printout.
void scenePrint(DemoContext& ctx, QWidget* mainWindow)
{
    ctx.openAction(QStringLiteral("atDysz"), mainWindow, [&ctx](QWidget* modal) {
        auto* setup = qobject_cast<TfrmPrintSetup*>(modal);
        if (!setup) {
            modal->close();
            return;
        }
        ctx.save(setup, QStringLiteral("print-01-setup.png"));
        // Set before btnPrintAdvanced is clicked. The lambda is expected to run while the editor
        // is the active modal window; if it is not, the lambda does nothing.
        QTimer::singleShot(500, [&ctx] {
            auto* editor = qobject_cast<TfrmPrinttemplate*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            for (TemplateItemBox* box : editor->boxes()) {
                if (box->itemName != QStringLiteral("收款人"))
                    continue;
                editor->selectBox(box);
                editor->showSelected();
                // a typed position (the same on every run), confirmed with Enter
                editor->edtConX->setText(QStringLiteral("100"));
                // The Return key is sent straight to the X field so the editor accepts the typed
                // position as it would from the keyboard.
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(editor->edtConX, &enter);
            }
            DemoContext::pause(200);
            ctx.save(editor, QStringLiteral("print-02-editor.png"));
            // Saving before quitting keeps the moved box in the template. Closing the editor lets
            // the click on setup's btnQuit below run.
            editor->btnSave->click();
            editor->btnQuit->click();
        });
        setup->btnPrintAdvanced->click();
        setup->btnQuit->click();
    });
    filledFormAndPrintout(ctx);
}
