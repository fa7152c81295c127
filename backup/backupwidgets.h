/*
 * Declares the widget helpers shared by the backup and restore windows.
 */
#pragma once
// Widgets shared by the backup and restore windows.
#include <QString>

class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QWidget;

namespace BackupWidgets {
// Sets the object name and returns the same pointer, so a widget can be named where it is created.
template <typename T>
T* named(T* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}
QLabel* label(const QString& text, QWidget* parent);
QLineEdit* readOnlyEdit(const char* name, QWidget* parent);
void updateBar(QProgressBar* bar, qint64 done, qint64 total);
void makeFormatChoice(QWidget* parent, QRadioButton*& db, QRadioButton*& text, QLabel*& note, QLayout* into);
} // namespace BackupWidgets
