/*
 * Keeps the single active DialogService in a function-local static. It implements the unattended
 * face, which logs every box and declines it, and it builds the program's standard boxes on
 * whichever service is installed.
 */
#include "core/dialogs/dialogservice.h"

#include "core/logging.h"

namespace {
// Created on first use with the unattended face, so instance() has a service even before another
// one is installed.
std::unique_ptr<DialogService>& slot()
{
    static std::unique_ptr<DialogService> service = std::make_unique<UnattendedDialogService>();
    return service;
}
} // namespace

DialogService& DialogService::instance() { return *slot(); }

std::unique_ptr<DialogService> DialogService::install(std::unique_ptr<DialogService> service)
{
    auto previous = std::move(slot());
    // The slot is never left empty, because a null argument installs a fresh unattended face. The
    // old service goes back to the caller.
    slot() = service ? std::move(service) : std::make_unique<UnattendedDialogService>();
    return previous;
}

DialogButton UnattendedDialogService::message(QWidget*, const QString& title, const QString& text, DialogIcon icon,
                                              const QList<DialogButton>& buttons)
{
    const QString line = QStringLiteral("[%1] %2").arg(title, text);
    if (icon == DialogIcon::Error || icon == DialogIcon::Warning)
        Log::error(line);
    else
        Log::info(line);
    // Cancel is preferred over No, and either over the first button. So {Yes, No} answers No, {Ok,
    // Cancel} answers Cancel, and an empty list answers Ok; askYesNo and askOkCancel therefore
    // return false here.
    if (buttons.contains(DialogButton::Cancel))
        return DialogButton::Cancel;
    if (buttons.contains(DialogButton::No))
        return DialogButton::No;
    return buttons.isEmpty() ? DialogButton::Ok : buttons.first();
}

// An empty string means cancelled, so callers take their cancel path.
QString UnattendedDialogService::openFileName(QWidget*, const QString&, const QString&, const QString&) { return {}; }
QString UnattendedDialogService::saveFileName(QWidget*, const QString&, const QString&, const QString&) { return {}; }
QString UnattendedDialogService::existingDirectory(QWidget*, const QString&, const QString&) { return {}; }
bool UnattendedDialogService::printerSetup(QWidget*, QPrinter*) { return false; }
bool UnattendedDialogService::chooseFont(QWidget*, QFont*) { return false; }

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
