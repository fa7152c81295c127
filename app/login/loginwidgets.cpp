#include "app/login/loginwidgets.h"

#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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

QPushButton* addButtons(QDialog* dialog, QVBoxLayout* layout, const QString& okCaption)
{
    auto* ok = FormParts::button(okCaption, QStringLiteral("bbtnOk"), dialog);
    auto* cancel = FormParts::button(QStringLiteral("取消(&C)"), QStringLiteral("bbtnCancel"), dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    FormParts::buttonRow(layout, {ok, cancel});
    return ok;
}

bool refuse(QWidget* parent, const QString& text, QWidget* focus)
{
    Dialogs::info(parent, text);
    if (focus)
        focus->setFocus();
    return false;
}

bool validPasswordLength(const QString& p) { return p.size() >= 6 && p.size() <= 10; }
} // namespace LoginWidgets
