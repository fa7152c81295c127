/*
 * Turns an invoice window's control values into positioned text and draws it on a printer or PDF.
 * printItemValue picks each item's value and wrap mode, and placeInvoiceTexts wraps, shrinks and
 * places it with PrintMetrics. PrintMetrics holds the printer-over-screen scales plus the window
 * font's character width and height, in template units. drawPlacedTexts then paints the result.
 * PrintInvoice and printTestPage each prepare the printer, run the set-up dialog, set the paper
 * and reset the resolution before painting.
 */
#include "print/invoiceprinter.h"

#include "core/dialogs/dialogservice.h"
#include "core/errorreport.h"
#include "core/helpers/helpers.h"
#include "core/localconfig.h"
#include "core/logging.h"
#include "core/widgets/printing.h"
#include "print/templatebuilder.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMetaObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QWidget>
#include <cmath>

namespace {
// Items of this table are centred in their box when they print as one line at full size.
const QString kItemsTable = QStringLiteral("fp_itemsnew");

// Labels with these names print nothing, and the test page skips these items.
bool isCodeOrNumber(const QString& name)
{
    return name == QStringLiteral("发票代码") || name == QStringLiteral("发票号码");
}

// Numeric value of a field's text; false when it is not a number.
bool numberOf(const QString& text, double* v)
{
    bool ok = false;
    *v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*v);
}

// The numbered rules run in order, and each may overwrite the result of the one before.
PrintValue editValue(const TMyEdit* e, const PrintItem& item)
{
    PrintValue v;
    const QString text = e->text();
    const QString& name = e->props.Name;
    // Quantity fields skip rule 2 and use rule 3, which applies even when the field has no
    // decimals.
    const bool quantity = name.contains(QStringLiteral("数量"));
    double n = 0;
    const bool numeric = numberOf(text, &n);
    // 1. the untouched decimal field prints nothing
    v.text = (e->props.DotMax > 0 && text == e->zeroText()) ? QString() : text;
    // 2. a zero decimal value prints nothing
    if (e->props.DotMax > 0 && !quantity && numeric && n == 0)
        v.text.clear();
    // 3. nor does a zero quantity
    if (quantity && !text.isEmpty() && numeric && n == 0)
        v.text.clear();
    // 4. prices and amounts with the field's decimals, read as four-decimal currency
    if ((name.contains(QStringLiteral("单价")) || name.contains(QStringLiteral("金额"))) && !v.text.isEmpty() && numeric) {
        // Rounds to four decimals, then prints with the field's decimals. For example, 3.14159
        // with DotMax 2 becomes 3.1416 and prints 3.14. A DotMax below zero prints no decimals.
        const double currency = std::nearbyint(n * 10000.0) / 10000.0;
        v.text = QString::number(currency, 'f', std::max(0, e->props.DotMax));
    }
    // 5. the invoice date in full
    if (name == QStringLiteral("开票日期") && !v.text.isEmpty()) {
        const QDate d = QDate::fromString(v.text.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            v.text = d.toString(QStringLiteral("yyyy年MM月dd日"));
    }
    // 6. names, specifications and units wrap without the spacing step
    if (item.Field == QStringLiteral("gcmc") || item.Field == QStringLiteral("gg") || item.Field == QStringLiteral("dw")) {
        // The raw text comes back here, so a zero or untouched value in these fields still prints,
        // with no rounding from rule 4.
        v.text = text;
        v.split = SplitMode::Plain;
    }
    // 7. seller and payee names wrap with it
    if (name == QStringLiteral("出售单位或个人名称") || name == QStringLiteral("收款单位名称"))
        v.split = SplitMode::Spaced;
    return v;
}
} // namespace

// Counts a surrogate pair once: its high half is above 0x7F and adds 2, and its low half is
// skipped. For example, "A中" is 3.
int gbkWidth(const QString& text)
{
    int w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size())
            ++i;
        w += c.unicode() < 0x80 ? 1 : 2;
    }
    return w;
}

