#include "print/templatecontrols.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

TemplateControl* templateControl(QObject* object) { return dynamic_cast<TemplateControl*>(object); }

namespace {
// Focus that leaves for another control of the window: the window being deactivated or a popup
// opening is no exit.
bool isExit(const QFocusEvent* e)
{
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}
} // namespace

TMyLabel::TMyLabel(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
}

TMyEdit::TMyEdit(QWidget* parent) : QLineEdit(parent) {}

QString TMyEdit::zeroText() const
{
    return props.DotMax > 0 ? QStringLiteral(".") + QString(props.DotMax, QLatin1Char('0')) : QString();
}

void TMyEdit::keyPressEvent(QKeyEvent* event)
{
    bool drop = false;
    emit keyPressed(this, event, &drop);
    if (drop)
        return;
    QLineEdit::keyPressEvent(event);
}

void TMyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (isExit(event))
        emit exited(this);
}

TMyComboBox::TMyComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
}

bool TMyComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the box (its line edit takes them from there); a key sent to the line edit
    // itself is seen there.
    if (event->type() == QEvent::KeyPress && (watched == this || watched == lineEdit())) {
        bool drop = false;
        emit keyPressed(this, static_cast<QKeyEvent*>(event), &drop);
        if (drop)
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        // Focus moves between the box and its line edit, and to the drop-down list: only a move
        // to a control outside the box is an exit.
        auto* fe = static_cast<QFocusEvent*>(event);
        QWidget* next = QApplication::focusWidget();
        const bool inside = next && (next == this || isAncestorOf(next) || (view() && view()->isAncestorOf(next)) ||
                                     next == view());
        if (isExit(fe) && !inside)
            emit exited(this);
    }
    return QComboBox::eventFilter(watched, event);
}

TMyMemo::TMyMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

TMyMaskEdit::TMyMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMyMaskEdit::setEditMask(const QString& mask)
{
    editMask_ = mask;
    QString body = mask.section(QLatin1Char(';'), 0, 0);
    const QString blank = mask.section(QLatin1Char(';'), 2, 2);
    QString qt;
    for (const QChar c : body) {
        if (c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('0'))
            qt += QLatin1Char('9'); // required digit
        else if (c == QLatin1Char('9'))
            qt += QLatin1Char('0'); // optional digit
        else if (c == QLatin1Char('/'))
            qt += QLatin1Char('-'); // the date separator
        else
            qt += QLatin1Char('\\') + c;
    }
    qt += QLatin1Char(';') + (blank.isEmpty() ? QStringLiteral("_") : blank.left(1));
    setInputMask(qt);
}

QString TMyMaskEdit::maskText() const
{
    if (inputMask().isEmpty())
        return text();
    // displayText shows the blank character in unfilled positions.
    const QChar blank = inputMask().section(QLatin1Char(';'), 1, 1).isEmpty()
                            ? QLatin1Char(' ')
                            : inputMask().section(QLatin1Char(';'), 1, 1).at(0);
    QString t = displayText();
    t.replace(blank, QLatin1Char(' '));
    return t;
}

TMyDatetimePicker::TMyDatetimePicker(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
}
