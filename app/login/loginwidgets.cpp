/*
 * Helpers shared by the operator windows: named line edits, a refusal that reports a failed check,
 * and the password length rule.
 */
#include "app/login/loginwidgets.h"

#include "core/dialogs/dialogservice.h"

#include <QLineEdit>

namespace LoginWidgets {
QLineEdit* makeEdit(QWidget* parent, const QString& name, bool masked, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

bool refuse(QWidget* parent, const QString& text, QWidget* focus)
{
    Dialogs::info(parent, text);
    if (focus)
        focus->setFocus();
    return false;
}

// The bounds of 6 to 10 characters are inclusive: 'abcdef' passes and 'abcde' fails.
bool validPasswordLength(const QString& p) { return p.size() >= 6 && p.size() <= 10; }
} // namespace LoginWidgets
