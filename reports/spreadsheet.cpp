/*
 * Exports table views to a new .xlsx file through libxlsxwriter and opens it. fromView() copies a
 * view's visible columns as display text, fetching all rows first. write() puts each Sheet into
 * its own worksheet as text cells under a title row. exportSheets() picks a fresh file name,
 * writes it under a wait cursor, then opens it through the opener set by setOpener() or the
 * desktop's default handler, reporting the outcome in a dialog or the status bar.
 * CopyDbDataToExcel() and CopyDataToExcel() serve several grids or one.
 */
#include "reports/spreadsheet.h"

#include "core/dataroot.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>

#include <xlsxwriter.h>

namespace Spreadsheet {

namespace {
Opener& opener()
{
    // As a function-local static, the opener given to setOpener() stays for the rest of the
    // program; an empty one means the desktop default.
    static Opener o;
    return o;
}

// Sheet names: at most 31 characters, none of []:*?/\ .
QString sheetName(const QString& name, int index)
{
    QString n = name;
    // Each forbidden character becomes '_' and the name is cut to 31 characters. An empty name
    // becomes "Sheet" plus the one-based index, so index 0 gives "Sheet1".
    for (QChar c : QStringLiteral("[]:*?/\\"))
        n.replace(c, QLatin1Char('_'));
    n = n.left(31);
    return n.isEmpty() ? QStringLiteral("Sheet%1").arg(index + 1) : n;
}

// Sets the wait cursor for its own lifetime and restores it on any exit from its scope.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

bool write(const QString& fileName, const QVector<Sheet>& sheets, QString* error)
{
    const QByteArray path = QFile::encodeName(fileName);
    lxw_workbook* wb = workbook_new(path.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("无法创建文件: ") + fileName;
        return false;
    }
    lxw_format* text = workbook_add_format(wb);
    // Built-in format 49 is the text format "@", so digit strings such as numbers with leading
    // zeros stay text in the spreadsheet.
    format_set_num_format_index(text, 49); // "@": text
    for (int s = 0; s < sheets.size(); ++s) {
        const Sheet& sheet = sheets[s];
        const QByteArray name = sheetName(sheet.name, s).toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
        if (!ws)
            ws = workbook_add_worksheet(wb, nullptr); // a duplicate name gets the default one
        for (int c = 0; c < sheet.titles.size(); ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), sheet.titles[c].toUtf8().constData(), text);
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QStringList& row = sheet.rows[r];
            for (int c = 0; c < row.size(); ++c)
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), row[c].toUtf8().constData(), text);
        }
    }
    // libxlsxwriter writes the file on workbook_close, so write failures appear here rather than
    // in the worksheet calls.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("无法写入文件: %1 (%2)").arg(fileName, QString::fromUtf8(lxw_strerror(rc)));
        return false;
    }
    return true;
}

Sheet fromView(const QTableView* view)
{
    Sheet sheet;
    sheet.name = view->objectName();
    const QAbstractItemModel* model = view->model();
    if (!model)
        return sheet;
    // Lazy models are drained first so the sheet holds every row, not only those loaded; this
    // modifies the model behind the const view.
    while (model->canFetchMore({}))
        const_cast<QAbstractItemModel*>(model)->fetchMore({});
    QList<int> columns; // the grid's visible columns
    for (int c = 0; c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            columns << c;
    for (int c : columns)
        sheet.titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const int rows = model->rowCount();
    sheet.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        row.reserve(columns.size());
        for (int c : columns)
            row << model->index(r, c).data(Qt::DisplayRole).toString();
        sheet.rows << row;
    }
    return sheet;
}

QString newExportFile(const QString& title)
{
    const QString dir = DataRoot::path(QStringLiteral("exports"));
    QDir().mkpath(dir);
    QString base = title.trimmed();
    // Runs of path-illegal characters and whitespace become one '_', so "a b/c" gives "a_b_c".
    base.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\s]+")), QStringLiteral("_"));
    if (base.isEmpty())
        base = QStringLiteral("export");
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString file = QStringLiteral("%1/%2_%3.xlsx").arg(dir, base, stamp);
    // If a file with the same stamp already exists, -2, -3 and so on are tried until a free name
    // is found.
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = QStringLiteral("%1/%2_%3-%4.xlsx").arg(dir, base, stamp).arg(n);
    return file;
}

QString exportTitle(const QString& window, const QString& range)
{
    return range.isEmpty() ? window : window + QLatin1Char('_') + range;
}

void setOpener(Opener o) { opener() = std::move(o); }

Result exportSheets(QWidget* parent, const QVector<Sheet>& sheets, QStatusBar* status, const QString& title)
{
    Result result;
    if (sheets.isEmpty())
        return result;
    result.fileName = newExportFile(title);
    QString error;
    bool written;
    {
        BusyCursor busy;
        written = write(result.fileName, sheets, &error);
    }
    if (!written) {
        result.outcome = Outcome::Failed;
        result.message = QStringLiteral("导出Excel失败: ") + error;
        Log::error(result.message);
        Dialogs::error(parent, result.message);
        return result;
    }
    // A failed open keeps the written file and reports Kept rather than Failed.
    const bool opened = opener() ? opener()(result.fileName)
                                 : QDesktopServices::openUrl(QUrl::fromLocalFile(result.fileName));
    if (opened) {
        result.outcome = Outcome::Opened;
        result.message = QStringLiteral("已导出到 ") + QDir::toNativeSeparators(result.fileName);
    } else {
        result.outcome = Outcome::Kept;
        result.message = QStringLiteral("没有可打开表格的程序，导出文件已保存在 ") +
                         QDir::toNativeSeparators(result.fileName);
        Log::info(result.message);
    }
    if (status)
        status->showMessage(result.message);
    return result;
}

} // namespace Spreadsheet

Spreadsheet::Result CopyDbDataToExcel(QWidget* parent, const QList<QTableView*>& grids, QStatusBar* status,
                                      const QString& title)
{
    QVector<Spreadsheet::Sheet> sheets;
    for (QTableView* grid : grids) {
        if (!grid || !grid->model())
            return {}; // a grid without a dataset ends the export
        sheets << Spreadsheet::fromView(grid);
    }
    return Spreadsheet::exportSheets(parent, sheets, status, title);
}

Spreadsheet::Result CopyDataToExcel(QWidget* parent, QTableView* list, QStatusBar* status, const QString& title)
{
    // A missing or empty grid exports nothing and returns a default Result.
    if (!list || !list->model() || list->model()->rowCount() == 0)
        return {};
    return Spreadsheet::exportSheets(parent, {Spreadsheet::fromView(list)}, status, title);
}
