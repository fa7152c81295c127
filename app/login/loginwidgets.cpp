#include "app/login/loginwidgets.h"

#include "core/dialogs/dialogservice.h"

#include <QDialog>
#include <QHBoxLayout>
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
    auto* ok = new QPushButton(okCaption, dialog);
    ok->setObjectName(QStringLiteral("bbtnOk"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), dialog);
    cancel->setObjectName(QStringLiteral("bbtnCancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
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
