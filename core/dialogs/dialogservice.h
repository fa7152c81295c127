#pragma once
// Every message box, question and file/printer dialog of the program goes
// through one DialogService. The program installs the widget-based one; tests
// install ScriptedDialogService, which records each box and answers from a script.
#include <QList>
#include <QString>
#include <memory>

class QFont;
class QWidget;
class QPrinter;

enum class DialogIcon { None, Information, Warning, Error, Question };
enum class DialogButton { Ok, Cancel, Yes, No };

struct DialogRecord {
    QString kind;   // "message", "openFile", "saveFile", "directory", "printer"
    QString title;
    QString text;
    DialogIcon icon = DialogIcon::None;
    QList<DialogButton> buttons;
    DialogButton answer = DialogButton::Ok;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    virtual DialogButton message(QWidget* parent, const QString& title, const QString& text,
                                 DialogIcon icon, const QList<DialogButton>& buttons) = 0;
    // Empty string: cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    // true when the user confirmed the printer set-up.
    virtual bool printerSetup(QWidget* parent, QPrinter* printer) = 0;
    // Font dialog starting at *font; true (and *font changed) when the user confirmed.
    virtual bool chooseFont(QWidget* parent, QFont* font) = 0;

    static DialogService& instance();
    // Takes ownership; returns the previous service.
    static std::unique_ptr<DialogService> install(std::unique_ptr<DialogService> service);
};

// Widget-based service: real QMessageBox / QFileDialog / QPrintDialog.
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

// The program's usual boxes: title "提示".
namespace Dialogs {
inline const QString kTitle = QStringLiteral("提示");
void info(QWidget* parent, const QString& text);
void error(QWidget* parent, const QString& text);
bool askYesNo(QWidget* parent, const QString& text);
bool askOkCancel(QWidget* parent, const QString& text);
}
