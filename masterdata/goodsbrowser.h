#pragma once
// The category tree, the pinyin search and the goods grid shared by the goods list and the
// stock count. Each category node shows "name-number" and carries its number in its data,
// so a name containing "-" still selects the right category.
#include "core/db/money.h"

#include <QVariant>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace Masterdata {

// "5", "2.5", "0.125": a quantity without trailing zeros.
QString quantityText(Money quantity);

class GoodsBrowser : public QWidget {
    Q_OBJECT
public:
    explicit GoodsBrowser(QWidget* parent);

    QTreeWidget* tvBl = nullptr;
    QLineEdit* edtPyjm = nullptr;
    QPushButton* bbtnFind = nullptr;
    QTableView* dbgDp = nullptr;

    // Rebuilds the tree from the categories and selects the first one.
    void loadCategories();
    // 0 while the root (or nothing) is selected.
    int currentCategory() const { return category_; }
    // Shows the goods of the current category whose pinyin code contains `code`.
    void showGoods(const QString& code);
    int rowCount() const;
    bool hasCurrentRow() const;
    QVariant currentValue(const QString& column) const;
    void selectRow(int row);
    // Selects the category node with that number.
    void selectCategory(int blh);

public slots:
    // "查找(&F)": searches by the typed code in upper case.
    void bbtnFindClick();
    // "刷新(&R)": all goods of the current category again; nothing at the root.
    void refresh();

private:
    void nodeSelected(QTreeWidgetItem* node);
    QSqlQueryModel* model_ = nullptr;
    int category_ = 0;
};

} // namespace Masterdata
