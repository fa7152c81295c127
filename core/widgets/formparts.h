#pragma once
// Small pieces every window builds the same way: named buttons, tool-bar
// buttons, the right-aligned button row under a form.
#include <QString>
#include <initializer_list>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace FormParts {
// A push button carrying `name` as its objectName.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent);
// A text-only tool button named `name`, added to the bar.
QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& caption);
// A row with the widgets pushed to the right, added to `into`.
QHBoxLayout* buttonRow(QBoxLayout* into, std::initializer_list<QWidget*> widgets);
} // namespace FormParts
