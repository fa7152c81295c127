/*
 * Builds the category tree, the pinyin search row and the goods grid side by side in a splitter.
 * Rebuilding the tree selects its first category, and selecting a category node stores its number
 * and reloads the grid with an empty code. The find button and Enter reload the grid with the
 * typed code instead. The grid's query filters by category and by a code pattern whose syntax
 * depends on the engine, and its model formats prices and stock for display.
 */
#include "masterdata/goodsbrowser.h"

#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "masterdata/editwindow.h"
#include "masterdata/goods.h"
#include "masterdata/gridquery.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Masterdata {
namespace {
// Column numbers follow the grid query's select list: 2 to 4 are the three prices, shown with two
// decimals, and 5 is the stock, shown without trailing zeros.
QVariant goodsText(int column, const QVariant& v)
{
    switch (column) {
    case 2: case 3: case 4:
        return Money::fromVariant(v).toString2();
    case 5:
        return quantityText(Money::fromVariant(v));
    default:
        return v;
    }
}

// Pinyin codes match case-sensitively on both engines (the typed text is upper case).
QString codeFilter()
{
    // Glob takes * and ? as wildcards where like takes % and _, so codePattern builds the pattern
    // in the syntax that matches this filter.
    return Db::engine() == DbEngine::SQLite ? QStringLiteral("pyjm glob :pyjm") : QStringLiteral("pyjm like :pyjm");
}

QString codePattern(const QString& code)
{
    if (Db::engine() != DbEngine::SQLite)
        return QStringLiteral("%") + code + QStringLiteral("%");
    QString escaped;
    for (QChar c : code) {
        // Each glob wildcard in the typed code is wrapped in brackets so it matches itself, so A*B
        // becomes *A[*]B*. An empty code gives * here or % elsewhere, which matches every non-null
        // code.
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            escaped += QLatin1Char('[') + c + QLatin1Char(']');
        else
            escaped += c;
    }
    return QStringLiteral("*") + escaped + QStringLiteral("*");
}
} // namespace

QString quantityText(Money quantity)
{
    QString text = quantity.toString4();
    // Trailing zeros and then a bare point are cut from the four-decimal text, so 2.5000 becomes
    // 2.5 and 5.0000 becomes 5.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

GoodsBrowser::GoodsBrowser(QWidget* parent) : QWidget(parent)
{
    tvBl = new QTreeWidget(this);
    tvBl->setObjectName(QStringLiteral("tvBl"));
    tvBl->setHeaderHidden(true);
    edtPyjm = makeEdit(this, QStringLiteral("edtPyjm"), 50);
    bbtnFind = FormParts::button(QStringLiteral("查找(&F)"), QStringLiteral("bbtnFind"), this);
    model_ = new FormattedQueryModel(goodsText, this);
    dbgDp = new QTableView(this);
    dbgDp->setObjectName(QStringLiteral("dbgDp"));
    dbgDp->setModel(model_);
    dbgDp->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDp->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgDp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgDp->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    auto* search = new QGroupBox(QStringLiteral("按拼音简码快速查找单品"), this);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->addWidget(new QLabel(QStringLiteral("拼音简码："), search));
    searchRow->addWidget(edtPyjm);
    searchRow->addWidget(bbtnFind);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(search);
    rightLayout->addWidget(dbgDp);
    auto* split = new QSplitter(this);
    split->addWidget(tvBl);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);

    connect(bbtnFind, &QPushButton::clicked, this, &GoodsBrowser::bbtnFindClick);
    connect(edtPyjm, &QLineEdit::returnPressed, this, &GoodsBrowser::bbtnFindClick);
    connect(tvBl, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node, QTreeWidgetItem*) { nodeSelected(node); });
}