// Every control with the item's name is examined, and a later edit, combo, picker, memo or mask
// edit overwrites an earlier value. A label ends the scan for a Static item and is skipped for any
// other kind.
PrintValue printItemValue(const PrintItem& item, const QList<TemplateControl*>& controls, const PrintContext& ctx)
{
    PrintValue v;
    for (TemplateControl* c : controls) {
        if (!c || c->props.Name != item.Name)
            continue;
        if (auto* l = dynamic_cast<TMyLabel*>(c)) {
            if (item.element != LayoutKind::Static)
                continue;
            v = {};
            const QString caption = l->text();
            // Captions with this marker, and code or number labels, print nothing but still end
            // the scan.
            if (!caption.contains(QStringLiteral("原发票号")) && !isCodeOrNumber(l->props.Name))
                v.text = caption;
            break;
        }
        if (auto* e = dynamic_cast<TMyEdit*>(c)) {
            v = editValue(e, item);
            // For this kind code the payer wraps with the spacing step, whatever mode the edit's
            // own rules chose.
            if (item.Name == QStringLiteral("付款单位") && ctx.KindCode == QStringLiteral("00001"))
                v.split = SplitMode::Spaced;
        } else if (auto* cb = dynamic_cast<TMyComboBox*>(c)) {
            v = {};
            // A combo of this name prints nothing, though the field check below can still set its
            // split mode.
            if (cb->props.Name != QStringLiteral("结算方式选项"))
                v.text = cb->currentText();
            if (item.Field == QStringLiteral("xmzy") || item.Field == QStringLiteral("fkhm") || item.Field == QStringLiteral("xmmc"))
                v.split = SplitMode::Spaced;
        } else if (auto* dp = dynamic_cast<TMyDatetimePicker*>(c)) {
            v = {dp->date().toString(QStringLiteral("yyyy-MM-dd")), SplitMode::None};
        } else if (auto* m = dynamic_cast<TMyMemo*>(c)) {
            v = {m->toPlainText(), SplitMode::Spaced};
        } else if (auto* d = dynamic_cast<TMyMaskEdit*>(c)) {
            const QString t = d->maskText();
            v = {t == TMyMaskEdit::kBlankDate ? QString() : t, SplitMode::None};
        }
    }
    // Applied after the scan, so the currency sign replaces any control value for this item.
    if (item.Name == QStringLiteral("￥"))
        v = {ctx.Dollar ? QStringLiteral("$") : QStringLiteral("￥"), SplitMode::None};
    return v;
}

// The line count uses the unspaced width. For example, W 10 and 23 bytes give n 3, so the text is
// spaced and cut; 10 bytes give n 1 and return the value whole.
QStringList splitPrintLines(const QString& value, int W, bool spaced)
{
    W = std::max(W, 1); // a box narrower than one character still takes one per line
    const int len = gbkWidth(value);
    const int n = len / W + (len % W ? 1 : 0);
    if (n <= 1)
        return {value};
    const QString text = spaced ? PadForDoubleByte(value) : value;
    // W rounds up to even so a line of double-byte characters can fill it. For example, W 7 gives
    // N 8, and a 2-byte character that would pass 8 starts the next line.
    const int N = W + (W % 2);
    QStringList lines;
    QString line;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        const int w = gbkWidth(ch);
        // The empty-line check keeps a character wider than N on a line of its own instead of
        // pushing an empty line before it.
        if (used + w > N && !line.isEmpty()) {
            lines << line;
            line.clear();
            used = 0;
        }
        line += ch;
        used += w;
    }
    if (!line.isEmpty())
        lines << line;
    if (lines.size() > kMaxPrintLines) {
        Log::error(QStringLiteral("打印内容超过%1行, 其余未打印: %2").arg(kMaxPrintLines).arg(value));
        lines = lines.mid(0, kMaxPrintLines);
    }
    return lines;
}

