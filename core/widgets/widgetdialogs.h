#pragma once
// The widget face of the dialog service: real QMessageBox / QFileDialog / QPrintDialog /
// QFontDialog. InvdeskApplication installs it when the program starts.
#include "core/dialogs/dialogservice.h"

class WidgetDialogService : public DialogService {
public:
    DialogButton message(QWidget* parent, const QString& title, const QString& text, DialogIcon icon,
                         const QList<DialogButton>& buttons) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    bool printerSetup(QWidget* parent, QPrinter* printer) override;
    bool chooseFont(QWidget* parent, QFont* font) override;
};
