/*
 * Provides the shared pieces of the master-data add/edit dialogs. Free helpers create line edits,
 * restrict what can be typed (through a regular-expression validator or a key filter), size fields
 * and drop-downs, read decimal values, and refuse input with a message. In an EditWindow subclass,
 * the constructor appends rows to the form through the add* helpers and then calls finishLayout,
 * which places the OK/Cancel row under the form. OK is connected to the subclass's bbtnOkClick and
 * Cancel rejects the dialog, while saveInTransaction runs a save through Db::transaction and logs
 * and shows any DbError.
 */
#include "masterdata/editwindow.h"

#include "core/db/database.h"
#include "core/dialogs/dialogservice.h"
#include "core/widgets/formparts.h"
#include "core/logging.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace Masterdata {

QLineEdit* makeEdit(QWidget* parent, const QString& name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // A maxLength of 0 or less leaves QLineEdit's default limit in place.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

void acceptDigitsOnly(QLineEdit* edit, int maxDigits)
{
    // With maxDigits 5 the pattern is "[0-9]{0,5}"; with 0 any number of digits is allowed.
    const QRegularExpression pattern(maxDigits > 0 ? QStringLiteral("[0-9]{0,%1}").arg(maxDigits)
                                                   : QStringLiteral("[0-9]*"));
    // A second call changes the field's own validator.
    if (auto* own = edit->findChild<QRegularExpressionValidator*>(QString(), Qt::FindDirectChildrenOnly);
        own && edit->validator() == own)
        own->setRegularExpression(pattern);
    else
        edit->setValidator(new QRegularExpressionValidator(pattern, edit));
    // 32767 is QLineEdit's default maximum length, so maxDigits 0 lifts the limit back to the
    // default.
    edit->setMaxLength(maxDigits > 0 ? maxDigits : 32767);
}

void showNumber(QLineEdit* edit, qint64 number, int maxDigits)
{
    const QString text = QString::number(number);
    // setText cuts text at maxLength, so a 7-digit number in a 5-digit field would lose its last
    // two digits; raising the limit to 7 keeps the number whole and acceptable to the validator.
    acceptDigitsOnly(edit, std::max<int>(maxDigits, text.size()));
    edit->setText(text);
}

namespace {
class DigitKeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        // Returning false passes these editing and navigation keys on to the edit unchanged.
        case Qt::Key_Backspace: case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter:
        case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Home: case Qt::Key_End:
            return false;
        default:
            break;
        }
        // A key counts as a digit only when its text is exactly one character from 0 to 9 and
        // neither Ctrl nor Alt is held. Returning true consumes the event, so keys such as Delete,
        // Up and Ctrl+C never reach the edit.
        const bool digit = key->text().size() == 1 && key->text()[0] >= QLatin1Char('0') &&
                           key->text()[0] <= QLatin1Char('9') &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        return !digit;
    }
};
} // namespace

void acceptDigitKeysOnly(QLineEdit* edit)
{
    // The filter is parented to the edit and is deleted together with it.
    edit->installEventFilter(new DigitKeyFilter(edit));
}

void fitToText(QLineEdit* edit)
{
    const QFontMetrics fm = edit->fontMetrics();
    // The frame, margins and caret room of the style: the default hint is 17 "x" wide.
    const int chrome = edit->sizeHint().width() - fm.horizontalAdvance(QLatin1Char('x')) * 17;
    // Worked example: a size hint of 150 and an "x" advance of 7 give chrome 150 - 119 = 31, and
    // the width is then the text advance plus 31 plus one space.
    int width = fm.horizontalAdvance(edit->text()) + chrome + fm.horizontalAdvance(QLatin1Char(' '));
    // Before the edit is on a screen, screen() may be null, and no cap is applied.
    if (const QScreen* screen = edit->screen())
        width = std::min(width, screen->availableGeometry().width() * 3 / 4);
    edit->setMinimumWidth(std::max(width, edit->minimumSizeHint().width()));
}

