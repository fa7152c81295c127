/*
 * Implements the row and total arithmetic of the form. Each change handler checks which of
 * quantity, price and amount are usable and derives one partner with roundTo. It returns a
 * LineUpdate naming the single field to write. The totals turn a Money sum into capital characters
 * and split the part below ten thousand into one digit per box.
 */
#include "invoice/linecalc.h"

#include "core/helpers/helpers.h"
#include "invoice/invoicemodel.h"

#include <cfenv>
#include <cmath>

namespace Invoice {

double roundTo(double x, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // nearbyint follows the current rounding mode, so to-nearest is forced and the old mode
    // restored afterwards; roundTo(2.5, 0) is 2 and roundTo(3.5, 0) is 4.
    const int old = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x * scale) / scale;
    std::fesetround(old);
    return r;
}

bool usable(const QString& text)
{
    if (text.isEmpty() || text == QLatin1String(".00"))
        return false;
    double v = 0;
    return readNumber(text, &v, false);
}

namespace {
// A failed read yields 0; every caller in this file first checks the text with usable().
double num(const QString& text)
{
    double v = 0;
    readNumber(text, &v);
    return v;
}
} // namespace

LineUpdate onQuantityChanged(const LineFields& f)
{
    LineUpdate u;
    // A usable price wins over the amount: quantity 3 and price 2.50 write amount 7.50, formatted
    // with 2 decimals after rounding to amountDot.
    if (usable(f.quantity) && usable(f.price)) {
        u.target = LineUpdate::Amount;
        u.text = formatFixed(roundTo(num(f.price) * num(f.quantity), f.amountDot), 2);
    } else if (usable(f.quantity) && usable(f.amount)) {
        const double q = num(f.quantity);
        // A zero quantity returns no update instead of dividing by zero.
        if (q == 0)
            return u;
        u.target = LineUpdate::Price;
        u.text = formatFixed(roundTo(num(f.amount) / q, f.priceDot), f.priceDot);
    }
    return u;
}

LineUpdate onPriceChanged(const LineFields& f)
{
    LineUpdate u;
    if (!usable(f.quantity) || !usable(f.price))
        return u;
    const double q = num(f.quantity);
    double implied = 0;
    if (usable(f.amount) && q != 0)
        implied = roundTo(num(f.amount) / q, f.priceDot);
    // Nothing is written when amount/quantity already rounds to the entered price: quantity 3,
    // amount 10.00 and price 3.33 (priceDot 2) stay as they are. Without a usable amount, implied
    // is 0, so a price that rounds to 0 also writes nothing.
    if (implied == roundTo(num(f.price), f.priceDot))
        return u;
    u.target = LineUpdate::Amount;
    u.text = formatFixed(roundTo(q * num(f.price), f.amountDot), 2);
    return u;
}

LineUpdate onAmountChanged(const LineFields& f)
{
    LineUpdate u;
    if (!usable(f.quantity) || !usable(f.amount))
        return u;
    const double q = num(f.quantity);
    if (q == 0)
        return u;
    double implied = 0;
    if (usable(f.price))
        implied = roundTo(num(f.price) * q, f.amountDot);
    // Quantity 3, price 3.33 and amount 9.99 give implied 9.99, so nothing changes. Amount 10.00
    // instead writes price 10/3, rounded to priceDot.
    if (implied == roundTo(num(f.amount), f.amountDot))
        return u;
    u.target = LineUpdate::Price;
    u.text = formatFixed(roundTo(num(f.amount) / q, f.priceDot), f.priceDot);
    return u;
}

bool sumAmounts(const QList<QString>& amountTexts, Money* sum)
{
    Money s;
    for (const QString& t : amountTexts) {
        // Empty texts add nothing; one unreadable text returns false before *sum is written.
        if (t.isEmpty())
            continue;
        Money v;
        if (!readMoney(t, &v))
            return false;
        s += v;
    }
    *sum = s;
    return true;
}

CapitalText capitalTotal(Money total)
{
    CapitalText c;
    // The capital text is built from the absolute value; the sign travels only in the flag and the
    // "(退)" prefix.
    c.negative = total < Money();
    c.text = AmountToCapitalMoney(total.abs().units());
    if (c.negative)
        c.text = QStringLiteral("(退)") + c.text;
    return c;
}

QString feeBoxRole(const QString& name)
{
    // Roles are tried in this order and the first one contained in the name wins, so a name
    // holding both 千 and 元 gets 千.
    for (const char16_t* r : {u"千", u"百", u"拾", u"元", u"角", u"分"}) {
        const QString role = QString::fromUtf16(r);
        if (name.contains(role))
            return role;
    }
    return QString();
}

QString FeeDigits::forRole(const QString& role) const
{
    if (role == QStringLiteral("千"))
        return thousands;
    if (role == QStringLiteral("百"))
        return hundreds;
    if (role == QStringLiteral("拾"))
        return tens;
    if (role == QStringLiteral("元"))
        return units;
    if (role == QStringLiteral("角"))
        return tenths;
    if (role == QStringLiteral("分"))
        return hundredths;
    return QString();
}

FeeDigits feeDigits(Money sum)
{
    FeeDigits d;
    d.negative = sum < Money();
    QString cap = AmountToCapitalMoney(sum.abs().units());
    // Only the part below ten thousand has boxes.
    const qsizetype wan = std::max(cap.lastIndexOf(QChar(u'万')), cap.lastIndexOf(QChar(u'亿')));
    if (wan >= 0)
        cap = cap.mid(wan + 1);
    const QChar zero(u'零');
    // higherFilled lets a missing unit show 零 once a higher box holds a digit, while leading boxes
    // stay empty. With a thousands digit and no 佰, hundreds shows 零.
    bool higherFilled = false;
    // Digit before a unit character, or empty when the unit is missing.
    auto before = [&](QChar unit) -> QString {
        const qsizetype i = cap.indexOf(unit);
        if (i <= 0)
            return QString();
        return QString(cap.at(i - 1));
    };
    auto fill = [&](QString* box, QChar unit) {
        QString v = before(unit);
        if (v.isEmpty())
            v = higherFilled ? QString(zero) : QString();
        else
            higherFilled = true;
        *box = v;
    };
    fill(&d.thousands, QChar(u'仟'));
    fill(&d.hundreds, QChar(u'佰'));
    fill(&d.tens, QChar(u'拾'));
    {
        QString v = before(QChar(u'元'));
        // If the character before 元 is 拾, 佰 or 仟, no units digit was written, so the box shows 零.
        if (v == QStringLiteral("拾") || v == QStringLiteral("佰") || v == QStringLiteral("仟"))
            v = zero;
        if (v.isEmpty())
            v = higherFilled ? QString(zero) : QString();
        else
            higherFilled = true;
        d.units = v;
    }
    fill(&d.tenths, QChar(u'角'));
    fill(&d.hundredths, QChar(u'分'));
    if (d.negative)
        d.thousands = QStringLiteral("(退)") + d.thousands;
    return d;
}

} // namespace Invoice