namespace {
// Scales a template coordinate to printer pixels and adds the offset at 10 pixels per millimetre.
// For example, x0 100 with Sx 254/96 and left 3 gives 265 + 30 = 295.
int baseX(int x0, const PrintMetrics& m, int left) { return roundHalfEven(x0 * m.Sx) + left * 10; }
int baseY(double y, const PrintMetrics& m, int top) { return roundHalfEven(y * m.Sy) + top * 10; }

// Centred in the box: p characters of the screen font in from x0 (p may be negative).
int centredX(const PrintItem& it, const QString& text, const PrintMetrics& m, int left)
{
    const int A = std::max(m.A, 1);
    const int W = (it.x1 - it.x0) / A;
    // For example, a box 120 wide with A 6 gives W 20, and an 8-byte text gives p 6 and starts 36
    // units in. A text wider than the box gives a negative p and starts left of x0.
    const int p = (W - gbkWidth(text)) / 2;
    return roundHalfEven((it.x0 + p * A) * m.Sx) + left * 10;
}

PlacedText placed(const PrintItem& it, const QString& text, int x, int y, double scale = 1.0)
{
    return {it.Name, text, it.FontFace, it.FontSize, x, y, scale};
}

// The lines of a value W characters wide: every paragraph of a memo wraps on its own.
QStringList wrapLines(const QString& text, int W, bool spaced)
{
    QStringList lines;
    for (const QString& para : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        lines += splitPrintLines(para, W, spaced);
    // A trailing newline leaves an empty last paragraph, which is dropped here. The cap runs again
    // because the paragraphs together can pass it.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() > kMaxPrintLines)
        lines = lines.mid(0, kMaxPrintLines);
    return lines;
}

struct BoxLines {
    QStringList lines;
    double scale = 1.0;
};

// The lines of a value inside its box: at full size when one line does or the lines fit the
// box's height, else in a font shrunk in steps to kMinPrintScale; what then still does not fit
// is cut.
BoxLines linesInBox(const PrintItem& it, const QString& text, bool spaced, const PrintMetrics& m)
{
    const double A = std::max(m.A, 1);
    const double H = std::max(m.H, 1);
    const int height = it.y1 - it.y0;
    BoxLines b;
    // Tries scales 1.0, 0.9 down to 0.5; a smaller scale fits more characters on a line and gives
    // a smaller pitch. For example, with H 12 and a box 60 high, five lines need 60 and fit at
    // 1.0, while six need 72 and the next step wraps again.
    for (int step = 10; step >= int(kMinPrintScale * 10); --step) {
        b.scale = step / 10.0;
        b.lines = wrapLines(text, int((it.x1 - it.x0) / (A * b.scale)), spaced);
        if (b.lines.size() <= 1 || b.lines.size() * H * b.scale <= height)
            return b;
    }
    // After the loop, b holds the 0.5 wrap. For example, height 30 and H 12 give a pitch of 6 and
    // room for 5 lines.
    const int fit = std::max(1, int(height / (H * b.scale)));
    if (b.lines.size() > fit) {
        Log::error(QStringLiteral("打印内容超出%1的框, 其余未打印: %2").arg(it.Name, b.lines.mid(fit).join(QString())));
        b.lines = b.lines.mid(0, fit);
    }
    return b;
}
} // namespace

QList<PlacedText> placeInvoiceTexts(const PrintLayout& layout, const QList<TemplateControl*>& controls,
                                    const PrintContext& ctx, const PrintMetrics& m)
{
    QList<PlacedText> out;
    for (const PrintItem& it : layout.items) {
        // Used only for a single line: a memo's line sits at the box top, and other kinds have
        // their top edge at the box's vertical middle.
        const int y = it.element == LayoutKind::Memo ? it.y0 : (it.y0 + it.y1) / 2;
        const PrintValue v = printItemValue(it, controls, ctx);
        // An empty value places nothing, so an item that no control matches prints nothing, apart
        // from the currency sign.
        if (v.text.isEmpty())
            continue;
        BoxLines b;
        if (v.split == SplitMode::None)
            b.lines << v.text;
        else
            b = linesInBox(it, v.text, v.split == SplitMode::Spaced, m);
        const QStringList& lines = b.lines;
        if (lines.size() > 1) {
            // stacked inside the box: a memo from its top, other kinds around its middle
            const double pitch = m.H * b.scale;
            // For example, y0 100, y1 160 and three lines at pitch 12 give a top of 100 + (60 -
            // 36) / 2 = 112.
            const double top =
                it.element == LayoutKind::Memo ? it.y0 : it.y0 + ((it.y1 - it.y0) - lines.size() * pitch) / 2;
            // An empty line, such as a blank memo paragraph, still takes its slot so later lines
            // keep their place.
            for (int k = 0; k < lines.size(); ++k)
                if (!lines[k].isEmpty())
                    out << placed(it, lines[k], baseX(it.x0, m, layout.LEFT), baseY(top + k * pitch, m, layout.TOP),
                                  b.scale);
        } else if (!lines.isEmpty()) {
            // one line in a smaller font starts at the box's left edge, as wrapped lines do
            const int x = it.Table == kItemsTable && b.scale == 1.0 ? centredX(it, lines[0], m, layout.LEFT)
                                                                    : baseX(it.x0, m, layout.LEFT);
            out << placed(it, lines[0], x, baseY(y, m, layout.TOP), b.scale);
        }
    }
    return out;
}

// Uses the item names and the caller's offsets instead of the layout's LEFT and TOP, and wraps
// nothing.
QList<PlacedText> placeTemplateTestTexts(const PrintLayout& layout, const PrintMetrics& m, int left, int top)
{
    QList<PlacedText> out;
    for (const PrintItem& it : layout.items) {
        if (isCodeOrNumber(it.Name))
            continue;
        const int y = (it.y0 + it.y1) / 2;
        const int x = it.Table == kItemsTable ? centredX(it, it.Name, m, left) : baseX(it.x0, m, left);
        out << placed(it, it.Name, x, baseY(y, m, top));
    }
    return out;
}


PrintMetrics printMetricsFor(const QWidget* window, const QPrinter& printer)
{
    PrintMetrics m;
    // With no window, or a resolution of zero or less, 96 is used for the screen. For example, a
    // 254 dpi printer then gives Sx of about 2.65.
    const int sx = window ? window->logicalDpiX() : 96;
    const int sy = window ? window->logicalDpiY() : 96;
    m.Sx = double(printer.logicalDpiX()) / (sx > 0 ? sx : 96);
    m.Sy = double(printer.logicalDpiY()) / (sy > 0 ? sy : 96);
    const QFontMetrics fm(window ? window->font() : QFont());
    m.A = std::max(1, fm.averageCharWidth());
    m.H = std::max(1, fm.height());
    return m;
}

void drawPlacedTexts(QPainter& painter, const QList<PlacedText>& texts)
{
    for (const PlacedText& t : texts) {
        QFont f = Printing::font(t.FontFace);
        f.setPointSizeF(std::max(1.0, t.FontSize * t.scale));
        painter.setFont(f);
        const QFontMetrics fm(f, painter.device());
        // Adding the ascent turns the top-left position into the baseline that drawText expects.
        painter.drawText(QPoint(t.x, t.y + fm.ascent()), t.text);
    }
}

bool printTestPage(QWidget* window, const PrintLayout& layout, int left, int top, const QString& jobName)
{
    QPrinter printer(QPrinter::HighResolution);
    PrintOutput::preparePrinter(printer, jobName);
    if (!DialogService::instance().printerSetup(window, &printer))
        return false;
    SetPaperSize(printer, layout.PaperX, layout.PaperY);
    // Set again after the set-up dialog and the paper size so positions keep 10 printer pixels to
    // the millimetre.
    printer.setResolution(kPrinterDpi);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QStringLiteral("打印机无法开始打印: %1").arg(printer.printerName()).toStdString());
    PrintMetrics m = printMetricsFor(window, printer);
    // centring counts in characters of the printer's own font, taken before any item font is set
    const int printerA = std::max(1, QFontMetrics(painter.font(), &printer).averageCharWidth());
    // Converts the printer's character width back to template units. For example, 26 pixels over
    // Sx 2.65 give A 10.
    m.A = std::max(1, roundHalfEven(printerA / m.Sx));
    drawPlacedTexts(painter, placeTemplateTestTexts(layout, m, left, top));
    if (!painter.end())
        throw std::runtime_error("打印失败");
    return true;
}

