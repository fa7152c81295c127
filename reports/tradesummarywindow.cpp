#include "reports/tradesummarywindow.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace TradeSummary {

WindowParts buildWindow(QDialog* window, QAbstractItemModel* model)
{
    WindowParts parts{};
    auto* tools = new QHBoxLayout;
    auto tool = [&](const char* name, const QString& text) {
        auto* b = new QToolButton(window);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tools->addWidget(b);
        return b;
    };
    parts.exportButton = tool("ToolButton1", QStringLiteral("导出Excel(&X)"));
    parts.printButton = tool("ToolButton2", QStringLiteral("打印报表(P)"));
    parts.exitButton = tool("ToolButton4", QStringLiteral("退出(&C)"));
    tools->addStretch();
    parts.grid = new QTableView(window);
    parts.grid->setObjectName(QStringLiteral("DBGrid1"));
    parts.grid->setModel(model);
    parts.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    parts.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    parts.grid->verticalHeader()->hide();
    parts.status = new QStatusBar(window);
    parts.status->setObjectName(QStringLiteral("stbInfo"));
    parts.status->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(tools);
    layout->addWidget(parts.grid, 1);
    layout->addWidget(parts.status);
    window->resize(900, 360);
    return parts;
}

} // namespace TradeSummary
