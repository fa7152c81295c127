#pragma once
// Base of the list windows: a read-only grid over one query, the tool buttons
// add / "编辑(&E)" / "删除(&D)" / "刷新(&R)" / "退出(&C)" and the count "共 N 条记录".
#include <QDialog>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>

class QLabel;
class QSqlQueryModel;
class QTableView;
class QToolButton;

class ListWindow : public QDialog {
    Q_OBJECT
public:
    QTableView* grid = nullptr;
    QToolButton* tlbbAdd = nullptr;
    QToolButton* tlbbEdit = nullptr;
    QToolButton* tlbbDelete = nullptr;
    QToolButton* tlbbRefresh = nullptr;
    QToolButton* tlbbExit = nullptr;
    QLabel* lblCount = nullptr;

    // Re-runs the query; keeps the current row where possible.
    void refresh();
    int rowCount() const;
    // Value of a column of the current row; invalid when no row is current.
    QVariant currentValue(const QString& column) const;
    bool hasCurrentRow() const;
    void selectRow(int row);

public slots:
    virtual void addClick() = 0;
    virtual void editClick() = 0;
    virtual void deleteClick() = 0;

protected:
    // headers: captions of the query's first columns, in order; further columns stay hidden.
    ListWindow(const QString& addCaption, const QString& sql, const QStringList& headers, QWidget* parent);

    // Parameters bound to the query at every refresh.
    void setQueryParams(const QVariantMap& params) { params_ = params; }
    // Text before the number in the count label ("共 " unless set).
    void setCountPrefix(const QString& prefix) { countPrefix_ = prefix; }
    // Shown text of a column's values.
    using Formatter = std::function<QString(const QVariant&)>;
    void setColumnFormatter(int column, Formatter formatter);
    // Removes a tool button the window does not offer.
    void hideToolButton(QToolButton* button);

private:
    QString sql_;
    QStringList headers_;
    QVariantMap params_;
    QString countPrefix_ = QStringLiteral("共 ");
    QSqlQueryModel* model_ = nullptr;
};
