#pragma once
// Small pieces shared by the operator windows: edits,
// refusal messages and the password length rule.
#include <QString>

class QLineEdit;
class QWidget;

namespace LoginWidgets {
QLineEdit* makeEdit(QWidget* parent, const QString& name, bool masked, int maxLength = 0);
// Shows the message and focuses the field; returns false for use in checks.
bool refuse(QWidget* parent, const QString& text, QWidget* focus = nullptr);
bool validPasswordLength(const QString& p);
} // namespace LoginWidgets
