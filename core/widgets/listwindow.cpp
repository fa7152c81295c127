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

    model_ = new QSqlQueryModel(this);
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
    const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    model_->setQuery(Db::exec(sql_));
    if (model_->lastError().isValid())
        Dialogs::error(this, model_->lastError().text());
    while (model_->canFetchMore())
        model_->fetchMore();
    for (int i = 0; i < headers_.size() && i < model_->columnCount(); ++i)
        model_->setHeaderData(i, Qt::Horizontal, headers_[i]);
    lblCount->setText(QStringLiteral("共 %1 条记录").arg(model_->rowCount()));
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
