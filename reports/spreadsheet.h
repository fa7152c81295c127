#pragma once
// Spreadsheet export: libxlsxwriter writes the workbook (one sheet per grid, named after it,
// column titles in row 1, every cell in text format) into the data root's exports folder, in a
// file named after the window and the range it shows, and the desktop's spreadsheet program
// opens it. When nothing opens it the file stays and the window's status bar says where.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QStatusBar;
class QTableView;
class QWidget;

namespace Spreadsheet {

struct Sheet {
    QString name;
    QStringList titles;
    QVector<QStringList> rows;
};

// Writes the workbook; false with a reason on failure.
bool write(const QString& fileName, const QVector<Sheet>& sheets, QString* error);

// The grid's columns and rows as display texts; the sheet is named after the grid.
Sheet fromView(const QTableView* view);

// A new file name in the exports folder: `title` (the window's name and the range it shows),
// the date and time of the export.
QString newExportFile(const QString& title);
// "<window>_<range>" as export titles read.
QString exportTitle(const QString& window, const QString& range);

// How an exported file is opened; returns false when no program took it.
using Opener = std::function<bool(const QString& fileName)>;
void setOpener(Opener opener); // empty: the desktop's default program

enum class Outcome { Nothing, Opened, Kept, Failed };
struct Result {
    Outcome outcome = Outcome::Nothing;
    QString fileName;
    QString message; // the status-bar or error text
};

// Writes and opens the workbook named after `title`; reports a failure in an error box and the
// outcome in the status bar (when given).
Result exportSheets(QWidget* parent, const QVector<Sheet>& sheets, QStatusBar* status, const QString& title = {});

} // namespace Spreadsheet

// Export of grids: one sheet per grid, in order. A grid without a dataset ends the export.
Spreadsheet::Result CopyDbDataToExcel(QWidget* parent, const QList<QTableView*>& grids, QStatusBar* status,
                                      const QString& title = {});
// Export of a list: one sheet; a list without rows exports nothing.
Spreadsheet::Result CopyDataToExcel(QWidget* parent, QTableView* list, QStatusBar* status,
                                    const QString& title = {});
