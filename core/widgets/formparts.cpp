/*
 * Builds the recurring pieces of a form: each helper creates widgets with the given parent, sets
 * their objectName and, for rows and tool buttons, adds them to the layout or bar passed in.
 * okCancelRow and closeButton reuse button() and buttonRow(), so their buttons carry the fixed
 * names bbtnOk and bbtnCancel and sit right-aligned. field() and fitText() serve read-only values
 * in a two-column grid, and presetCycle() reads the shared DataModule1.
 */
#include "core/widgets/formparts.h"

#include "core/datamodule.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace FormParts {

QPushButton* button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QToolButton* toolButton(QToolBar* bar, const QString& name, const QString& caption)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

QHBoxLayout* buttonRow(QBoxLayout* into, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    // The stretch goes in before the widgets, so they sit at the right end of the row.
    row->addStretch();
    for (QWidget* w : widgets)
        row->addWidget(w);
    into->addLayout(row);
    return row;
}

OkCancel okCancelRow(QDialog* dialog, QBoxLayout* into, const QString& okText, const QString& cancelText,
                     CancelAction cancelAction)
{
    OkCancel b;
    b.ok = button(okText, QStringLiteral("bbtnOk"), dialog);
    // As the default button, OK is pressed by Enter in the dialog.
    b.ok->setDefault(true);
    b.cancel = button(cancelText, QStringLiteral("bbtnCancel"), dialog);
    buttonRow(into, {b.ok, b.cancel});
    if (cancelAction == CancelAction::Rejects)
        QObject::connect(b.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

QPushButton* closeButton(QDialog* dialog, QBoxLayout* into, const QString& text)
{
    auto* b = button(text, QStringLiteral("bbtnCancel"), dialog);
    buttonRow(into, {b});
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::reject);
    return b;
}

QLineEdit* field(QGridLayout* grid, const QString& caption, const char* name, QWidget* parent)
{
    // Each call uses the row after those already in use, so consecutive calls stack the fields
    // downward.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, parent), row, 0);
    auto* e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    grid->addWidget(e, row, 1);
    return e;
}

void fitText(QLineEdit* edit)
{
    const QMargins text = edit->textMargins();
    const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
    // QLineEdit keeps two pixels on each side of its text, plus one for the cursor.
    const int width = edit->fontMetrics().horizontalAdvance(edit->text()) + text.left() + text.right() + 2 * frame + 5;
    // The minimum only ever grows, so a wider minimum set elsewhere is kept.
    edit->setMinimumWidth(std::max(edit->minimumWidth(), width));
}

void presetCycle(QRadioButton* natural, QRadioButton* other)
{
    // With no DataModule1 the cycle counts as not natural; blanks around "1" are trimmed before
    // the comparison.
    const bool isNatural = DataModule1 && DataModule1->DeclareCycle.trimmed() == QLatin1String("1");
    natural->setChecked(isNatural);
    // Each button is enabled only while it is checked, so the operator cannot switch away from
    // what the device reports.
    natural->setEnabled(isNatural);
    other->setChecked(!isNatural);
    other->setEnabled(!isNatural);
}

} // namespace FormParts
