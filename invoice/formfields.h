#pragma once
// A template-created field of the invoice form as the plain rules see it: its kind, its template
// properties and its text. The window builds this list from its controls (in creation order);
// validation, loading and copying work on it without widgets.
#include <QList>
#include <QString>

namespace Invoice {

enum class FieldKind { Label, Edit, ComboBox, Memo, Date };

struct FormField {
    FieldKind kind = FieldKind::Edit;
    QString name;  // Name
    QString table; // Table
    QString field; // Field
    QString mask;  // Mask
    int dotMax = 0;
    QString text;

    bool isEdit() const { return kind == FieldKind::Edit; }
};

using FormFields = QList<FormField>;

// Item row of a line-table field: the number formed by the digits of its name (0 when none).
int rowOfName(const QString& name);
// True when `name` is a date-part box of a three-box date ("年"/"yy1" style), as opposed to the
// invoice date parts "yy", "mm", "dd". part is "yy", "mm" or "dd"; word is "年", "月" or "日".
bool isDatePartBox(const FormField& f, const QString& part, const QString& word);

} // namespace Invoice