void SetPaperSize(QPrinter& printer, int width, int length)
{
    // Tenths of a millimetre become millimetres; for example, 2410 by 1400 gives a 241 by 140 mm
    // page. Zero margins make layout positions count from the paper edge.
    const QPageSize size(QSizeF(width / 10.0, length / 10.0), QPageSize::Millimeter, QStringLiteral("invoice"),
                         QPageSize::ExactMatch);
    printer.setPageSize(size);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setPaperSource(QPrinter::Manual);
}

namespace PrintOutput {
namespace {
// Set only when a job goes to PDF, so a later printer job leaves the old name in place.
QString g_lastPdf;
}

bool printerAvailable()
{
    return !LocalConfig::pdfOutput().isEmpty() || !QPrinterInfo::availablePrinters().isEmpty();
}

void preparePrinter(QPrinter& printer, const QString& jobName)
{
    printer.setResolution(kPrinterDpi);
    printer.setFullPage(true);
    printer.setDocName(jobName);
    const QString pdf = Printing::configuredPdfFile(jobName);
    if (pdf.isEmpty())
        return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    g_lastPdf = pdf;
}

QString lastPdfFile() { return g_lastPdf; }
} // namespace PrintOutput

namespace InvoicePrinter {
PrintResult PrintInvoice(QWidget* window, const QList<TemplateControl*>& controls, const PrintContext& ctx)
{
    const QString path = LayoutPaths::print(ctx.KindCode);
    // Checked before the set-up dialog, so a missing layout never asks for a printer. The close is
    // queued so it runs after this call returns.
    if (!QFileInfo::exists(path)) {
        Dialogs::info(window, QStringLiteral("模板文件不存在!"));
        if (window)
            QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
        return PrintResult::NoLayout;
    }
    QPrinter printer(QPrinter::HighResolution);
    PrintOutput::preparePrinter(printer, QStringLiteral("invoice-") + ctx.KindCode);
    if (!DialogService::instance().printerSetup(window, &printer))
        return PrintResult::Cancelled;
    // Becomes Printed only when the lambda reaches its last line, so anything thrown inside leaves
    // it Failed.
    PrintResult result = PrintResult::Failed;
    runReportingErrors(window, [&] {
        // Read inside the lambda so a bad layout is handled the same way as a printer that cannot
        // start.
        const PrintLayout layout = readPrintLayout(path);
        SetPaperSize(printer, layout.PaperX, layout.PaperY);
        printer.setResolution(kPrinterDpi);
        QPainter painter;
        if (!painter.begin(&printer))
            throw std::runtime_error(QStringLiteral("打印机无法开始打印: %1").arg(printer.printerName()).toStdString());
        const PrintMetrics m = printMetricsFor(window, printer);
        drawPlacedTexts(painter, placeInvoiceTexts(layout, controls, ctx, m));
        if (!painter.end())
            throw std::runtime_error("打印失败");
        result = PrintResult::Printed;
    });
    return result;
}
} // namespace InvoicePrinter