void keepNarrow(QComboBox* combo, int chars)
{
    // This policy sizes the combo from minimumContentsLength rather than from its longest entry.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(chars);
}

void acceptDecimal(QLineEdit* edit, int decimals, bool allowMinus)
{
    // For decimals 2 with a minus sign allowed, the pattern is "-?[0-9]{0,13}(\.[0-9]{0,2})?": at
    // most 13 whole digits, and "1.234" cannot be typed. Because every part is optional, "", "-"
    // and "." are all accepted, which decimalValue has to handle.
    const QString pattern = QStringLiteral("%1[0-9]{0,13}(\\.[0-9]{0,%2})?")
                                .arg(allowMinus ? QStringLiteral("-?") : QString())
                                .arg(decimals);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

std::optional<Money> decimalValue(const QLineEdit* edit)
{
    QString text = edit->text().trimmed();
    // A trailing dot is dropped, so "12." reads as 12, while "." and "-." end up empty or "-" and
    // give nullopt.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text.isEmpty() || text == QLatin1String("-"))
        return std::nullopt;
    return Money::parse(text);
}

bool refuse(QWidget* parent, const QString& text, QWidget* focus)
{
    Dialogs::info(parent, text);
    if (focus)
        focus->setFocus();
    return false;
}

EditWindow::EditWindow(const QString& objectName, QWidget* parent) : QDialog(parent)
{
    setObjectName(objectName);
    outer = new QVBoxLayout(this);
    form = new QFormLayout;
    outer->addLayout(form);
    bbtnOk = FormParts::button(QStringLiteral("确定(&O)"), QStringLiteral("bbtnOk"), this);
    // As the default button, OK is also triggered by Enter in a field.
    bbtnOk->setDefault(true);
    bbtnCancel = FormParts::button(QStringLiteral("取消(&C)"), QStringLiteral("bbtnCancel"), this);
    // bbtnOkClick is pure virtual, so this connection calls the subclass's override.
    connect(bbtnOk, &QPushButton::clicked, this, &EditWindow::bbtnOkClick);
    connect(bbtnCancel, &QPushButton::clicked, this, &EditWindow::bbtnCancelClick);
}

void EditWindow::finishLayout()
{
    // The button row goes into the outer layout after the form, so it sits below every field added
    // before this call.
    FormParts::buttonRow(outer, {bbtnOk, bbtnCancel});
}

void EditWindow::bbtnCancelClick() { reject(); }

QLineEdit* EditWindow::addEdit(const QString& name, const QString& label, int maxLength)
{
    QLineEdit* e = makeEdit(this, name, maxLength);
    form->addRow(label, e);
    return e;
}

QComboBox* EditWindow::addCombo(const QString& name, const QString& label)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    keepNarrow(c);
    form->addRow(label, c);
    return c;
}

QCheckBox* EditWindow::addCheck(const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(name);
    form->addRow(c);
    return c;
}

QLabel* EditWindow::addLabel(const QString& name, const QString& label)
{
    auto* l = new QLabel(this);
    l->setObjectName(name);
    form->addRow(label, l);
    return l;
}

void EditWindow::addRow(const QString& label, QWidget* field) { form->addRow(label, field); }
void EditWindow::addRow(QWidget* field) { form->addRow(field); }

// Only DbError is caught; any other exception passes through. The message is logged before it is
// shown.
bool EditWindow::saveInTransaction(const std::function<void()>& fn, const QString& failPrefix, bool errorIcon)
{
    try {
        Db::transaction(fn);
        return true;
    } catch (const DbError& e) {
        Log::error(failPrefix + e.text());
        if (errorIcon)
            Dialogs::error(this, failPrefix + e.text());
        else
            Dialogs::info(this, failPrefix + e.text());
        return false;
    }
}

} // namespace Masterdata
