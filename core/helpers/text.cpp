/*
 * Text helpers that work either on GBK bytes or on QString: line splitting, digit filtering,
 * invoice number text, pinyin initials and double-byte alignment. The byte forms walk GBK by lead
 * byte, taking two bytes whenever a lead byte has a byte after it. The QString forms walk whole
 * characters, surrogate pairs included, and convert each non-ASCII character to GBK separately to
 * learn its width or its initial.
 */
#include "core/helpers/helpers.h"

#include "core/helpers/gbk.h"

namespace {

bool isGbkLead(uchar b)
{
    return b >= 0x81 && b <= 0xFE;
}

// Level-1 GB 2312 characters are ordered by reading; each initial owns one range of
// area * 100 + position.
struct InitialRange {
    int first;
    int last;
    char letter;
};

const InitialRange kInitialRanges[] = {
    {1601, 1636, 'a'}, {1637, 1832, 'b'}, {1833, 2077, 'c'}, {2078, 2273, 'd'}, {2274, 2301, 'e'},
    {2302, 2432, 'f'}, {2433, 2593, 'g'}, {2594, 2786, 'h'}, {2787, 3105, 'j'}, {3106, 3211, 'k'},
    {3212, 3471, 'l'}, {3472, 3634, 'm'}, {3635, 3722, 'n'}, {3723, 3729, 'o'}, {3730, 3857, 'p'},
    {3858, 4026, 'q'}, {4027, 4085, 'r'}, {4086, 4389, 's'}, {4390, 4557, 't'}, {4558, 4683, 'w'},
    {4684, 4924, 'x'}, {4925, 5248, 'y'}, {5249, 5589, 'z'},
};

// Initial of a double-byte character whose bytes are both >= 160, or 0 when it has none.
char initialOf(uchar lead, uchar trail)
{
    // Both bytes are offset by 160 to give area and position: lead 0xB0 (176) and trail 0xA1 (161)
    // give 16 * 100 + 1 = 1601.
    const int code = (lead - 160) * 100 + (trail - 160);
    // A linear search over the ranges; a code outside all of them gives 0.
    for (const InitialRange& r : kInitialRanges)
        if (code >= r.first && code <= r.last)
            return r.letter;
    return 0;
}

// GBK bytes of one character given as UTF-16 units; ok false when GBK lacks it.
QByteArray gbkOf(QStringView ch, bool* ok)
{
    // Converting one character at a time tells the caller that character's GBK width and whether
    // it failed.
    return toGbk(ch.toString(), ok);
}

// Length in UTF-16 units of the character starting at i.
qsizetype charLength(const QString& s, qsizetype i)
{
    // A high surrogate without a low partner is measured as a single unit.
    if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

} // namespace

QStringList SplitText(const QString& text, const QString& delimiter)
{
    QString t = text;
    // An empty delimiter is not replaced, so the text is only split at line breaks.
    if (!delimiter.isEmpty())
        t.replace(delimiter, QStringLiteral("\n"));
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(t.mid(start, i - start));
            // CR followed by LF counts as one break, not two.
            if (c == QLatin1Char('\r') && i + 1 < t.size() && t.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // After a trailing break, start already equals t.size(), so no empty entry follows it.
    if (start < t.size())
        lines.append(t.mid(start));
    return lines;
}

QString DigitsOnly(const QString& text)
{
    QString out;
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

QByteArray PinyinInitials(const QByteArray& gbk)
{
    QByteArray out;
    out.reserve(gbk.size());
    qsizetype i = 0;
    while (i < gbk.size()) {
        const uchar b = uchar(gbk.at(i));
        // A lead byte in the last position is copied as a single byte.
        if (!isGbkLead(b) || i + 1 >= gbk.size()) {
            out.append(char(b));
            ++i;
            continue;
        }
        // A whole double-byte character: a GBK extension character (a byte below 160) is kept
        // as it is, so the walk never pairs the trail byte of one character with the next.
        const uchar t = uchar(gbk.at(i + 1));
        // Both bytes at 160 or above mark the GB 2312 area; such a character with no initial is
        // dropped.
        if (b >= 160 && t >= 160) {
            if (const char letter = initialOf(b, t))
                out.append(letter);
        } else {
            out.append(char(b));
            out.append(char(t));
        }
        i += 2;
    }
    return out;
}

QString PinyinInitials(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = charLength(text, i);
        const QStringView ch = QStringView(text).mid(i, len);
        i += len;
        // ASCII is copied without a GBK conversion.
        if (ch.size() == 1 && ch.at(0).unicode() < 0x80) {
            out.append(ch);
            continue;
        }
        bool ok = false;
        const QByteArray g = gbkOf(ch, &ok);
        // Only a two-byte GBK result in the GB 2312 area is looked up; characters that fail to
        // convert, and any other characters, are kept as they are.
        if (ok && g.size() == 2 && uchar(g.at(0)) >= 160 && uchar(g.at(1)) >= 160) {
            if (const char letter = initialOf(uchar(g.at(0)), uchar(g.at(1))))
                out.append(QLatin1Char(letter));
        } else {
            out.append(ch);
        }
    }
    return out;
}

QByteArray PadForDoubleByte(const QByteArray& gbk)
{
    QByteArray out;
    // Reserves room for at most one blank per two input bytes.
    out.reserve(gbk.size() + gbk.size() / 2);
    int singles = 0;
    qsizetype i = 0;
    while (i < gbk.size()) {
        const uchar b = uchar(gbk.at(i));
        if (isGbkLead(b) && i + 1 < gbk.size()) {
            // An odd run of single bytes would put the character at an odd offset, so "a" followed
            // by a double-byte character gets a blank between them.
            if (singles % 2 == 1)
                out.append(' ');
            // The count restarts after every double-byte character, because it ends on an even
            // offset.
            singles = 0;
            out.append(gbk.mid(i, 2));
            i += 2;
        } else {
            ++singles;
            out.append(char(b));
            ++i;
        }
    }
    return out;
}

QString PadForDoubleByte(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    int singles = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = charLength(text, i);
        const QStringView ch = QStringView(text).mid(i, len);
        i += len;
        bool wide = true;
        if (ch.size() == 1 && ch.at(0).unicode() < 0x80) {
            wide = false;
        } else {
            bool ok = false;
            const QByteArray g = gbkOf(ch, &ok);
            // A non-ASCII character that converts to one GBK byte counts as narrow.
            wide = !ok || g.size() != 1; // characters GBK lacks print wide
        }
        if (wide) {
            if (singles % 2 == 1)
                out.append(QLatin1Char(' '));
            singles = 0;
        } else {
            ++singles;
        }
        out.append(ch);
    }
    return out;
}

// %-.8lld pads with zeros to at least eight digits, so 42 gives "00000042", and longer numbers
// keep all their digits.
QString InvoiceNumberText(qint64 number) { return QString::asprintf("%-.8lld", static_cast<long long>(number)); }

QString NormaliseInvoiceNumberText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // Text that does not parse as a 64-bit integer comes back trimmed but otherwise unchanged; " 7
    // " becomes "00000007".
    return ok ? InvoiceNumberText(n) : t;
}
