#pragma once
// A small banded report: title (first page), column header (every page), detail rows,
// summary (after the last row) and a page footer with the page number. A report is a
// declaration of its bands and columns; the renderer lays it out and paints it with QPainter
// onto a QPrinter (paper, PDF or the preview) or any other paint device.
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QPaintDevice;
class QPainter;
class QPrinter;

namespace Report {

// One piece of text; the pieces of a line share its width equally and its baseline.
struct Cell {
    Cell(QString text = {}, Qt::Alignment align = Qt::AlignLeft, bool bold = false, double pointSize = 0,
         QString family = {})
        : text(std::move(text)), align(align), bold(bold), pointSize(pointSize), family(std::move(family)) {}
    QString text;
    Qt::Alignment align;
    bool bold;
    double pointSize; // 0: the report's size
    QString family;   // empty: the report's font
};
using Line = QList<Cell>;

struct Column {
    QString caption;
    double widthMm = 20;  // weight of the column in the space its content leaves free
    Qt::Alignment align = Qt::AlignLeft;
    std::function<QString(int row)> value;
};

struct PageSetup {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginMm = 10;
    QString fontFamily = QStringLiteral("宋体");
    double pointSize = 9;
};

class BandedReport {
public:
    QString caption;          // caption of the preview window
    PageSetup page;
    QList<Line> title;        // first page only
    QList<Column> columns;    // each as wide as its widest text, the rest shared by weight
    int rowCount = 0;
    // Optional framed row under the columns: one text per column, in that column with its
    // alignment; the label sits at the left of the first column.
    QString summaryLabel;
    QStringList summaryRow;
    QList<Line> summary;      // lines after the last row (and the summary row)
    QString footer = QStringLiteral("页码 %1"); // %1 page number, %2 page count

    // Sets paper (A4), orientation and full-page mode.
    void setUpPrinter(QPrinter* printer) const;
    // Paints every page onto an already set-up printer; returns the page count.
    int paint(QPrinter* printer) const;
    // Paints every page with an active painter; `page` is the whole page in device pixels and
    // `newPage` moves on to the next page. Returns the page count.
    int paint(QPainter& painter, const QRectF& page, const std::function<void()>& newPage) const;
    // Number of pages the report needs on this printer.
    int pageCount(QPrinter* printer) const;
    // Prints to a PDF file; false with a reason when the file cannot be written.
    bool printToPdf(const QString& fileName, QString* error = nullptr) const;

private:
    struct Metrics;
    Metrics measure(QPaintDevice* device, const QRectF& page) const;
    QList<QPair<int, int>> paginate(const Metrics& m, bool* summaryOwnPage) const;
};

} // namespace Report
