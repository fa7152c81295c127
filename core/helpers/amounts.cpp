/*
 * Converts amount text to fixed-point integers, and amounts to the Chinese capital money wording.
 * The text parsers share conversionFailure and digitsValue. conversionFailure reports through *ok
 * when it is given and throws otherwise. digitsValue builds the value digit by digit and stops
 * once it passes a limit. The wording path splits ten-thousandths of a yuan into yuan and rounded
 * fen, then capitalFromParts writes digits and place units left to right and merges each run of
 * zeros into one zero mark.
 */
#include "core/helpers/helpers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

quint32 conversionFailure(const char* what, const QString& text, bool* ok)
{
    // When ok is given, the function returns 0 and does not throw. Without ok, the message quotes
    // the untrimmed input.
    if (ok) {
        *ok = false;
        return 0;
    }
    throw std::invalid_argument(std::string("'") + text.toStdString() + "' is not a valid " + what);
}

// Digit string (already checked) to an unsigned value, false when above `limit`.
bool digitsValue(QStringView digits, quint64 limit, quint64* value)
{
    quint64 v = 0;
    for (QChar c : digits) {
        // The check runs after each digit, so v stays at most limit*10+9 and cannot overflow 64
        // bits for the 32-bit and 24-bit limits used here.
        v = v * 10 + quint64(c.unicode() - '0');
        if (v > limit)
            return false;
    }
    *value = v;
    return true;
}

const QChar kDigit[10] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
// Indexed by a digit's place p, counted from the yuan digit. Places above 12 get no unit.
const QChar kUnit[13] = {u'元', u'拾', u'佰', u'仟', u'万', u'拾', u'佰', u'仟', u'亿', u'拾', u'佰', u'仟', u'万'};

QChar lastChar(const QString& s)
{
    return s.isEmpty() ? QChar() : s.back();
}

void chopLast(QString& s)
{
    if (!s.isEmpty())
        s.chop(1);
}

// intDigits: decimal digits of the integer part without leading zeros ("0" for none);
// fen: 0..99.
QString capitalFromParts(const QString& intDigits, int fen)
{
    const QChar zero = kDigit[0];
    QString r;
    if (intDigits == QLatin1String("0")) {
        r = QStringLiteral("零元");
    } else {
        const int n = int(intDigits.size());
        // A zero digit appends one zero mark unless the text already ends in one. For example,
        // 1001 gives thousand, one zero mark, then one and the yuan unit.
        for (int i = 0; i < n; ++i) {
            const int p = n - 1 - i;
            const int d = intDigits.at(i).unicode() - '0';
            if (d == 0) {
                if (lastChar(r) != zero)
                    r.append(zero);
            } else {
                r.append(kDigit[d]);
            }
            if (p > 12)
                continue;
            switch (p) {
            case 0:
                // A zero mark right before the yuan unit is dropped. For example, 10 writes ten,
                // then a zero mark, then removes it before the yuan unit.
                if (lastChar(r) == zero)
                    chopLast(r);
                r.append(kUnit[0]);
                break;
            case 4:
                if (d != 0) {
                    r.append(kUnit[4]);
                } else {
                    // A zero in the ten-thousands place always leaves the text ending in a zero
                    // mark, which is removed. For 100000000 the text then ends in 亿, so a zero
                    // mark goes back (later dropped at the yuan). For 100000 the ten-thousands
                    // unit is written.
                    chopLast(r);
                    r.append(lastChar(r) == QChar(u'亿') ? zero : kUnit[4]);
                }
                break;
            case 5:
                if (d != 0) {
                    // A leading ten of ten-thousands is written 拾万, not 壹拾万; inside a
                    // larger number the 壹 stays (壹佰壹拾伍万).
                    if (d == 1 && r.size() == 1)
                        chopLast(r);
                    r.append(kUnit[5]);
                }
                break;
            case 8:
                // A zero in the hundred-millions place drops its zero mark before 亿 is written.
                if (d == 0 && lastChar(r) == zero)
                    chopLast(r);
                r.append(kUnit[8]);
                break;
            default:
                if (d != 0)
                    r.append(kUnit[p]);
                break;
            }
        }
    }
    // Fraction digits without trailing zeros: 50 fen -> "5", 5 fen -> "05".
    QString frac;
    if (fen != 0) {
        frac = QStringLiteral("%1").arg(fen, 2, 10, QLatin1Char('0'));
        if (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
    }
    // A zero tenth before a nonzero fen writes one zero mark. For example, 1.05 gives fraction
    // "05", so the result ends with zero, five fen, and 整.
    for (int i = 0; i < frac.size(); ++i) {
        const int d = frac.at(i).unicode() - '0';
        if (d == 0) {
            if (lastChar(r) != zero)
                r.append(zero);
        } else {
            r.append(kDigit[d]);
            r.append(i == 0 ? QChar(u'角') : QChar(u'分'));
        }
    }
    r.append(QChar(u'整'));
    return r;
}

// Half-even rounding of hundredths-of-a-fen to whole fen, carrying into the yuan.
void splitTenThousandths(quint64 units, quint64* yuan, int* fen)
{
    // Units are ten-thousandths of a yuan. For 12345678, y=1234, rest=5678, f=56 and sub=78, so f
    // rounds up to 57. For 5650 the value stays 56, because the tie goes to even; for 5750 it
    // becomes 58.
    quint64 y = units / 10000;
    const int rest = int(units % 10000);
    int f = rest / 100;
    const int sub = rest % 100;
    if (sub > 50 || (sub == 50 && (f % 2) == 1))
        ++f;
    // Rounding up can reach 100 fen. For example, 19999 gives 1 yuan and 100 fen, which carries to
    // 2 yuan and 0 fen.
    if (f == 100) {
        f = 0;
        ++y;
    }
    *yuan = y;
    *fen = f;
}

} // namespace

