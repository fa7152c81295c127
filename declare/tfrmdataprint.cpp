/*
 * Shows the built report lines on a white page inside a scroll area, and prints them. The Page
 * widget keeps its own copy of the lines and repaints them through MachineReport::draw with its
 * widget font. Printing draws the same lines with MachineReport::draw on a QPrinter, after the
 * shared printer setup dialog. When Printing names a PDF file for this window title, output goes
 * to that file instead.
 */
#include "declare/tfrmdataprint.h"

#include "core/dialogs/dialogservice.h"
#include "core/widgets/printing.h"
#include "declare/machinereport.h"

#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The white page on which the report is drawn.
class Page : public QWidget {
public:
    Page(const QStringList& lines, QWidget* parent) : QWidget(parent), lines_(lines)
    {
        setObjectName(QStringLiteral("pnlPage"));
        // The height grows by 22 px per line on top of 60 px, e.g. 30 lines give 60 + 660 = 720
        // px; beyond the window size the scroll area scrolls rather than squeezing the page.
        setMinimumSize(760, 60 + int(lines.size()) * 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        // On screen, drawing starts at the page's own origin; the printed copy is shifted instead.
        MachineReport::draw(p, QPoint(0, 0), lines_, font());
    }

private:
    QStringList lines_;
};
} // namespace

TfrmDataPrint::TfrmDataPrint(const QStringList& lines, QWidget* parent) : QDialog(parent), lines_(lines)
{
    setObjectName(QStringLiteral("TfrmDataPrint"));
    setWindowTitle(QStringLiteral("机器数据报表打印"));
    setModal(true);
    resize(820, 640);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    tlbbPrint = new QToolButton(bar);
    tlbbPrint->setObjectName(QStringLiteral("tlbbPrint"));
    tlbbPrint->setText(QStringLiteral("打印(&P)"));
    tlbbExit = new QToolButton(bar);
    tlbbExit->setObjectName(QStringLiteral("tlbbExit"));
    tlbbExit->setText(QStringLiteral("退出(&C)"));
    bar->addWidget(tlbbPrint);
    bar->addWidget(tlbbExit);
    top->addWidget(bar);
    auto* scroll = new QScrollArea(this);
    pnlPage = new Page(lines_, scroll);
    scroll->setWidget(pnlPage);
    // With widgetResizable the page can grow to fill the area but never below its minimum size.
    scroll->setWidgetResizable(true);
    top->addWidget(scroll, 1);
    connect(tlbbPrint, &QToolButton::clicked, this, &TfrmDataPrint::tlbbPrintClick);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::accept);
}

void TfrmDataPrint::tlbbPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // An empty name leaves the output as chosen in printer setup.
    const QString pdf = Printing::configuredPdfFile(windowTitle());
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }
    // A cancelled setup returns quietly, with no printing and no error.
    if (!DialogService::instance().printerSetup(this, &printer))
        return;
    if (!printOn(printer))
        Dialogs::error(this, QStringLiteral("打印机无法打开,报表没有打印!"));
}

bool TfrmDataPrint::printOn(QPrinter& printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    // The page's place on the window, scaled from screen to printer resolution.
    const double sx = double(printer.logicalDpiX()) / pnlPage->logicalDpiX();
    const double sy = double(printer.logicalDpiY()) / pnlPage->logicalDpiY();
    // The page's top-left within this dialog, below the toolbar, so the printout keeps the same
    // offset as the window.
    const QPoint at = pnlPage->mapTo(this, QPoint(0, 0));
    MachineReport::draw(p, QPoint(int(at.x() * sx), int(at.y() * sy)), lines_, Printing::font(pnlPage->font()));
    // The result of end() is returned, so a job that fails to finish also reports false.
    return p.end();
}
