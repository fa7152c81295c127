#include "declare/formparts.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace FormParts {

Buttons okCancel(QDialog* dialog, QBoxLayout* into, const QString& okText, const QString& cancelText)
{
    auto* row = new QHBoxLayout;
    Buttons b;
    b.ok = named(new QPushButton(okText, dialog), "bbtnOk");
    b.ok->setDefault(true);
    b.cancel = named(new QPushButton(cancelText, dialog), "bbtnCancel");
    b.cancel->setAutoDefault(false);
    row->addStretch();
    row->addWidget(b.ok);
    row->addWidget(b.cancel);
    into->addLayout(row);
    QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

QPushButton* closeButton(QDialog* dialog, QBoxLayout* into, const QString& text)
{
    auto* row = new QHBoxLayout;
    auto* b = named(new QPushButton(text, dialog), "bbtnCancel");
    row->addStretch();
    row->addWidget(b);
    into->addLayout(row);
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

QLineEdit* field(QGridLayout* grid, const QString& caption, const char* name, QWidget* parent)
{
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, parent), row, 0);
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    grid->addWidget(e, row, 1);
    return e;
}

} // namespace FormParts
