/*
 * Converts Money to and from text and database values using integer arithmetic only. parse reads
 * the text digit by digit into whole and fractional parts and combines them into ten-thousandths.
 * fromVariant scales numbers directly and hands text to parse. toFen, toString2 and toString4 turn
 * the units back into rounded or exact text.
 */
#include "core/db/money.h"

#include <cmath>

std::optional<Money> Money::parse(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    int pos = 0;
    bool negative = false;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        negative = text[0] == QLatin1Char('-');
        pos = 1;
    }
    int64_t whole = 0;
    int wholeDigits = 0;
    while (pos < text.size() && text[pos].isDigit()) {
        // Rejects a sixteenth significant whole digit; leading zeros keep whole at 0 and do not
        // count.
        if (whole > 99999999999999LL)
            return std::nullopt;
        whole = whole * 10 + text[pos].digitValue();
        ++pos;
        ++wholeDigits;
    }
    int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (pos < text.size() && text[pos] == QLatin1Char('.')) {
        ++pos;
        while (pos < text.size() && text[pos].isDigit()) {
            // Four decimals are kept, the fifth decides rounding, and later ones are ignored. For
            // example, "-1.23455" keeps 2345, rounds up and ends as -12346 units; the rounding
            // goes half away from zero because the sign is applied last.
            if (fractionDigits < 4) {
                fraction = fraction * 10 + text[pos].digitValue();
            } else if (fractionDigits == 4) {
                roundUp = text[pos].digitValue() >= 5;
            }
            ++fractionDigits;
            ++pos;
        }
    }
    if (pos != text.size() || (wholeDigits == 0 && fractionDigits == 0))
        return std::nullopt;
    // Pads short fractions: in "12.5" the 5 becomes 5000, giving 125000 units.
    for (int i = std::min(fractionDigits, 4); i < 4; ++i)
        fraction *= 10;
    int64_t units = whole * kScale + fraction + (roundUp ? 1 : 0);
    return fromUnits(negative ? -units : units);
}

Money Money::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromUnits(v.toLongLong() * kScale);
    case QMetaType::Double:
    case QMetaType::Float:
        return fromUnits(static_cast<int64_t>(std::llround(v.toDouble() * kScale)));
    default:
        break;
    }
    // Other types, such as numeric text from a NUMERIC column, go through parse; text that parse
    // rejects falls back to the double conversion.
    if (auto parsed = parse(v.toString()))
        return *parsed;
    return fromUnits(static_cast<int64_t>(std::llround(v.toDouble() * kScale)));
}

int64_t Money::toFen() const
{
    const int64_t a = units_ < 0 ? -units_ : units_;
    // 100 units make one fen: 123450 units give (123450+50)/100 = 1235 fen.
    const int64_t fen = (a + 50) / 100;
    return units_ < 0 ? -fen : fen;
}

QString Money::toString2() const
{
    const int64_t fen = toFen();
    const int64_t a = fen < 0 ? -fen : fen;
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

QString Money::toString4() const
{
    const int64_t a = units_ < 0 ? -units_ : units_;
    return QStringLiteral("%1%2.%3")
        .arg(units_ < 0 ? QStringLiteral("-") : QString())
        .arg(a / kScale)
        .arg(a % kScale, 4, 10, QLatin1Char('0'));
}
