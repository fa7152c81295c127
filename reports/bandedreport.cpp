/*
 * Lays out and prints a banded table report: title lines on the first page, column header and
 * rows, a framed summary row and summary lines after the last row, and a footer on every page.
 * measure turns the page settings and content into device-unit Metrics (line heights, cell
 * padding, and column widths fitted to the content width). paginate splits the rows into page
 * ranges from those metrics, and paint draws from the same two results, so pageCount and paint
 * agree for the same device and page rectangle. setUpPrinter sets A4 with zero printer margins;
 * the report's own margin is applied inside measure.
 */
#include "reports/bandedreport.h"

#include "core/widgets/printing.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace Report {

struct BandedReport::Metrics {
    // measure replaces this with the device's logical vertical DPI; all the other lengths here are
    // in device units.
    double dpi = 1200;
    QRectF content;             // page minus margins, device units
    QList<double> titleHeights; // one per title line
    double titleHeight = 0;
    double headerHeight = 0;
    double rowHeight = 0;
    double summaryRowHeight = 0;
    double summaryHeight = 0;
    double footerHeight = 0;
    double pad = 0;             // inside each cell, on both sides
    QList<double> columnWidths; // device units, filling the content width
};

namespace {

QFont baseFont(const PageSetup& page) { return Printing::font(page.fontFamily, page.pointSize); }

QFont cellFont(const Cell& c, const QFont& base)
{
    QFont f = c.family.isEmpty() ? base : Printing::font(c.family, base.pointSizeF());
    if (c.pointSize > 0)
        f.setPointSizeF(c.pointSize);
    if (c.bold)
        f.setBold(true);
    return f;
}

// A line is the font's height plus 35% spacing.
double lineHeight(const QFont& f, QPaintDevice* device) { return QFontMetricsF(f, device).height() * 1.35; }

// A title or summary line is as tall as its tallest cell font, and never less than the base font's
// line.
double lineHeight(const Line& line, const QFont& base, QPaintDevice* device)
{
    double h = lineHeight(base, device);
    for (const Cell& c : line)
        h = std::max(h, lineHeight(cellFont(c, base), device));
    return h;
}

// The baseline that centres text of these ascent and descent in a band: the same for every
// piece of the band, whatever script or fallback face its text is drawn with.
double baseline(double top, double height, double ascent, double descent)
{
    // Example: top 100, height 60, ascent 30 and descent 10 give 100 + (60 − 40) / 2 + 30 = 140.
    return top + (height - (ascent + descent)) / 2 + ascent;
}

// Text placed in [left, left + width) by its horizontal alignment, on `base`; cut with an
// ellipsis only when it cannot fit.
void drawOnBaseline(QPainter& p, double left, double width, double base, Qt::Alignment align, const QString& text)
{
    // Empty text, or a cell with no room, draws nothing.
    if (text.isEmpty() || width <= 0)
        return;
    const QFontMetricsF fm(p.font(), p.device());
    QString shown = text;
    // Text is elided only when it is too wide, so text that fits is drawn unchanged.
    if (fm.horizontalAdvance(shown) > width)
        shown = fm.elidedText(text, Qt::ElideRight, width);
    const double advance = fm.horizontalAdvance(shown);
    double x = left;
    if (align & Qt::AlignRight)
        x = left + width - advance;
    else if (align & Qt::AlignHCenter)
        x = left + (width - advance) / 2;
    p.drawText(QPointF(x, base), shown);
}

// Widths that fill `total`: every column gets its natural width when they all fit, the space
// left over going by weight; otherwise the columns that fit their share by weight keep their
// natural width and the others share the rest by weight.
QList<double> fitWidths(const QList<double>& natural, const QList<double>& weights, double total)
{
    const int n = int(natural.size());
    QList<double> widths(n, 0);
    double sumNatural = 0, sumWeights = 0;
    for (int i = 0; i < n; ++i) {
        sumNatural += natural[i];
        sumWeights += weights[i];
    }
    if (n == 0)
        return widths;
    if (sumNatural <= total) {
        for (int i = 0; i < n; ++i)
            widths[i] = natural[i] + (total - sumNatural) * (sumWeights > 0 ? weights[i] / sumWeights : 1.0 / n);
        return widths;
    }
    QList<bool> fixed(n, false);
    // Each pass fixes at most one column, then recomputes the shares, because fixing a column
    // changes both the remaining space and the free weight. Natural widths [10, 80, 80], equal
    // weights and total 120: column 0 fits its share of 40, then the other two get 55 each.
    for (bool changed = true; changed;) {
        changed = false;
        double remaining = total, freeWeights = 0;
        for (int i = 0; i < n; ++i) {
            if (fixed[i])
                remaining -= natural[i];
            else
                freeWeights += weights[i];
        }
        for (int i = 0; i < n; ++i) {
            if (fixed[i])
                continue;
            const double share = remaining * (freeWeights > 0 ? weights[i] / freeWeights : 0);
            if (natural[i] <= share) {
                fixed[i] = true;
                changed = true;
                break;
            }
        }
        if (!changed)
            for (int i = 0; i < n; ++i)
                widths[i] = fixed[i] ? natural[i] : std::max(0.0, remaining * (freeWeights > 0 ? weights[i] / freeWeights : 0));
    }
    return widths;
}

} // namespace

