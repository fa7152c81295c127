/*
 * Shows the real Qt dialogs for each dialog-service request and turns their results back into the
 * service's own types. message() maps DialogButton and DialogIcon to QMessageBox values through
 * toStandard and toIcon, then maps the pressed standard button back. The file, printer and font
 * requests pass straight to the matching Qt dialogs.
 */
#include "core/widgets/widgetdialogs.h"

#include <QFileDialog>
#include <QFont>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {
QMessageBox::StandardButton toStandard(DialogButton b)
{
    switch (b) {
    case DialogButton::Ok: return QMessageBox::Ok;
    case DialogButton::Cancel: return QMessageBox::Cancel;
    case DialogButton::Yes: return QMessageBox::Yes;
    case DialogButton::No: return QMessageBox::No;
    }
    // Reached only for a value outside the enumerators.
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

DialogButton WidgetDialogService::message(QWidget* parent, const QString& title, const QString& text,
                                          DialogIcon icon, const QList<DialogButton>& buttons)
{
    QMessageBox box(toIcon(icon), title, text, QMessageBox::NoButton, parent);
    const QList<DialogButton> list = buttons.isEmpty() ? QList<DialogButton>{DialogButton::Ok} : buttons;
    for (DialogButton b : list)
        box.addButton(toStandard(b));
    // The first listed button is the default, so Enter answers with it.
    box.setDefaultButton(toStandard(list.first()));
    // Since only standard buttons were added, exec() returns the StandardButton value of the
    // pressed button, which the loop below matches.
    const int result = box.exec();
    for (DialogButton b : list)
        if (result == toStandard(b))
            return b;
    // Closed with Escape / close box: the "negative" answer when offered.
    if (list.contains(DialogButton::Cancel)) return DialogButton::Cancel;
    // When nothing matched, Yes/No gives No, and OK alone gives OK.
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
    // On cancel the caller's font stays as it was; the dialog opens on that same font.
    if (ok)
        *font = chosen;
    return ok;
}
