/*
 * Answers each dialog request from the public queue for its kind, taking the first entry, and
 * appends a DialogRecord to shown for every request, answered or not. Tests fill the queues before
 * the code runs and read shown, texts() or lastText() after it; ScopedScriptedDialogs puts the
 * service in place and restores the earlier one.
 */
#include "core/widgets/scripteddialogs.h"

#include <QFont>

bool ScriptedDialogService::chooseFont(QWidget*, QFont* font)
{
    DialogRecord r;
    r.kind = QStringLiteral("font");
    r.answer = DialogButton::Cancel;
    if (!fontAnswers.isEmpty()) {
        // "Arial,12,bold" gives Arial at 12 points, bold and not italic; style words are matched
        // anywhere in the list.
        const QStringList parts = fontAnswers.takeFirst().split(QLatin1Char(','));
        QFont f(parts.value(0));
        f.setPointSize(parts.value(1).toInt());
        f.setBold(parts.contains(QStringLiteral("bold")));
        f.setItalic(parts.contains(QStringLiteral("italic")));
        *font = f;
        r.text = parts.join(QLatin1Char(','));
        r.answer = DialogButton::Ok;
    }
    shown.append(r);
    return r.answer == DialogButton::Ok;
}

DialogButton ScriptedDialogService::message(QWidget*, const QString& title, const QString& text,
                                            DialogIcon icon, const QList<DialogButton>& buttons)
{
    DialogRecord r;
    r.kind = QStringLiteral("message");
    r.title = title;
    r.text = text;
    r.icon = icon;
    r.buttons = buttons.isEmpty() ? QList<DialogButton>{DialogButton::Ok} : buttons;
    // A scripted answer is returned as queued, whether or not it is among the buttons offered.
    r.answer = buttonAnswers.isEmpty() ? r.buttons.first() : buttonAnswers.takeFirst();
    shown.append(r);
    return r.answer;
}

namespace {
QString scriptedFile(ScriptedDialogService& s, const QString& kind, const QString& caption)
{
    DialogRecord r;
    r.kind = kind;
    r.title = caption;
    // An empty queue answers with an empty string, as a cancelled Qt file dialog does.
    r.text = s.fileAnswers.isEmpty() ? QString() : s.fileAnswers.takeFirst();
    s.shown.append(r);
    return r.text;
}
} // namespace

QString ScriptedDialogService::openFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    return scriptedFile(*this, QStringLiteral("openFile"), caption);
}

QString ScriptedDialogService::saveFileName(QWidget*, const QString& caption, const QString&, const QString&)
{
    return scriptedFile(*this, QStringLiteral("saveFile"), caption);
}

QString ScriptedDialogService::existingDirectory(QWidget*, const QString& caption, const QString&)
{
    return scriptedFile(*this, QStringLiteral("directory"), caption);
}

bool ScriptedDialogService::printerSetup(QWidget*, QPrinter*)
{
    DialogRecord r;
    r.kind = QStringLiteral("printer");
    const bool answer = printerAnswers.isEmpty() ? true : printerAnswers.takeFirst();
    r.answer = answer ? DialogButton::Ok : DialogButton::Cancel;
    shown.append(r);
    return answer;
}

QStringList ScriptedDialogService::texts() const
{
    QStringList out;
    for (const auto& r : shown)
        out << r.text;
    return out;
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
{
    auto service = std::make_unique<ScriptedDialogService>();
    raw_ = service.get();
    // install() returns the service it displaces, which the destructor installs again; raw_ keeps
    // access to the new service after its ownership has moved.
    previous_ = DialogService::install(std::move(service));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() { DialogService::install(std::move(previous_)); }
