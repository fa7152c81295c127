#pragma once
// Every message box, question and file/printer dialog of the program goes
// through one DialogService. This header needs no widgets: the program's
// application object installs the widget face (core/widgets/widgetdialogs.h);
// tests install the scripted face (core/widgets/scripteddialogs.h); a program
// without a display keeps the unattended face below.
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

// The face installed until another one is: for programs without a display.
// Every box is logged (title and text) and answered with its negative button
// (Cancel or No when offered, else the first); no file, no printer set-up, no font.
class UnattendedDialogService : public DialogService {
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

// The program's usual boxes: title "提示".
namespace Dialogs {
inline const QString kTitle = QStringLiteral("提示");
void info(QWidget* parent, const QString& text);
void error(QWidget* parent, const QString& text);
bool askYesNo(QWidget* parent, const QString& text);
bool askOkCancel(QWidget* parent, const QString& text);
}