quint32 AmountTextToCents(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // Exactly two decimals and at least one integer digit are required. '12.50' gives digits 1250,
    // which is 1250 cents; '.50', '12.5' and '12' fail.
    if (dot < 1 || t.size() - dot - 1 != 2)
        return conversionFailure("amount", text, ok);
    const QString digits = t.left(dot) + t.mid(dot + 1);
    quint64 value = 0;
    // A sign or any other non-digit fails, as does a value above the quint32 maximum.
    if (!allDigits(digits) || !digitsValue(digits, std::numeric_limits<quint32>::max(), &value))
        return conversionFailure("amount", text, ok);
    if (ok)
        *ok = true;
    return quint32(value);
}

quint32 DecimalTextToScaled(const QString& text, bool* ok)
{
    const QString t = text.trimmed();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? t : t.left(dot);
    const QString fracPart = dot < 0 ? QString() : t.mid(dot + 1);
    // Accepts '12', '12.5' and '.5'. Rejects an empty string, '12.', and any sign.
    if (!allDigits(intPart) || !allDigits(fracPart) || (dot >= 0 && fracPart.isEmpty()) || t.isEmpty())
        return conversionFailure("decimal number", text, ok);

    bool fracIsZero = true;
    for (QChar c : fracPart)
        if (c != QLatin1Char('0'))
            fracIsZero = false;

    QString digits = intPart;
    int decimals = 0;
    // An all-zero fraction is dropped, so '3.00' packs like '3' with 0 decimals.
    if (!fracIsZero) {
        digits += fracPart;
        decimals = int(fracPart.size());
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    quint64 value = 0;
    // The count of decimals goes in the top 8 bits and the digits' value in the low 24. For
    // example, '12.5' gives (1<<24)|125. Values above 0xFFFFFF fail.
    if (decimals > 255 || !digitsValue(digits, 0xFFFFFFu, &value))
        return conversionFailure("decimal number", text, ok);
    if (ok)
        *ok = true;
    return (quint32(decimals) << 24) | quint32(value);
}

QString AmountToCapitalMoney(qint64 tenThousandths)
{
    // A negative amount gives an empty string.
    if (tenThousandths < 0)
        return QString();
    quint64 yuan = 0;
    int fen = 0;
    splitTenThousandths(quint64(tenThousandths), &yuan, &fen);
    return capitalFromParts(QString::number(yuan), fen);
}

QString AmountToCapital(double amount)
{
    if (!std::isfinite(amount) || amount < 0)
        return QString();
    // Work in ten-thousandths of a yuan, as the stored currency values are.
    const double scaled = amount * 10000.0;
    // Below 9e18 the rounded value fits in a qint64. Above it, only the truncated yuan are
    // written, with no fen.
    if (scaled < 9.0e18)
        return AmountToCapitalMoney(qint64(std::llround(scaled)));
    // Beyond 64-bit ten-thousandths: the fraction is below the precision of a double anyway.
    return capitalFromParts(QString::number(std::trunc(amount), 'f', 0), 0);
}
