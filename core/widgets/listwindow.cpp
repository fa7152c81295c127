/*
 * Gives each list window a toolbar of text buttons, a read-only, single-row table over a
 * FormattedModel and a count label. refresh() runs the stored SQL with the stored parameters,
 * pulls every row, applies the captions and hides extra columns, then updates the count and
 * restores the selection. Subclasses supply the add, edit and delete slots, may set parameters, a
 * count prefix and column formatters before calling refresh(), and read the current row back
 * through currentValue().
 */
#include "core/widgets/listwindow.h"

#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QAction>
#include <QVBoxLayout>

namespace {
QToolButton* makeButton(QToolBar* bar, const QString& name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

// Formatters apply only to DisplayRole, so other roles and currentValue(), which reads the record,
// still see the raw value.
class FormattedModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;
    std::map<int, std::function<QString(const QVariant&)>> formatters;
    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant v = QSqlQueryModel::data(index, role);
        if (role == Qt::DisplayRole) {
            const auto it = formatters.find(index.column());
            if (it != formatters.end())
                return it->second(v);
        }
        return v;
    }
};
} // namespace

ListWindow::ListWindow(const QString& addCaption, const QString& sql, const QStringList& headers, QWidget* parent)
    : QDialog(parent), sql_(sql), headers_(headers)
{
    auto* bar = new QToolBar(this);
    tlbbAdd = makeButton(bar, QStringLiteral("tlbbAdd"), addCaption);
    tlbbEdit = makeButton(bar, QStringLiteral("tlbbEdit"), QStringLiteral("编辑(&E)"));
    tlbbDelete = makeButton(bar, QStringLiteral("tlbbDelete"), QStringLiteral("删除(&D)"));
    tlbbRefresh = makeButton(bar, QStringLiteral("tlbbRefresh"), QStringLiteral("刷新(&R)"));
    tlbbExit = makeButton(bar, QStringLiteral("tlbbExit"), QStringLiteral("退出(&C)"));

    model_ = new FormattedModel(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("dbgList"));
    grid->setModel(model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid);
    layout->addWidget(lblCount);
    resize(640, 420);

    connect(tlbbAdd, &QToolButton::clicked, this, &ListWindow::addClick);
    connect(tlbbEdit, &QToolButton::clicked, this, &ListWindow::editClick);
    connect(tlbbDelete, &QToolButton::clicked, this, &ListWindow::deleteClick);
    connect(tlbbRefresh, &QToolButton::clicked, this, &ListWindow::refresh);
    connect(tlbbExit, &QToolButton::clicked, this, &QDialog::close);
}

void ListWindow::refresh()
{
    // The row is read before setQuery resets the model; when no row is current, row 0 is selected
    // afterward.
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    try {
        model_->setQuery(Db::exec(sql_, params_));
    } catch (const DbError& e) {
        model_->clear();
        Dialogs::error(this, e.text());
    }
    if (model_->lastError().isValid())
        Dialogs::error(this, model_->lastError().text());
    // QSqlQueryModel fetches rows in batches; fetching them all makes rowCount() the true total
    // for the label and for the row clamp below.
    while (model_->canFetchMore())
        model_->fetchMore();
    for (int i = 0; i < model_->columnCount(); ++i) {
        if (i < headers_.size())
            model_->setHeaderData(i, Qt::Horizontal, headers_[i]);
        // Columns past the captions stay in the query, for example as values for currentValue(),
        // but are hidden: with 3 headers and 5 columns, columns 3 and 4 are hidden.
        grid->setColumnHidden(i, i >= headers_.size());
    }
    lblCount->setText(countPrefix_ + QStringLiteral("%1 条记录").arg(model_->rowCount()));
    // Clamps the old row: with row 7 current and a refresh that returns 5 rows, row 4 is selected;
    // an empty result selects nothing.
    if (model_->rowCount() > 0)
        selectRow(qMin(row, model_->rowCount() - 1));
}

int ListWindow::rowCount() const { return model_->rowCount(); }

bool ListWindow::hasCurrentRow() const
{
    return grid->currentIndex().isValid() && grid->currentIndex().row() < model_->rowCount();
}

QVariant ListWindow::currentValue(const QString& column) const
{
    if (!hasCurrentRow())
        return {};
    return model_->record(grid->currentIndex().row()).value(column);
}

void ListWindow::selectRow(int row)
{
    grid->setCurrentIndex(model_->index(row, 0));
    grid->selectRow(row);
}

void ListWindow::setColumnFormatter(int column, Formatter formatter)
{
    // The constructor always creates model_ as a FormattedModel, so the cast holds; a later call
    // for the same column replaces the formatter.
    static_cast<FormattedModel*>(model_)->formatters[column] = std::move(formatter);
}

void ListWindow::hideToolButton(QToolButton* button)
{
    // A widget added with QToolBar::addWidget is shown through an action, and hiding that action,
    // not the widget, takes it off the bar; a button whose parent is not a toolbar is left as it
    // is.
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    if (!bar)
        return;
    for (QAction* a : bar->actions())
        if (bar->widgetForAction(a) == button)
            a->setVisible(false);
}
