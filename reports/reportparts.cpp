/*
 * Builds the common widgets of the report windows and sizes their grid columns. The button helpers
 * create a widget, name it and append it to a row layout, so layout order follows call order.
 * setUpGrid() configures a table view and fits its columns once. fitColumnsSoon() defers
 * fitColumns() to the event loop through one reusable timer per grid.
 */
#include "reports/reportparts.h"

#include "core/widgets/formparts.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItem>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace ReportParts {

QToolButton* toolButton(QWidget* parent, QBoxLayout* row, const QString& name, const QString& caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    row->addWidget(b);
    return b;
}

QPushButton* button(QWidget* parent, QBoxLayout* row, const QString& name, const QString& caption)
{
    QPushButton* b = FormParts::button(caption, name, parent);
    row->addWidget(b);
    return b;
}

QList<QStandardItem*> rowItems(const QStringList& texts)
{
    QList<QStandardItem*> items;
    for (const QString& text : texts)
        items << new QStandardItem(text);
    return items;
}

void setUpGrid(QTableView* grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    fitColumns(grid);
}

void fitColumns(QTableView* grid)
{
    // A grid without a model has nothing to measure. Hidden columns keep their width.
    if (!grid->model())
        return;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            grid->resizeColumnToContents(c);
}

void fitColumnsSoon(QTableView* grid)
{
    // The timer is found by object name among the grid's direct children, so repeated calls reuse
    // and restart one timer. Several calls before the event loop runs produce a single fit.
    auto* timer = grid->findChild<QTimer*>(QStringLiteral("fitColumnsTimer"), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(grid);
        timer->setObjectName(QStringLiteral("fitColumnsTimer"));
        timer->setSingleShot(true);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, grid, [grid] { fitColumns(grid); });
    }
    timer->start();
}

} // namespace ReportParts
