/*
 * Converts between bytes and hexadecimal text, between integers and fixed-order byte arrays, and
 * from two big-endian words to decimal digits. The public functions are thin wrappers. The
 * QStringView forms first narrow each QChar to one byte with asByte, then use the same byte-view
 * templates. All hex output goes through AppendHex and the upper-case digit table.
 */
#include "core/helpers/helpers.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Gives the value of one hexadecimal digit in either case, or -1 for anything else; each caller
// decides whether -1 is skipped or read as 0.
int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    return -1;
}

template <typename View>
quint64 hexTextToInt(View text)
{
    qsizetype i = 0;
    // The prefix is skipped only at the very start; a "0x" later in the text contributes its 0,
    // and the x is dropped as a non-digit.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        i = 2;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int v = hexValue(char32_t(uchar(text[i])));
        // Non-digits are skipped rather than counted as zero, so "1-2" gives 0x12. Beyond 16
        // digits the high ones are shifted out.
        if (v >= 0)
            value = (value << 4) | quint64(v);
    }
    return value;
}

template <typename View>
QByteArray hexTextToBytes(View text)
{
    // The size is rounded down, so a trailing odd digit is never read, and every slot is filled by
    // the loop.
    QByteArray out(text.size() / 2, '\0');
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int hi = hexValue(char32_t(uchar(text[2 * i])));
        const int lo = hexValue(char32_t(uchar(text[2 * i + 1])));
        // An invalid digit reads as 0, so "G1" becomes 0x01.
        out[i] = char(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
    }
    return out;
}

template <typename View>
QByteArray hexTextToChars(View text)
{
    QByteArray out;
    out.reserve(text.size() / 2 + 1);
    for (qsizetype i = 0; i < text.size(); i += 2) {
        // A lone final digit becomes the high nibble, so "ABC" gives 0xAB, then 0xC0. A non-digit
        // inside a pair is skipped, so "G5" gives 0x05.
        if (i + 1 < text.size())
            out.append(char(hexTextToInt(text.sliced(i, 2))));
        else
            out.append(char(hexTextToInt(text.sliced(i, 1)) << 4));
    }
    return out;
}

} // namespace

// QStringView elements are QChar; give the templates a common char access.
static inline uchar asByte(QChar c) { return c.unicode() < 0x100 ? uchar(c.unicode()) : uchar(0); }

QByteArray BytesToHexText(QByteArrayView bytes)
{
    QByteArray out;
    // Every byte gives two digits, so the bytes 0x0F, 0xA0 give "0FA0".
    AppendHex(bytes, bytes.size(), out);
    return out;
}

quint64 HexTextToInt(QByteArrayView hexText)
{
    return hexTextToInt(hexText);
}

quint64 HexTextToInt(QStringView hexText)
{
    QByteArray latin;
    latin.reserve(hexText.size());
    for (QChar c : hexText)
        latin.append(char(asByte(c)));
    return hexTextToInt(QByteArrayView(latin));
}

QByteArray HexTextToBytes(QByteArrayView hexText)
{
    return hexTextToBytes(hexText);
}

QByteArray HexTextToBytes(QStringView hexText)
{
    QByteArray latin;
    latin.reserve(hexText.size());
    for (QChar c : hexText)
        latin.append(char(asByte(c)));
    return hexTextToBytes(QByteArrayView(latin));
}

QByteArray HexTextToChars(QByteArrayView hexText)
{
    return hexTextToChars(hexText);
}

QByteArray HexTextToChars(QStringView hexText)
{
    QByteArray latin;
    latin.reserve(hexText.size());
    for (QChar c : hexText)
        latin.append(char(asByte(c)));
    return hexTextToChars(QByteArrayView(latin));
}

QString BytesToHex(QByteArrayView bytes, int start, int digits)
{
    QString out;
    // A negative start, a digit count of zero or less, or a start past the end gives an empty
    // string.
    if (start < 0 || digits <= 0 || start >= bytes.size())
        return out;
    out.reserve(digits);
    for (int d = 0; d < digits; ++d) {
        // Each byte yields two digits: d 0 and 1 read bytes[start], d 2 and 3 read bytes[start+1].
        // With start 1 and digits 3 on {0x12, 0x34, 0x56}, the result is "345".
        const qsizetype index = start + d / 2;
        if (index >= bytes.size())
            break;
        const uchar b = uchar(bytes[index]);
        out.append(QLatin1Char(kHexDigits[(d % 2 == 0) ? (b >> 4) : (b & 0x0F)]));
    }
    return out;
}

void AppendHex(QByteArrayView bytes, qsizetype count, QByteArray& text)
{
    // Clamping keeps the loop inside bytes: a negative count writes nothing, and an oversized one
    // stops at bytes.size().
    count = qBound(qsizetype(0), count, bytes.size());
    text.reserve(text.size() + 2 * count);
    for (qsizetype i = 0; i < count; ++i) {
        const uchar b = uchar(bytes[i]);
        text.append(kHexDigits[b >> 4]);
        text.append(kHexDigits[b & 0x0F]);
    }
}

void AppendHex(QByteArrayView bytes, qsizetype count, QString& text)
{
    QByteArray hex;
    AppendHex(bytes, count, hex);
    // The digits are ASCII, so the Latin-1 append adds exactly one QChar per digit.
    text.append(QLatin1String(hex));
}

quint32 SwapInt32(quint32 value)
{
    // Reverses the four bytes, so 0x11223344 becomes 0x44332211.
    return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) | ((value & 0x00FF0000u) >> 8)
        | ((value & 0xFF000000u) >> 24);
}

quint16 SwapInt16(quint16 value)
{
    return quint16(((value & 0x00FFu) << 8) | ((value & 0xFF00u) >> 8));
}

QByteArray ByteToBytes(quint8 value)
{
    return QByteArray(1, char(value));
}

QByteArray IntToBytesBE(quint32 value)
{
    QByteArray out(4, '\0');
    // For i = 0 the shift is 24, which puts the most significant byte first; char() keeps only the
    // low 8 bits of each shift.
    for (int i = 0; i < 4; ++i)
        out[i] = char(value >> (24 - 8 * i));
    return out;
}

QByteArray IntToBytesLE(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(value >> (8 * i));
    return out;
}

QByteArray ShortToBytesBE(quint16 value)
{
    QByteArray out(2, '\0');
    out[0] = char(value >> 8);
    out[1] = char(value);
    return out;
}

QString WordsToDigits20(QByteArrayView bytes)
{
    // Each word needs 4 bytes; bytes after the eighth are ignored.
    if (bytes.size() < 8)
        return QString();
    auto word = [&](qsizetype at) {
        return (quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16)
            | (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3]));
    };
    // Each word is zero-padded to 10 decimal digits, the width of the largest 32-bit value, so
    // words 1 and 2 give "0000000001" followed by "0000000002".
    return QStringLiteral("%1%2").arg(word(0), 10, 10, QLatin1Char('0')).arg(word(4), 10, 10, QLatin1Char('0'));
}
