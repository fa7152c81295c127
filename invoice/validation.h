#pragma once
// Checks of a filled-in form before the device is asked to issue: header checks (ValidData),
// item rows without stock (ValidMx) and with stock (ValidKc), and the date-part groups.
#include "core/db/money.h"
#include "invoice/formfields.h"
#include "invoice/invoicemodel.h"

#include <QDate>
#include <functional>
#include <QString>

namespace Invoice {

struct ValidationContext {
    QString headerTable;
    QString lineTable;
    int rowCount = 0;
    QString templateFile;
    int formMode = 3;
    bool refundedOnDeviceOnly = false;
    Money deviceAmount;
    bool dateCheckPassed = false;
    // The device's own single-invoice limit (singleInvoiceLimit of its taxpayer record).
    Money singleLimit = invoiceLimit();
};

struct ValidationResult {
    bool ok = true;
    QString message;
    int fieldIndex = -1; // field to focus; -1: focus stays
    static ValidationResult pass() { return {}; }
    static ValidationResult fail(const QString& m, int index = -1) { return {false, m, index}; }
};

// Message naming a field whose text is not a number.
QString notANumberMessage(const QString& fieldName);

ValidationResult ValidData(const FormFields& fields, const ValidationContext& ctx);
ValidationResult ValidMx(const FormFields& fields, const ValidationContext& ctx);
// stockOf(name, &stock): true when goods of that name exist (stock filled); categories have none.
ValidationResult ValidKc(const FormFields& fields, const ValidationContext& ctx,
                         const std::function<bool(const QString&, Money*)>& stockOf);
// Stock of goods from qy_blmx (null counts as 0); false when there are no goods of that name.
bool goodsStock(const QString& name, Money* stock);

// The text converts to a date "yyyy-MM-dd" that is a valid calendar date.
bool IsDateValid(const QString& text);

// Outcome of leaving a date-part box: the three boxes of its group.
// Returns the new DateCheckPassed and, when invalid, sets *showMessage.
bool datePartCheck(const QString& year, const QString& month, const QString& day, bool* showMessage);

} // namespace Invoice