void GoodsBrowser::loadCategories()
{
    QList<Category> categories;
    try {
        categories = Categories::all();
    } catch (const DbError& e) {
        // On a database error the message is shown, and the tree is still rebuilt holding only the
        // root.
        Dialogs::error(this, e.text());
    }
    // Blocked so that clearing and refilling the tree fires no selection change. It is unblocked
    // before the final selection, so that selection does reach nodeSelected and load the grid.
    QSignalBlocker block(tvBl);
    tvBl->clear();
    auto* root = new QTreeWidgetItem(tvBl, {QStringLiteral("可用部类")});
    root->setData(0, Qt::UserRole, 0);
    for (const Category& c : categories) {
        auto* node = new QTreeWidgetItem(root, {c.blmc + QLatin1Char('-') + QString::number(c.blh)});
        node->setData(0, Qt::UserRole, c.blh);
    }
    tvBl->expandAll();
    block.unblock();
    // With no categories the root is selected, which sets the category to 0 and leaves the grid
    // unloaded.
    if (root->childCount() > 0)
        tvBl->setCurrentItem(root->child(0));
    else
        tvBl->setCurrentItem(root);
}

void GoodsBrowser::selectCategory(int blh)
{
    QTreeWidgetItem* root = tvBl->topLevelItem(0);
    if (!root)
        return;
    if (blh == 0) {
        tvBl->setCurrentItem(root);
        return;
    }
    // A number that matches no node leaves the selection unchanged.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toInt() == blh)
            tvBl->setCurrentItem(root->child(i));
}

void GoodsBrowser::nodeSelected(QTreeWidgetItem* node)
{
    // Selecting the root, or clearing the tree, sets the category to 0 without touching the grid,
    // which keeps whatever it showed before.
    if (!node || !node->parent()) {
        category_ = 0;
        return;
    }
    category_ = node->data(0, Qt::UserRole).toInt();
    showGoods(QString());
}

void GoodsBrowser::showGoods(const QString& code)
{
    // The current row before the reload is selected again, clamped to the last row: row 7 of a
    // grid that now has 5 rows becomes row 4.
    const int row = dbgDp->currentIndex().isValid() ? dbgDp->currentIndex().row() : 0;
    if (!loadGrid(model_,
                  this,
                  QStringLiteral("select pluid, plumc, price, price1, jprice, kc, pyjm, blh "
                                 "from qy_blmx where blh=:blh and ") +
                      codeFilter() + QStringLiteral(" order by pluid"),
                  {{QStringLiteral("blh"), category_}, {QStringLiteral("pyjm"), codePattern(code)}}))
        return;
    const QStringList headers{QStringLiteral("单品编号"), QStringLiteral("单品名称"), QStringLiteral("价格"),
                              QStringLiteral("会员价"), QStringLiteral("进价"), QStringLiteral("库存数量")};
    // The query returns eight columns. The last two, pyjm and blh, get no header and are hidden,
    // yet stay readable through currentValue.
    for (int i = 0; i < model_->columnCount(); ++i) {
        if (i < headers.size())
            model_->setHeaderData(i, Qt::Horizontal, headers[i]);
        dbgDp->setColumnHidden(i, i >= headers.size());
    }
    if (model_->rowCount() > 0)
        selectRow(qMin(row, model_->rowCount() - 1));
}

void GoodsBrowser::bbtnFindClick()
{
    // The code is trimmed and upper-cased before matching. An empty code is refused, and the grid
    // stays as it is.
    const QString code = edtPyjm->text().trimmed().toUpper();
    if (code.isEmpty()) {
        refuse(this, QStringLiteral("请输入拼音简码!"), edtPyjm);
        return;
    }
    showGoods(code);
}

void GoodsBrowser::refresh()
{
    // Reloads with an empty code, so a search typed earlier is dropped.
    if (category_ != 0)
        showGoods(QString());
}

int GoodsBrowser::rowCount() const { return model_->rowCount(); }

bool GoodsBrowser::hasCurrentRow() const
{
    return dbgDp->currentIndex().isValid() && dbgDp->currentIndex().row() < model_->rowCount();
}

QVariant GoodsBrowser::currentValue(const QString& column) const
{
    // Without a current row an invalid QVariant is returned. Otherwise the column is looked up by
    // name in that row's record.
    if (!hasCurrentRow())
        return {};
    return model_->record(dbgDp->currentIndex().row()).value(column);
}

void GoodsBrowser::selectRow(int row)
{
    dbgDp->setCurrentIndex(model_->index(row, 0));
    dbgDp->selectRow(row);
}

} // namespace Masterdata
