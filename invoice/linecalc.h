#pragma once
// Computations of the invoice form: quantity x unit price = amount on one item row, the total
// in figures and in capital characters, and the fee digit boxes. Pure functions over the texts
// of the fields; the window writes what they return.
#include "core/db/money.h"

#include <QList>
#include <QString>

namespace Invoice {

// Round(x, d): x * 10^d rounded to the nearest integer (ties to even), divided by 10^d.
double roundTo(double x, int decimals);

// A field value a computation may use: not empty, not ".00", and readable as a number.
bool usable(const QString& text);

// Texts and decimals of the three partners of one item row.
struct LineFields {
    QString quantity;
    QString price;
    QString amount;
    int priceDot = 2;  // DotMax of the unit-price field
    int amountDot = 2; // DotMax of the amount field
};

// What a change asks the window to write.
struct LineUpdate {
    enum Target { None, Price, Amount } target = None;
    QString text;
};

LineUpdate onQuantityChanged(const LineFields& f);
LineUpdate onPriceChanged(const LineFields& f);
// Only the price side; the total is computed by sumAmounts.
LineUpdate onAmountChanged(const LineFields& f);

// Sum of the non-empty amount texts. False (sum untouched) when one cannot be read.
bool sumAmounts(const QList<QString>& amountTexts, Money* sum);

// Text of the capital-total field for a total: blue text for >= 0, "(退)" + text, red, for < 0.
struct CapitalText {
    QString text;
    bool negative = false;
};
CapitalText capitalTotal(Money total);

// Fee digit boxes: the box role of a name ("千", "百", "拾", "元", "角", "分"), or empty.
QString feeBoxRole(const QString& name);
// The digit of each role for a fee sum; keys are the roles above.
struct FeeDigits {
    QString thousands, hundreds, tens, units, tenths, hundredths;
    bool negative = false;
    QString forRole(const QString& role) const;
};
FeeDigits feeDigits(Money sum);

} // namespace Invoice
