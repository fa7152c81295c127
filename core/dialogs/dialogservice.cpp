#include "core/dialogs/dialogservice.h"

#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {
std::unique_ptr<DialogService>& slot()
{
    static std::unique_ptr<DialogService> service = std::make_unique<WidgetDialogService>();
    return service;
}

QMessageBox::StandardButton toStandard(DialogButton b)
{
    switch (b) {
    case DialogButton::Ok: return QMessageBox::Ok;
    case DialogButton::Cancel: return QMessageBox::Cancel;
    case DialogButton::Yes: return QMessageBox::Yes;
    case DialogButton::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

DialogService& DialogService::instance() { return *slot(); }

std::unique_ptr<DialogService> DialogService::install(std::unique_ptr<DialogService> service)
{
    auto previous = std::move(slot());
    slot() = std::move(service);
    return previous;
}

DialogButton WidgetDialogService::message(QWidget* parent, const QString& title, const QString& text,
                                          DialogIcon icon, const QList<DialogButton>& buttons)
{
    QMessageBox box(toIcon(icon), title, text, QMessageBox::NoButton, parent);
    const QList<DialogButton> list = buttons.isEmpty() ? QList<DialogButton>{DialogButton::Ok} : buttons;
    for (DialogButton b : list)
        box.addButton(toStandard(b));
    box.setDefaultButton(toStandard(list.first()));
    const int result = box.exec();
    for (DialogButton b : list)
        if (result == toStandard(b))
            return b;
    // Closed with Escape / close box: the "negative" answer when offered.
    if (list.contains(DialogButton::Cancel)) return DialogButton::Cancel;
    if (list.contains(DialogButton::No)) return DialogButton::No;
    return list.first();
}

QString WidgetDialogService::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString WidgetDialogService::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                          const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString WidgetDialogService::existingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool WidgetDialogService::printerSetup(QWidget* parent, QPrinter* printer)
{
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool WidgetDialogService::chooseFont(QWidget* parent, QFont* font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, *font, parent);
    if (ok)
        *font = chosen;
    return ok;
}

bool ScriptedDialogService::chooseFont(QWidget*, QFont* font)
{
    DialogRecord r;
    r.kind = QStringLiteral("font");
    r.answer = DialogButton::Cancel;
    if (!fontAnswers.isEmpty()) {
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
    previous_ = DialogService::install(std::move(service));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() { DialogService::install(std::move(previous_)); }

namespace Dialogs {
void info(QWidget* parent, const QString& text)
{
    DialogService::instance().message(parent, kTitle, text, DialogIcon::Information, {DialogButton::Ok});
}
void error(QWidget* parent, const QString& text)
{
    DialogService::instance().message(parent, kTitle, text, DialogIcon::Error, {DialogButton::Ok});
}
bool askYesNo(QWidget* parent, const QString& text)
{
    return DialogService::instance().message(parent, kTitle, text, DialogIcon::Question,
                                             {DialogButton::Yes, DialogButton::No}) == DialogButton::Yes;
}
bool askOkCancel(QWidget* parent, const QString& text)
{
    return DialogService::instance().message(parent, kTitle, text, DialogIcon::Question,
                                             {DialogButton::Ok, DialogButton::Cancel}) == DialogButton::Ok;
}
} // namespace Dialogs
