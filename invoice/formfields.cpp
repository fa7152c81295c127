/*
 * Two helpers for template fields: one takes an item row from a field name's digits, the other
 * tells date-part boxes from invoice date fields.
 */
#include "invoice/formfields.h"

#include "core/helpers/helpers.h"

namespace Invoice {

int rowOfName(const QString& name)
{
    const QString digits = DigitsOnly(name);
    bool ok = false;
    const int n = digits.toInt(&ok);
    return ok ? n : 0;
}

bool isDatePartBox(const FormField& f, const QString& part, const QString& word)
{
    return f.field != part && f.field.contains(part) && f.name.contains(word);
}

} // namespace Invoice