void BandedReport::setUpPrinter(QPrinter* printer) const
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(page.orientation);
    // Full-page mode with zero margins makes the page rectangle the whole sheet; measure then
    // insets it by page.marginMm.
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!caption.isEmpty())
        printer->setDocName(caption);
}

BandedReport::Metrics BandedReport::measure(QPaintDevice* device, const QRectF& pageRect) const
{
    Metrics m;
    m.dpi = device->logicalDpiY();
    // Millimetres to device units: 10 mm at 1200 dpi is about 472.4.
    const double margin = page.marginMm * m.dpi / 25.4;
    m.content = pageRect.adjusted(margin, margin, -margin, -margin);
    m.pad = 1.0 * m.dpi / 25.4; // 1 mm
    const QFont base = baseFont(page);
    for (const Line& line : title) {
        const double h = lineHeight(line, base, device);
        m.titleHeights << h;
        m.titleHeight += h;
    }
    if (!title.isEmpty())
        m.titleHeight += lineHeight(base, device) * 0.5;
    m.rowHeight = lineHeight(base, device);
    // The header and the summary row are 1.2 rows tall, or zero when they have nothing to show.
    m.headerHeight = columns.isEmpty() ? 0 : m.rowHeight * 1.2;
    m.summaryRowHeight = summaryRow.isEmpty() && summaryLabel.isEmpty() ? 0 : m.rowHeight * 1.2;
    m.summaryHeight = m.summaryRowHeight;
    for (const Line& line : summary)
        m.summaryHeight += lineHeight(line, base, device);
    // The half-line gap before the summary is counted here because paint leaves the same gap above
    // it.
    if (m.summaryHeight > 0)
        m.summaryHeight += m.rowHeight * 0.5;
    m.footerHeight = footer.isEmpty() ? 0 : m.rowHeight * 1.5;

    // Each column as wide as its caption, its widest value and its summary text.
    const QFontMetricsF fm(base, device);
    const double gap = fm.horizontalAdvance(QStringLiteral("  "));
    QList<double> natural, weights;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        double w = fm.horizontalAdvance(c.caption);
        if (c.value)
            for (int row = 0; row < rowCount; ++row)
                w = std::max(w, fm.horizontalAdvance(c.value(row)));
        double summaryWidth = fm.horizontalAdvance(summaryRow.value(i));
        // The summary label is drawn inside the first column's summary cell, so its width plus a
        // two-space gap counts toward that column.
        if (i == 0 && !summaryLabel.isEmpty())
            summaryWidth += fm.horizontalAdvance(summaryLabel) + gap;
        w = std::max(w, summaryWidth);
        // Two paddings and half a padding more, rounded up.
        natural << std::ceil(w + 2 * m.pad + 0.5 * m.pad);
        // widthMm is used only as a weight for sharing space, never as a width.
        weights << std::max(0.0, c.widthMm);
    }
    m.columnWidths = fitWidths(natural, weights, m.content.width());
    return m;
}

