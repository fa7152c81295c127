#pragma once
// Rendering an invoice onto the printer through the print layout of its kind (PrintInvoice), the
// paper size (SetPaperSize), and where print jobs go (a printer, or the configured PDF output).
//
// The invoice window calls
//     InvoicePrinter::PrintInvoice(this, controls_.controls, {KindCode, dollarSign});
// which reads Template/<KindCode>.xml, shows the printer set-up through the dialog service and
// prints every item's value at its place. The value rules, the line splitting and the positions
// are plain functions below so tests reach them without a printer.
//
// Units: layout boxes are template units (screen pixels at the screen's resolution). The printer
// runs at kPrinterDpi, so one unit of the offsets LEFT/TOP (10 device pixels) is one millimetre.
#include "print/layoutfile.h"
#include "print/templatecontrols.h"

#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;
class QWidget;

inline constexpr int kPrinterDpi = 254;
inline constexpr int kMaxPrintLines = 11;

enum class SplitMode { None, Plain, Spaced };

struct PrintValue {
    QString text;
    SplitMode split = SplitMode::None;
};

struct PrintContext {
    QString KindCode;
    bool Dollar = false; // settlement currency "美元": the "￥" items print "$"
};

// Scale factors (printer over screen resolution) and the screen font's average character width A
// and height H, in template units.
struct PrintMetrics {
    double Sx = 1.0;
    double Sy = 1.0;
    int A = 6;
    int H = 12;
};

struct PlacedText {
    QString Name;     // item name
    QString text;
    QString FontFace;
    int FontSize = 0; // points
    int x = 0;        // top-left corner of the text, printer device pixels
    int y = 0;
    double scale = 1.0; // of FontSize: a value wrapped into a box too low for it prints smaller
};

// Bytes of the text in GBK: 1 for ASCII, 2 for everything else.
int gbkWidth(const QString& text);

// The value of one print item, from the controls in creation order.
PrintValue printItemValue(const PrintItem& item, const QList<TemplateControl*>& controls, const PrintContext& ctx);

// The lines of a value in a box `W` characters wide. One line when it fits; otherwise lines of at
// most N bytes (N = W, or W + 1 when W is odd), after the double-byte spacing step when `spaced`.
// Lines break between characters, never inside one; at most kMaxPrintLines lines.
QStringList splitPrintLines(const QString& value, int W, bool spaced);

// Smallest font scale a wrapped value is shrunk to so that its lines stay inside their box.
inline constexpr double kMinPrintScale = 0.5;

// Every text the invoice prints and where. A value that needs more than one line stays inside
// its box: its lines are stacked within the box's height, in a smaller font (more characters to
// a line, less space between lines) when they do not fit at full size, and cut when they do not
// fit even at kMinPrintScale; it never runs over another box.
QList<PlacedText> placeInvoiceTexts(const PrintLayout& layout, const QList<TemplateControl*>& controls,
                                    const PrintContext& ctx, const PrintMetrics& m);
// The test page of a print layout, the one page that the template editor and the print setup both
// print: every item's name at its place (centred for "fp_itemsnew", as an invoice centres its
// values there), except the code and number items.
QList<PlacedText> placeTemplateTestTexts(const PrintLayout& layout, const PrintMetrics& m, int left, int top);

// Metrics for a window: its resolution and font against the printer's resolution.
PrintMetrics printMetricsFor(const QWidget* window, const QPrinter& printer);

// Draws the texts, each with its top-left corner at (x, y).
void drawPlacedTexts(QPainter& painter, const QList<PlacedText>& texts);

// Prints the test page of `layout` with the offsets `left`/`top` after the printer set-up (through
// the dialog service). False when the set-up was cancelled; throws when the printer cannot start.
bool printTestPage(QWidget* window, const PrintLayout& layout, int left, int top, const QString& jobName);

// Paper of width x length tenths of a millimetre, fed by hand.
void SetPaperSize(QPrinter& printer, int width, int length);

namespace PrintOutput {
// A printer is installed, or the PDF output is configured (local configuration print/pdf).
bool printerAvailable();
// Full-page printer at kPrinterDpi; sends the job to the PDF output when one is configured. A
// configured folder (an existing directory or a path ending in "/") gets one file per job.
void preparePrinter(QPrinter& printer, const QString& jobName);
// The PDF file of the last job sent to the PDF output ("" when none).
QString lastPdfFile();
} // namespace PrintOutput

enum class PrintResult { Printed, NoLayout, Cancelled, Failed };

namespace InvoicePrinter {
// PrintInvoice: missing layout -> "模板文件不存在!" and a close request posted to `window`;
// printer set-up cancelled -> nothing printed, no message; a bad layout or a printer that cannot
// start -> the general error report. Never throws.
PrintResult PrintInvoice(QWidget* window, const QList<TemplateControl*>& controls, const PrintContext& ctx);
} // namespace InvoicePrinter
