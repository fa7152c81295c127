#pragma once
// Controls built from an entry layout (templatebuilder.h). Each keeps the template properties of
// its item, which the invoice window's handlers, the print renderer and the preview read.
//
// Events the invoice window needs that Qt has no signal for are signals here: exited() when the
// control loses focus to another control of the window (not when the window is deactivated), and
// keyPressed() before a key reaches the control (a slot sets *drop = true to keep the key from it;
// it may also change the event's text through the control itself).
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

class QKeyEvent;

// The template properties of one control.
struct TemplateProps {
    QString Name;        // item name from the layout (its identity; role words and row digits)
    QString Table;
    QString Field;
    QString Mask;
    QString ReadOnly;    // "TRUE" / "FALSE" as in the layout
    int LimitText = 0;
    int DotMax = 0;
    QString Alignment;   // "RIGHT" for right-aligned edits, else ""
    QString Relation;
    QString Depend;
    bool HasRelation = false;
    int EditIndex = -1;  // running number among the edits (0, 1, 2 ...), -1 for other controls
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // the item's box in template units
};

// Common base: every template-built control is also a TemplateControl.
class TemplateControl {
public:
    virtual ~TemplateControl() = default;
    TemplateProps props;
    // The control's text as the window sees it (caption, edit text, memo text ...).
    virtual QString controlText() const = 0;
    virtual QWidget* widget() = 0;
};

// Finds the template properties of a widget built by the builder (nullptr for other widgets).
TemplateControl* templateControl(QObject* object);

class TMyLabel : public QLabel, public TemplateControl {
    Q_OBJECT
public:
    explicit TMyLabel(QWidget* parent = nullptr);
    QString controlText() const override { return text(); }
    QWidget* widget() override { return this; }
};

class TMyEdit : public QLineEdit, public TemplateControl {
    Q_OBJECT
public:
    explicit TMyEdit(QWidget* parent = nullptr);
    QString controlText() const override { return text(); }
    QWidget* widget() override { return this; }
    // "." followed by DotMax zeros ("" when DotMax is 0): the text of an untouched decimal field.
    QString zeroText() const;
signals:
    void keyPressed(TMyEdit* edit, QKeyEvent* event, bool* drop);
    void exited(TMyEdit* edit);
protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class TMyComboBox : public QComboBox, public TemplateControl {
    Q_OBJECT
public:
    explicit TMyComboBox(QWidget* parent = nullptr);
    QString controlText() const override { return currentText(); }
    QWidget* widget() override { return this; }
signals:
    void keyPressed(TMyComboBox* combo, QKeyEvent* event, bool* drop);
    void exited(TMyComboBox* combo);
protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TMyMemo : public QPlainTextEdit, public TemplateControl {
    Q_OBJECT
public:
    explicit TMyMemo(QWidget* parent = nullptr);
    QString controlText() const override { return toPlainText(); }
    QWidget* widget() override { return this; }
};

// Date input with an edit mask. Masks are written as in the layout convention: '0' a required
// digit, '9' an optional digit, '/' the date separator ("-"), "!" and the ";1;_" tail accepted.
class TMyMaskEdit : public QLineEdit, public TemplateControl {
    Q_OBJECT
public:
    explicit TMyMaskEdit(QWidget* parent = nullptr);
    void setEditMask(const QString& mask);
    QString editMask() const { return editMask_; }
    // The text with every unfilled position as a blank: "    -  -  " when nothing was typed.
    QString maskText() const;
    QString controlText() const override { return maskText(); }
    QWidget* widget() override { return this; }
    static inline const QString kBlankDate = QStringLiteral("    -  -  ");
private:
    QString editMask_;
};

// Date picker (some windows have them; the builder makes none).
class TMyDatetimePicker : public QDateEdit, public TemplateControl {
    Q_OBJECT
public:
    explicit TMyDatetimePicker(QWidget* parent = nullptr);
    QString controlText() const override { return date().toString(QStringLiteral("yyyy-MM-dd")); }
    QWidget* widget() override { return this; }
};