// Rows [first, end) of every page; the summary follows the rows of the last page, or gets a page
// of its own when it does not fit there.
QList<QPair<int, int>> BandedReport::paginate(const Metrics& m, bool* summaryOwnPage) const
{
    QList<QPair<int, int>> pages;
    const double bottom = m.content.bottom() - m.footerHeight;
    int row = 0;
    double y = m.content.top() + m.titleHeight + m.headerHeight;
    do {
        // At least one row per page, even when none fits, so the loop always advances. With 1000
        // units free and rows 70 tall, 14 rows fit.
        const int fit = std::max(1, int(std::floor((bottom - y) / m.rowHeight)));
        const int end = std::min(rowCount, row + fit);
        pages.append({row, end});
        // Later pages have no title, so their rows start just below the header.
        if (end < rowCount)
            y = m.content.top() + m.headerHeight;
        else
            y += (end - row) * m.rowHeight;
        row = end;
    } while (row < rowCount);
    *summaryOwnPage = m.summaryHeight > 0 && y + m.summaryHeight > bottom;
    if (*summaryOwnPage)
        pages.append({rowCount, rowCount});
    return pages;
}

int BandedReport::pageCount(QPrinter* printer) const
{
    bool own = false;
    // Uses the same rectangle as paint(QPrinter*), so both give the same count.
    return int(paginate(measure(printer, printer->pageLayout().fullRectPixels(printer->resolution())), &own).size());
}

int BandedReport::paint(QPrinter* printer) const
{
    QPainter p;
    if (!p.begin(printer))
        return 0;
    // Page breaks go through the callback, so the painter overload can also draw on devices other
    // than a printer.
    const int pages = paint(p, printer->pageLayout().fullRectPixels(printer->resolution()),
                            [printer] { printer->newPage(); });
    // Returns 0 when the painter cannot begin or end on the printer.
    return p.end() ? pages : 0;
}

