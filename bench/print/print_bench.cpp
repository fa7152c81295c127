// Printing figures on the delivered kind "00000": reading the entry layout and building the
// invoice window's controls, computing what a filled invoice prints and where, and a whole print
// job to PDF. Usage: print_bench [rounds=200]
#include "core/dataroot.h"
#include "core/widgets/scripteddialogs.h"
#include "core/localconfig.h"
#include "print/invoiceprinter.h"
#include "print/templatebuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

namespace {
// Milliseconds elapsed, from the nanosecond count.
double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Sets sample invoice values by control object name. A combo box of that name is filled before a
// line edit is tried, and names with no matching control are skipped.
void fill(QWidget& form)
{
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("付款单位"), QStringLiteral("北京示例贸易有限公司")}, {QStringLiteral("开票日期"), QStringLiteral("2026-12-13")},
        {QStringLiteral("项目1"), QStringLiteral("办公用品")}, {QStringLiteral("数量1"), QStringLiteral("3")},
        {QStringLiteral("单价1"), QStringLiteral("25.00")}, {QStringLiteral("金额1"), QStringLiteral("75.00")},
        {QStringLiteral("项目2"), QStringLiteral("打印服务")}, {QStringLiteral("数量2"), QStringLiteral("1")},
        {QStringLiteral("单价2"), QStringLiteral("12.50")}, {QStringLiteral("金额2"), QStringLiteral("12.50")},
        {QStringLiteral("小写"), QStringLiteral("87.50")}, {QStringLiteral("收款人"), QStringLiteral("李四")}};
    for (const auto& [name, value] : values) {
        if (auto* cb = form.findChild<QComboBox*>(name))
            cb->setEditText(value);
        else if (auto* e = form.findChild<QLineEdit*>(name))
            e->setText(value);
    }
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // rounds is at least 1, and so is jobs below, so the per-round divisions never divide by zero.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    ScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    // The data root is prepared in the temporary directory and made current before any layout path
    // is built.
    DataRoot::prepare(dir.path());
    DataRoot::setCurrent(dir.path());

    QElapsedTimer t;
    t.start();
    // Each round builds into a new QWidget that is destroyed at the end of the round, so layout
    // reading and control construction are timed together.
    for (int i = 0; i < rounds; ++i) {
        QWidget form;
        buildTemplateControls(readEntryLayout(LayoutPaths::entry(QStringLiteral("00000.xml"))), &form, nullptr, {});
    }
    std::printf("entry layout read + controls built: %.3f ms per window (%d rounds)\n", ms(t) / rounds, rounds);

    // One lasting form whose controls c serve both the placement rounds and the print jobs.
    QWidget form;
    const TemplateControls c =
        buildTemplateControls(readEntryLayout(LayoutPaths::entry(QStringLiteral("00000.xml"))), &form, nullptr, {});
    fill(form);
    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(kPrinterDpi);
    // Print metrics are computed once, outside the timer, for the high-resolution printer set to
    // kPrinterDpi.
    const PrintMetrics m = printMetricsFor(&form, printer);
    t.restart();
    int texts = 0;
    // Every round does the same work, so texts ends up holding the count placed in the last round.
    for (int i = 0; i < rounds; ++i)
        texts = int(placeInvoiceTexts(readPrintLayout(LayoutPaths::print(QStringLiteral("00000"))), c.controls,
                                      {QStringLiteral("00000"), false}, m)
                        .size());
    std::printf("print layout read + %d values placed: %.3f ms per invoice\n", texts, ms(t) / rounds);

    // The print/pdf setting points into the temporary directory.
    LocalConfig::setValue(QStringLiteral("print/pdf"), dir.filePath(QStringLiteral("pdf/")));
    // A tenth of the rounds as whole print jobs, at least one: 200 rounds give 20 jobs, and 5
    // rounds give 1.
    const int jobs = std::max(1, rounds / 10);
    t.restart();
    for (int i = 0; i < jobs; ++i)
        InvoicePrinter::PrintInvoice(&form, c.controls, {QStringLiteral("00000"), false});
    std::printf("whole print job to PDF: %.3f ms per invoice (%d jobs)\n", ms(t) / jobs, jobs);
    return 0;
}
