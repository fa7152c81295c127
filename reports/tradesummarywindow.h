#pragma once
// Layout shared by the two summary windows.
#include <QString>

class QDialog;
class QStatusBar;
class QTableView;
class QToolButton;
class QAbstractItemModel;

namespace TradeSummary {
struct WindowParts {
    QTableView* grid;
    QToolButton* exportButton;
    QToolButton* printButton;
    QToolButton* exitButton;
    QStatusBar* status;
};
WindowParts buildWindow(QDialog* window, QAbstractItemModel* model);
} // namespace TradeSummary
