#pragma once
// Small pieces every window builds the same way: named widgets and buttons, tool-bar
// buttons, the right-aligned button row under a form, the OK/Cancel row, read-only fields.
#include <QString>
#include <initializer_list>

class QBoxLayout;
class QDialog;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace FormParts {
// `widget` carrying `name` as its objectName.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
// A push button carrying `name` as its objectName.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent);
// A text-only tool button named `name`, added to the bar.
QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& caption);
// A row with the widgets pushed to the right, added to `into`.
QHBoxLayout* buttonRow(QBoxLayout* into, std::initializer_list<QWidget*> widgets);

struct OkCancel {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
enum class CancelAction {
    Rejects,         // cancel rejects the dialog
    CallerConnects,  // the caller connects cancel itself
};
// The right-aligned row bbtnOk (okText, the default button) / bbtnCancel (cancelText) added to
// `into`.
OkCancel okCancelRow(QDialog* dialog, QBoxLayout* into, const QString& okText = QStringLiteral("确定(&O)"),
                     const QString& cancelText = QStringLiteral("取消(&C)"),
                     CancelAction cancelAction = CancelAction::Rejects);
// A right-aligned bbtnCancel "取消(&C)" that closes the dialog.
QPushButton* closeButton(QDialog* dialog, QBoxLayout* into, const QString& text = QStringLiteral("取消(&C)"));

// Read-only edit named `name` with a caption in the next row of a two-column grid.
QLineEdit* field(QGridLayout* grid, const QString& caption, const char* name, QWidget* parent);
// Makes the edit at least as wide as its present text, so a value such as the 16-digit machine
// number shows whole.
void fitText(QLineEdit* edit);

// The declaration cycle choice as the device reports it (DataModule1->DeclareCycle): for the
// natural month ("1", blanks ignored) `natural` is checked and the only choice, otherwise `other`.
void presetCycle(QRadioButton* natural, QRadioButton* other);
} // namespace FormParts