int BandedReport::paint(QPainter& p, const QRectF& pageRect, const std::function<void()>& newPage) const
{
    const Metrics m = measure(p.device(), pageRect);
    bool summaryOwnPage = false;
    const QList<QPair<int, int>> pages = paginate(m, &summaryOwnPage);
    const QFont base = baseFont(page);
    const QFontMetricsF baseMetrics(base, p.device());
    // The pen is 0.2 mm wide, but at least one device unit.
    const double penWidth = std::max(1.0, 0.2 * m.dpi / 25.4);
    QPen pen(Qt::black);
    pen.setWidthF(penWidth);
    p.setPen(pen);

    auto drawLine = [&](const Line& line, double y, double h) {
        if (line.isEmpty())
            return;
        double ascent = 0, descent = 0;
        for (const Cell& c : line) {
            const QFontMetricsF fm(cellFont(c, base), p.device());
            ascent = std::max(ascent, fm.ascent());
            descent = std::max(descent, fm.descent());
        }
        // One baseline from the largest ascent and descent in the line keeps cells with different
        // fonts aligned.
        const double at = baseline(y, h, ascent, descent);
        // The cells of a title or summary line share the content width equally.
        const double w = m.content.width() / line.size();
        for (int i = 0; i < line.size(); ++i) {
            p.setFont(cellFont(line[i], base));
            drawOnBaseline(p, m.content.left() + i * w, w, at, line[i].align, line[i].text);
        }
    };
    // One row of texts in the columns, on one baseline.
    auto drawCells = [&](const QStringList& texts, double y, double h, bool header) {
        p.setFont(base);
        const double at = baseline(y, h, baseMetrics.ascent(), baseMetrics.descent());
        double x = m.content.left();
        for (int i = 0; i < columns.size(); ++i) {
            const double w = m.columnWidths[i];
            // Header captions are centred; other cells follow their column's alignment, inset by
            // the padding on both sides.
            drawOnBaseline(p, x + m.pad, w - 2 * m.pad, at, header ? Qt::AlignHCenter : columns[i].align, texts.value(i));
            x += w;
        }
    };
    auto drawFrame = [&](double y, double h) {
        p.drawRect(QRectF(m.content.left(), y, m.content.width(), h));
        double x = m.content.left();
        for (int i = 0; i + 1 < columns.size(); ++i) {
            x += m.columnWidths[i];
            p.drawLine(QPointF(x, y), QPointF(x, y + h));
        }
    };

    for (int pageNo = 0; pageNo < pages.size(); ++pageNo) {
        if (pageNo > 0)
            newPage();
        double y = m.content.top();
        if (pageNo == 0) {
            for (int i = 0; i < title.size(); ++i) {
                drawLine(title[i], y, m.titleHeights[i]);
                y += m.titleHeights[i];
            }
            // Restarts at the full title height, including the half-line gap, to match paginate.
            y = m.content.top() + m.titleHeight;
        }
        const auto [first, end] = pages[pageNo];
        // A page that holds only the summary gets no header.
        const bool summaryOnly = summaryOwnPage && pageNo == pages.size() - 1;
        if (!columns.isEmpty() && !summaryOnly) {
            QStringList captions;
            for (const Column& c : columns)
                captions << c.caption;
            drawFrame(y, m.headerHeight);
            drawCells(captions, y, m.headerHeight, true);
            y += m.headerHeight;
        }
        for (int row = first; row < end; ++row) {
            QStringList texts;
            for (const Column& c : columns)
                texts << (c.value ? c.value(row) : QString());
            drawCells(texts, y, m.rowHeight, false);
            y += m.rowHeight;
        }
        if (pageNo == pages.size() - 1) {
            // The half-line gap before the summary, already counted in summaryHeight.
            y += m.rowHeight * 0.5;
            if (m.summaryRowHeight > 0) {
                drawFrame(y, m.summaryRowHeight);
                drawCells(summaryRow, y, m.summaryRowHeight, false);
                // The label shares the first cell with that column's summary text; measure
                // reserved width for both.
                if (!summaryLabel.isEmpty() && !columns.isEmpty())
                    drawOnBaseline(p, m.content.left() + m.pad, m.columnWidths[0] - 2 * m.pad,
                                   baseline(y, m.summaryRowHeight, baseMetrics.ascent(), baseMetrics.descent()),
                                   Qt::AlignLeft, summaryLabel);
                y += m.summaryRowHeight;
            }
            for (const Line& line : summary) {
                const double h = lineHeight(line, base, p.device());
                drawLine(line, y, h);
                y += h;
            }
        }
        if (!footer.isEmpty()) {
            p.setFont(base);
            const double top = m.content.bottom() - m.footerHeight;
            // The footer's baseline sits its descent plus 0.15 of a row above the band's bottom.
            const double at = top + m.footerHeight - baseMetrics.descent() - m.rowHeight * 0.15;
            // %1 becomes the page number and %2 the page count, so "%1/%2" on page 2 of 3 reads
            // "2/3".
            drawOnBaseline(p, m.content.left(), m.content.width(), at, Qt::AlignHCenter,
                           QString(footer)
                               .replace(QStringLiteral("%1"), QString::number(pageNo + 1))
                               .replace(QStringLiteral("%2"), QString::number(pages.size())));
        }
    }
    return int(pages.size());
}

bool BandedReport::printToPdf(const QString& fileName, QString* error) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    setUpPrinter(&printer);
    // Fails when nothing was painted, or when no file exists at that path afterwards.
    if (paint(&printer) == 0 || !QFileInfo(fileName).isFile()) {
        if (error)
            *error = QStringLiteral("无法写入文件: ") + fileName;
        return false;
    }
    return true;
}

} // namespace Report
