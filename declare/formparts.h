#pragma once
// Small pieces shared by the dialogs of this folder.
#include <QDate>
#include <QString>

class QBoxLayout;
class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace FormParts {

template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

struct Buttons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};
// A right-aligned row "确定(&O)" (default) / "取消(&C)" appended to `into`, object names bbtnOk
// and bbtnCancel; the caller connects both.
Buttons okCancelRow(QDialog* dialog, QBoxLayout* into, const QString& okText = QStringLiteral("确定(&O)"),
                    const QString& cancelText = QStringLiteral("取消(&C)"));
// The same row where cancel rejects the dialog and never takes the default.
Buttons okCancel(QDialog* dialog, QBoxLayout* into, const QString& okText = QStringLiteral("确定(&O)"),
                 const QString& cancelText = QStringLiteral("取消(&C)"));
// A right-aligned "取消(&C)" that closes the dialog.
QPushButton* closeButton(QDialog* dialog, QBoxLayout* into, const QString& text = QStringLiteral("取消(&C)"));

// Read-only edit with a caption in the next row of a two-column grid.
QLineEdit* field(QGridLayout* grid, const QString& caption, const char* name, QWidget* parent);
// Makes the edit at least as wide as its present text, so a value such as the 16-digit machine
// number shows whole.
void fitText(QLineEdit* edit);

// Device form of a date: year * 10000 + month * 100 + day.
inline int deviceDate(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }

} // namespace FormParts
