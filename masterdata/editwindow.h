#pragma once
// Base of the add/edit windows of the master data: a form of labelled fields, the buttons
// "确定(&O)" and "取消(&C)", refusals that focus the offending field, and the save in one
// transaction with the provider's message on failure.
#include "core/db/money.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace Masterdata {

// Text fields.
QLineEdit* makeEdit(QWidget* parent, const QString& name, int maxLength = 0);
// Only the digits 0-9 can be typed (backspace, tab and enter keep working).
void acceptDigitsOnly(QLineEdit* edit, int maxDigits = 0);
// Shows a stored number whole in a digits-only field: a number longer than `maxDigits`
// widens the field's limit to its own length instead of being cut.
void showNumber(QLineEdit* edit, qint64 number, int maxDigits);
// Key filter: only the keys "0" to "9", backspace, tab and enter type anything; moving the
// caret keeps working; every other key (letters, ".", "-", paste) is dropped. The text set by
// the program is not checked, so a shown value may have decimals.
void acceptDigitKeysOnly(QLineEdit* edit);
// Widens the field so that its current text shows whole (at most three quarters of the screen).
void fitToText(QLineEdit* edit);
// Long entries (names of up to 200 characters) do not widen the drop-down, and with it the
// window, beyond about `chars` characters; the open list still shows them whole.
void keepNarrow(QComboBox* combo, int chars = 24);
// An unsigned decimal with at most `decimals` places; `allowMinus` lets a leading "-" in.
void acceptDecimal(QLineEdit* edit, int decimals, bool allowMinus = false);
// A decimal field's value: nullopt for an empty or unreadable text (a lone ".").
std::optional<Money> decimalValue(const QLineEdit* edit);
// Shows the message (information icon) and focuses the field; returns false.
bool refuse(QWidget* parent, const QString& text, QWidget* focus = nullptr);

class EditWindow : public QDialog {
    Q_OBJECT
public:
    QPushButton* bbtnOk = nullptr;
    QPushButton* bbtnCancel = nullptr;
    // True once the window saved its row.
    bool saved() const { return saved_; }

public slots:
    virtual void bbtnOkClick() = 0;
    virtual void bbtnCancelClick();

protected:
    EditWindow(const QString& objectName, QWidget* parent);
    // Call after the fields were added.
    void finishLayout();
    QLineEdit* addEdit(const QString& name, const QString& label, int maxLength = 0);
    QComboBox* addCombo(const QString& name, const QString& label);
    QCheckBox* addCheck(const QString& name, const QString& caption);
    QLabel* addLabel(const QString& name, const QString& label);
    void addRow(const QString& label, QWidget* field);
    void addRow(QWidget* field);
    // Runs fn in a transaction of the program's connection. A database error is shown as
    // failPrefix + provider text (information icon unless `errorIcon`) and gives false.
    bool saveInTransaction(const std::function<void()>& fn, const QString& failPrefix, bool errorIcon = false);
    void markSaved() { saved_ = true; }

    QFormLayout* form = nullptr;
    QVBoxLayout* outer = nullptr;

private:
    bool saved_ = false;
};

} // namespace Masterdata
