/*
 * Free functions over invoice values: device limits, mode captions, kind tables read from the
 * settings, and text forms of numbers and codes. The number reading and formatting helpers convert
 * the entry window's text to and from double and four-decimal Money, and always round half away
 * from zero.
 */
#include "invoice/invoicemodel.h"

#include "core/db/database.h"
#include "core/db/settingkeys.h"
#include "core/helpers/helpers.h"

#include <QRegularExpression>
#include <cmath>

namespace Invoice {

Money singleInvoiceLimit(const QByteArray& taxpayerRecord)
{
    constexpr int kAt = 264;
    if (taxpayerRecord.size() < kAt + 4)
        return invoiceLimit();
    qint64 fen = 0;
    // Builds the value from byte 3 down to byte 0, so byte 0 ends up least significant. For
    // example, bytes 10 27 00 00 give 0x2710, which is 10000 fen.
    for (int i = 3; i >= 0; --i)
        fen = (fen << 8) | uchar(taxpayerRecord[kAt + i]);
    return fen == 0 ? invoiceLimit() : Money::fromFen(fen);
}

QString captionSuffix(int mode)
{
    switch (mode) {
    case ModeIssue:
        return QStringLiteral("[填开]");
    case ModeRefundStored:
    case ModeRefundKeyed:
        return QStringLiteral("[退票]");
    case ModeReprint:
        return QStringLiteral("[发票重打]");
    default:
        return QString();
    }
}

bool isRefundMode(int mode) { return mode == ModeRefundStored || mode == ModeRefundKeyed; }

// A name shorter than five characters is returned whole.
QString kindCodeOf(const QString& templateFile) { return templateFile.left(5); }

KindTables parseKindTables(const QString& bdy)
{
    // Names after the third are ignored, and missing ones stay empty. For example,
    // "fp_ty|fp_itemsnew" gives header fp_ty, line fp_itemsnew and extra "".
    const QStringList names = SplitText(bdy.trimmed(), QStringLiteral("|"));
    KindTables t;
    if (names.size() > 0)
        t.header = names.at(0).trimmed();
    if (names.size() > 1)
        t.line = names.at(1).trimmed();
    if (names.size() > 2)
        t.extra = names.at(2).trimmed();
    return t;
}

KindTables loadKindTables(const QString& kindCode)
{
    const std::optional<QString> nr = Settings::find(SettingKey::KindTables, kindCode);
    // With no setting, all three names are empty and isEmpty() is true.
    if (!nr)
        return {};
    return parseKindTables(*nr);
}

bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString kindName(const QString& kindCode)
{
    return Settings::value(SettingKey::KindName, kindCode).trimmed();
}

QString invoiceNoText(qint64 number) { return InvoiceNumberText(number); }

QString normaliseInvoiceNoText(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // " 123 " becomes "00000123". Text that is not a number comes back exactly as given, including
    // its blanks.
    return ok ? invoiceNoText(n) : text;
}

QString invoiceCodeFromBytes(QByteArrayView tenBytes) { return BytesToHex(tenBytes, 0, 20); }

QString printedInvoiceCode(const QString& code20) { return code20.right(12); }

QString padTypedInvoiceCode(const QString& typed)
{
    const QString t = typed.trimmed();
    // Any non-digit rejects the text. A 12-digit code gets eight leading zeros, and a 21-digit
    // code is rejected.
    if (t.size() < 12 || t.size() > 20 || DigitsOnly(t) != t)
        return QString();
    return t.rightJustified(20, QLatin1Char('0'));
}

QString groupedTaxCode(const QString& skm)
{
    QStringList groups;
    // The last group is shorter when the length is not a multiple of four; an empty input gives
    // "".
    for (int i = 0; i < skm.size(); i += 4)
        groups << skm.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

QString issuedMachineNo(const QString& machineNo16) { return machineNo16.mid(4, 12); }

namespace {
// Strips one leading minus and splits at the first dot; both parts must be digits only. "1.2.3"
// fails because "2.3" holds a dot, and "." or "-" alone fails because both parts are empty.
bool splitNumber(const QString& text, bool* negative, QString* intPart, QString* fracPart)
{
    QString t = text.trimmed();
    *negative = t.startsWith(QLatin1Char('-'));
    if (*negative)
        t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    *intPart = dot < 0 ? t : t.left(dot);
    *fracPart = dot < 0 ? QString() : t.mid(dot + 1);
    if (intPart->isEmpty() && fracPart->isEmpty())
        return false;
    for (const QString* p : {intPart, fracPart})
        for (QChar c : *p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    return true;
}
} // namespace

bool readNumber(const QString& text, double* value, bool emptyIsZero)
{
    if (text.trimmed().isEmpty()) {
        *value = 0;
        return emptyIsZero;
    }
    bool neg = false;
    QString ip, fp;
    if (!splitNumber(text, &neg, &ip, &fp))
        return false;
    const QString canonical = (ip.isEmpty() ? QStringLiteral("0") : ip) + QLatin1Char('.') +
                              (fp.isEmpty() ? QStringLiteral("0") : fp);
    bool ok = false;
    const double v = canonical.toDouble(&ok);
    if (!ok)
        return false;
    *value = neg ? -v : v;
    return true;
}

bool readMoney(const QString& text, Money* value, bool emptyIsZero)
{
    if (text.trimmed().isEmpty()) {
        *value = Money();
        return emptyIsZero;
    }
    bool neg = false;
    QString ip, fp;
    if (!splitNumber(text, &neg, &ip, &fp))
        return false;
    if (ip.size() > 14)
        return false;
    qint64 units = ip.isEmpty() ? 0 : ip.toLongLong() * Money::kScale;
    // The fraction is padded or cut to four digits, and a fifth digit of 5 or more adds one unit
    // to the magnitude before the sign is applied. "1.23456" gives fraction 2345 plus one, and
    // "-0.00005" gives -1 unit.
    const QString f = (fp + QStringLiteral("0000")).left(4);
    units += f.toLongLong();
    if (fp.size() > 4 && fp.at(4) >= QLatin1Char('5'))
        ++units;
    *value = Money::fromUnits(neg ? -units : units);
    return true;
}

QString zeroText(int dotMax)
{
    return dotMax > 0 ? QStringLiteral(".") + QString(dotMax, QLatin1Char('0')) : QString();
}

QString formatFixed(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    QString s = QString::number(value, 'f', decimals);
    // Drops the sign of a value that rounds to zero: -0.001 with 2 decimals gives "-0.00", which
    // becomes "0.00".
    if (s.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (QChar c : s.mid(1))
            if (c != QLatin1Char('0') && c != QLatin1Char('.'))
                allZero = false;
        if (allZero)
            s.remove(0, 1);
    }
    return s;
}

QString formatMoney(Money value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    qint64 units = value.units();
    const bool neg = units < 0;
    if (neg)
        units = -units;
    // Rounds the magnitude on four implied decimals. For units 12345 and 2 decimals, div is 100,
    // (12345+50)/100 = 123, and scale 100 prints "1.23". Units 12350 give "1.24".
    if (decimals < 4) {
        qint64 div = 1;
        for (int i = decimals; i < 4; ++i)
            div *= 10;
        units = (units + div / 2) / div; // half away from zero
        qint64 scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        QString s = QString::number(units / scale);
        if (decimals > 0)
            s += QLatin1Char('.') + QStringLiteral("%1").arg(units % scale, decimals, 10, QLatin1Char('0'));
        // The minus sign is dropped when the rounded value is zero.
        return (neg && units != 0 ? QStringLiteral("-") : QString()) + s;
    }
    // With four or more decimals, all four stored digits are printed and zeros are added: 6
    // decimals gives "1.234500".
    QString s = QString::number(units / Money::kScale) + QLatin1Char('.') +
                QStringLiteral("%1").arg(units % Money::kScale, 4, 10, QLatin1Char('0'));
    s += QString(decimals - 4, QLatin1Char('0'));
    return (neg && units != 0 ? QStringLiteral("-") : QString()) + s;
}

} // namespace Invoice
