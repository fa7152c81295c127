#pragma once
// The scripted face of the dialog service, for tests and the demonstration. It lives beside the
// widget face because its font answers build a QFont (Qt Gui).
#include "core/dialogs/dialogservice.h"

#include <QStringList>

// Records every dialog; answers from a queue of scripted answers, falling back
// to the first button (messages), empty strings (files), true (printer) and cancel (font; a
// scripted font answer is a font name, size and style "family,points[,bold][,italic]").
class ScriptedDialogService : public DialogService {
public:
    QList<DialogRecord> shown;
    QList<DialogButton> buttonAnswers;
    QList<QString> fileAnswers;
    QList<bool> printerAnswers;
    QList<QString> fontAnswers;

    DialogButton message(QWidget* parent, const QString& title, const QString& text, DialogIcon icon,
                         const QList<DialogButton>& buttons) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) override;
    bool printerSetup(QWidget* parent, QPrinter* printer) override;
    bool chooseFont(QWidget* parent, QFont* font) override;

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear() { shown.clear(); }
};

// Installs a ScriptedDialogService for the lifetime of the guard.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScriptedDialogService& service() { return *raw_; }
    ScriptedDialogService* operator->() { return raw_; }
private:
    ScriptedDialogService* raw_;
    std::unique_ptr<DialogService> previous_;
};
