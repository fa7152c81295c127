#pragma once
// A small banded report: title (first page), column header (every page), detail rows,
// summary (after the last row) and a page footer with the page number. A report is a
// declaration of its bands and columns; the renderer lays it out in millimetres and paints
// it with QPainter onto a QPrinter (paper, PDF or the preview).
#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace Report {

// One piece of text; the pieces of a line share its width equally.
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
    double widthMm = 20;  // relative: the columns are scaled to the printable width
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
    QList<Column> columns;
    int rowCount = 0;
    QStringList summaryRow;   // optional: one framed row under the columns
    QList<Line> summary;      // lines after the last row
    QString footer = QStringLiteral("第 %1 页  共 %2 页"); // %1 page, %2 page count

    // Sets paper (A4), orientation and full-page mode.
    void setUpPrinter(QPrinter* printer) const;
    // Paints every page onto an already set-up printer; returns the page count.
    int paint(QPrinter* printer) const;
    // Number of pages the report needs on this printer.
    int pageCount(QPrinter* printer) const;
    // Prints to a PDF file; false with a reason when the file cannot be written.
    bool printToPdf(const QString& fileName, QString* error = nullptr) const;

private:
    struct Metrics;
    Metrics measure(QPrinter* printer) const;
    QList<QPair<int, int>> paginate(const Metrics& m, bool* summaryOwnPage) const;
};

} // namespace Report
