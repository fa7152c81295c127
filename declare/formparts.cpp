/*
 * Builds the recurring pieces of the dialogs: an OK/Cancel row or a lone close button appended to
 * a box layout, captioned read-only edits stacked in a two-column grid, and a minimum width that
 * fits an edit's present text. okCancel adds to okCancelRow the wiring that makes Cancel reject
 * the dialog, and closeButton wires its single button the same way. OK is left for the caller to
 * connect.
 */
#include "declare/formparts.h"

#include "core/widgets/formparts.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace FormParts {

Buttons okCancelRow(QDialog* dialog, QBoxLayout* into, const QString& okText, const QString& cancelText)
{
    Buttons b;
    b.ok = button(okText, QStringLiteral("bbtnOk"), dialog);
    // OK is the default button, so Enter pressed in the dialog triggers it.
    b.ok->setDefault(true);
    b.cancel = button(cancelText, QStringLiteral("bbtnCancel"), dialog);
    buttonRow(into, {b.ok, b.cancel});
    return b;
}

Buttons okCancel(QDialog* dialog, QBoxLayout* into, const QString& okText, const QString& cancelText)
{
    const Buttons b = okCancelRow(dialog, into, okText, cancelText);
    // With auto-default off, giving Cancel the focus does not make it the button that Enter
    // presses, so Enter keeps going to OK.
    b.cancel->setAutoDefault(false);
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
    // Each call takes the grid's current row count as its row, so fields stack in the order they
    // are added.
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
    // The width only ever grows: a larger minimum that is already set, such as 200 against a text
    // width of 150, is kept.
    edit->setMinimumWidth(std::max(edit->minimumWidth(), width));
}

} // namespace FormParts
