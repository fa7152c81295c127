#pragma once
// Controls of the query windows: named widgets, and buttons placed in a row layout in the
// order they are made.
#include <QList>
#include <QString>
#include <QStringList>

class QBoxLayout;
class QPushButton;
class QStandardItem;
class QTableView;
class QToolButton;
class QWidget;

namespace ReportParts {
// The widget, carrying `name` as its objectName.
template <class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
// A text-only tool button named `name`, added to `row`.
QToolButton* toolButton(QWidget* parent, QBoxLayout* row, const QString& name, const QString& caption);
// A push button named `name`, added to `row`.
QPushButton* button(QWidget* parent, QBoxLayout* row, const QString& name, const QString& caption);
// One list row: an item for each text.
QList<QStandardItem*> rowItems(const QStringList& texts);
// A report grid: read-only, whole rows selected, no row numbers.
void setUpGrid(QTableView* grid);
// Every visible column as wide as its title and the texts of its rows (those loaded, as far as
// the view measures them); room left in the window goes to the last column. Run after the grid's
// content changed.
void fitColumns(QTableView* grid);
// fitColumns() once the records arriving now are in (from the event loop, also while a device
// command's window runs).
void fitColumnsSoon(QTableView* grid);
} // namespace ReportParts
