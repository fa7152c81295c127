#include "reports/bandedreport.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace Report {

struct BandedReport::Metrics {
    double dpi = 1200;
    QRectF content;             // page minus margins, device units
    QList<double> titleHeights; // one per title line
    double titleHeight = 0;
    double headerHeight = 0;
    double rowHeight = 0;
    double summaryHeight = 0;
    double footerHeight = 0;
    QList<double> columnWidths; // device units, filling the content width
};

namespace {

QFont baseFont(const PageSetup& page)
{
    QFont f(page.fontFamily);
    f.setPointSizeF(page.pointSize);
    return f;
}

QFont cellFont(const Cell& c, const QFont& base)
{
    QFont f = base;
    if (!c.family.isEmpty())
        f.setFamily(c.family);
    if (c.pointSize > 0)
        f.setPointSizeF(c.pointSize);
    if (c.bold)
        f.setBold(true);
    return f;
}

double lineHeight(const QFont& f, QPrinter* printer)
{
    return QFontMetricsF(f, printer).height() * 1.35;
}

double lineHeight(const Line& line, const QFont& base, QPrinter* printer)
{
    double h = lineHeight(base, printer);
    for (const Cell& c : line)
        h = std::max(h, lineHeight(cellFont(c, base), printer));
    return h;
}

} // namespace

void BandedReport::setUpPrinter(QPrinter* printer) const
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(page.orientation);
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!caption.isEmpty())
        printer->setDocName(caption);
}

BandedReport::Metrics BandedReport::measure(QPrinter* printer) const
{
    Metrics m;
    m.dpi = printer->resolution();
    const QRectF full = printer->pageLayout().fullRectPixels(printer->resolution());
    const double margin = page.marginMm * m.dpi / 25.4;
    m.content = full.adjusted(margin, margin, -margin, -margin);
    const QFont base = baseFont(page);
    for (const Line& line : title) {
        const double h = lineHeight(line, base, printer);
        m.titleHeights << h;
        m.titleHeight += h;
    }
    if (!title.isEmpty())
        m.titleHeight += lineHeight(base, printer) * 0.5;
    m.rowHeight = lineHeight(base, printer);
    m.headerHeight = columns.isEmpty() ? 0 : m.rowHeight * 1.2;
    m.summaryHeight = summaryRow.isEmpty() ? 0 : m.rowHeight * 1.2;
    for (const Line& line : summary)
        m.summaryHeight += lineHeight(line, base, printer);
    if (!summary.isEmpty() || !summaryRow.isEmpty())
        m.summaryHeight += m.rowHeight * 0.5;
    m.footerHeight = footer.isEmpty() ? 0 : m.rowHeight * 1.5;
    double total = 0;
    for (const Column& c : columns)
        total += std::max(0.0, c.widthMm);
    for (const Column& c : columns)
        m.columnWidths << (total > 0 ? m.content.width() * std::max(0.0, c.widthMm) / total : 0);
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
        const int fit = std::max(1, int(std::floor((bottom - y) / m.rowHeight)));
        const int end = std::min(rowCount, row + fit);
        pages.append({row, end});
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
    return int(paginate(measure(printer), &own).size());
}

int BandedReport::paint(QPrinter* printer) const
{
    const Metrics m = measure(printer);
    bool summaryOwnPage = false;
    const QList<QPair<int, int>> pages = paginate(m, &summaryOwnPage);
    QPainter p;
    if (!p.begin(printer))
        return 0;
    const QFont base = baseFont(page);
    const double pad = 1.0 * m.dpi / 25.4; // 1 mm inside each cell
    const double penWidth = std::max(1.0, 0.2 * m.dpi / 25.4);
    QPen pen(Qt::black);
    pen.setWidthF(penWidth);

    auto drawLine = [&](const Line& line, double y, double h) {
        if (line.isEmpty())
            return;
        const double w = m.content.width() / line.size();
        for (int i = 0; i < line.size(); ++i) {
            const Cell& c = line[i];
            p.setFont(cellFont(c, base));
            const QRectF r(m.content.left() + i * w, y, w, h);
            p.drawText(r, c.align | Qt::AlignVCenter, c.text);
        }
    };
    auto drawFramedRow = [&](const QStringList& texts, double y, double h, bool header) {
        double x = m.content.left();
        p.setPen(pen);
        p.drawRect(QRectF(m.content.left(), y, m.content.width(), h));
        for (int i = 0; i < columns.size(); ++i) {
            const double w = m.columnWidths[i];
            if (i > 0)
                p.drawLine(QPointF(x, y), QPointF(x, y + h));
            const QRectF r(x + pad, y, std::max(0.0, w - 2 * pad), h);
            const QString text = p.fontMetrics().elidedText(texts.value(i), Qt::ElideRight, int(r.width()));
            p.drawText(r, (header ? Qt::AlignHCenter : columns[i].align) | Qt::AlignVCenter, text);
            x += w;
        }
    };

    for (int pageNo = 0; pageNo < pages.size(); ++pageNo) {
        if (pageNo > 0)
            printer->newPage();
        double y = m.content.top();
        if (pageNo == 0) {
            for (int i = 0; i < title.size(); ++i) {
                drawLine(title[i], y, m.titleHeights[i]);
                y += m.titleHeights[i];
            }
            y = m.content.top() + m.titleHeight;
        }
        const auto [first, end] = pages[pageNo];
        const bool summaryOnly = summaryOwnPage && pageNo == pages.size() - 1;
        if (!columns.isEmpty() && !summaryOnly) {
            QStringList captions;
            for (const Column& c : columns)
                captions << c.caption;
            p.setFont(base);
            drawFramedRow(captions, y, m.headerHeight, true);
            y += m.headerHeight;
        }
        p.setFont(base);
        for (int row = first; row < end; ++row) {
            double x = m.content.left();
            for (int i = 0; i < columns.size(); ++i) {
                const double w = m.columnWidths[i];
                const QRectF r(x + pad, y, std::max(0.0, w - 2 * pad), m.rowHeight);
                const QString text = columns[i].value ? columns[i].value(row) : QString();
                p.drawText(r, columns[i].align | Qt::AlignVCenter,
                           p.fontMetrics().elidedText(text, Qt::ElideRight, int(r.width())));
                x += w;
            }
            y += m.rowHeight;
        }
        if (pageNo == pages.size() - 1) {
            y += m.rowHeight * 0.5;
            if (!summaryRow.isEmpty()) {
                p.setFont(base);
                drawFramedRow(summaryRow, y, m.rowHeight * 1.2, false);
                y += m.rowHeight * 1.2;
            }
            for (const Line& line : summary) {
                const double h = lineHeight(line, base, printer);
                drawLine(line, y, h);
                y += h;
            }
        }
        if (!footer.isEmpty()) {
            p.setFont(base);
            const QRectF r(m.content.left(), m.content.bottom() - m.footerHeight, m.content.width(), m.footerHeight);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom,
                       QString(footer).replace(QStringLiteral("%1"), QString::number(pageNo + 1))
                           .replace(QStringLiteral("%2"), QString::number(pages.size())));
        }
    }
    p.end();
    return int(pages.size());
}

bool BandedReport::printToPdf(const QString& fileName, QString* error) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    setUpPrinter(&printer);
    if (paint(&printer) == 0 || !QFileInfo(fileName).isFile()) {
        if (error)
            *error = QStringLiteral("无法写入文件: ") + fileName;
        return false;
    }
    return true;
}

} // namespace Report
