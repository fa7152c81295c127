/*
 * Assembles the byte bodies for the encrypted exchanges from a 24-byte identity block and the
 * device's record buffers. Three file-local helpers carry the work: fixed cuts or zero-pads any
 * window to an exact size, allDigits tests for ASCII digits, and packDigits packs decimal digits
 * two per byte. The identity block stores taxpayer, card and machine numbers in that order, but
 * the request headers and bodies emit taxpayer, machine, card. Counts and numbers go big-endian,
 * except the query amount, which is little-endian.
 */
#include "net/bodies.h"

#include "core/db/money.h"
#include "core/helpers/helpers.h"
#include "device/commands.h"

namespace Net {

namespace {

// Bytes past the input's end stay zero. For example, a 5-byte view read at 0 with size 8 gives
// those 5 bytes and then 3 zeros.
QByteArray fixed(QByteArrayView bytes, qsizetype start, qsizetype size)
{
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size && start + i < bytes.size(); ++i)
        out[i] = bytes[start + i];
    return out;
}

// Empty text passes, and the callers then pad it to all zeros.
bool allDigits(const QString& text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Two digits per byte, high half first; an odd last digit takes the high half.
QByteArray packDigits(const QString& digits)
{
    // For example, "123" packs to two bytes, 0x12 and 0x30.
    QByteArray out((digits.size() + 1) / 2, '\0');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int d = digits.at(i).unicode() - '0';
        out[i / 2] = static_cast<char>(static_cast<quint8>(out[i / 2]) | (i % 2 == 0 ? d << 4 : d));
    }
    return out;
}

} // namespace

QByteArray identityBlock(QByteArrayView factory48, QByteArrayView user276)
{
    return fixed(user276, 224, 8) + fixed(user276, 0, 8) + fixed(factory48, 0, 8);
}

QByteArray taxpayerCodeOf(QByteArrayView identity) { return fixed(identity, 0, 8); }
QByteArray cardNoOf(QByteArrayView identity) { return fixed(identity, 8, 8); }
QByteArray machineNoOf(QByteArrayView identity) { return fixed(identity, 16, 8); }

QByteArray summaryField(QByteArrayView resultBuffer)
{
    if (resultBuffer.size() < 4)
        return QByteArray(kSummaryFieldSize, '\0');
    const auto* p = reinterpret_cast<const unsigned char*>(resultBuffer.data());
    // The length is little-endian. The top byte is cast before shifting so that bit 31 is set
    // without a signed int overflow.
    const quint32 length = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
    const qsizetype available = resultBuffer.size() - 4;
    // For example, a 10-byte buffer claiming length 300 yields its 6 payload bytes followed by 214
    // zeros.
    const qsizetype n = length > static_cast<quint32>(available) ? available : static_cast<qsizetype>(length);
    return fixed(resultBuffer.sliced(4, n), 0, kSummaryFieldSize);
}

QByteArray declarationHeader(QByteArrayView identity, int useCount, int dayTradeCount, quint32 detailCount)
{
    if (useCount < 0 || useCount > 255)
        throw BsException(QStringLiteral("发票使用记录过多,无法申报!"));
    if (dayTradeCount < 0 || dayTradeCount > 65535)
        throw BsException(QStringLiteral("日交易记录过多,无法申报!"));
    // 8 + 8 + 8 + 1 + 2 + 4 = 31 bytes, matching kDeclarationHeaderSize.
    QByteArray h = taxpayerCodeOf(identity) + machineNoOf(identity) + cardNoOf(identity);
    h.append(static_cast<char>(useCount));
    h.append(ShortToBytesBE(static_cast<quint16>(dayTradeCount)));
    h.append(IntToBytesBE(detailCount));
    return h;
}

QByteArray declarationBody(QByteArrayView header, QByteArrayView summary220, QByteArrayView invoiceUse,
                           QByteArrayView dayTrade, QByteArrayView details, quint32 detailCount)
{
    QByteArray body = fixed(header, 0, kDeclarationHeaderSize);
    body += fixed(summary220, 0, kSummaryFieldSize);
    // The invoice-use and day-trade parts are appended whole, with no count check; only the
    // details depend on detailCount.
    body.append(invoiceUse.data(), invoiceUse.size());
    body.append(dayTrade.data(), dayTrade.size());
    if (detailCount > 0)
        body.append(details.data(), details.size());
    return body;
}

QByteArray detailHeader(QByteArrayView identity, quint32 count)
{
    // 8 + 8 + 8 + 4 = 28 bytes, matching kDetailHeaderSize.
    return taxpayerCodeOf(identity) + machineNoOf(identity) + cardNoOf(identity) + IntToBytesBE(count);
}

QByteArray detailBody(QByteArrayView header, QByteArrayView details, quint32 count)
{
    QByteArray body = fixed(header, 0, kDetailHeaderSize);
    if (count > 0)
        body.append(details.data(), details.size());
    return body;
}

QByteArray monitoringBody(QByteArrayView identity)
{
    return taxpayerCodeOf(identity) + machineNoOf(identity) + cardNoOf(identity);
}

QByteArray invoiceCodeBytes(const QString& code)
{
    const QString digits = code.trimmed();
    if (!allDigits(digits) || digits.size() > 20)
        throw BsException(QStringLiteral("发票代码错误!"));
    // For example, "1234" is padded with 16 leading zeros and packs to ten bytes ending 0x12 0x34.
    return packDigits(digits.rightJustified(20, QLatin1Char('0')));
}

QByteArray sixteenDigitBytes(const QString& digits)
{
    const QString d = digits.trimmed();
    if (!allDigits(d) || d.size() > 16)
        throw BsException(QStringLiteral("编号错误!"));
    return packDigits(d.rightJustified(16, QLatin1Char('0')));
}

QByteArray purchaseBody(QByteArrayView taxpayerCode, QByteArrayView cardNo, QByteArrayView invoiceCode10,
                        QByteArrayView firstNoBE)
{
    // Always 30 bytes, with each part cut or zero-filled to its width.
    return fixed(taxpayerCode, 0, 8) + fixed(cardNo, 0, 8) + fixed(invoiceCode10, 0, 10) + fixed(firstNoBE, 0, 4);
}

QByteArray purchaseNoticeBody(QByteArrayView purchaseBody, quint8 result)
{
    QByteArray b(purchaseBody.data(), purchaseBody.size());
    b.append(static_cast<char>(result));
    return b;
}

QByteArray authenticityQuery(const QString& taxpayerCode, const QString& machineNo, const QString& invoiceCode,
                             quint32 invoiceNo, const QDate& issueDate, const QString& amount,
                             const QString& taxControlCode)
{
    // The sizes add up to 8 + 10 + 4 + 8 + 4 (date) + 4 (amount) + 10 (code) = 48, matching
    // kAuthenticityQuerySize.
    QByteArray q = sixteenDigitBytes(taxpayerCode);
    q += invoiceCodeBytes(invoiceCode);
    q += IntToBytesBE(invoiceNo);
    q += sixteenDigitBytes(machineNo);
    unsigned char date[4] = {0, 0, 0, 0};
    // An invalid date sends four zero bytes. A valid one goes to DateToBcd as the number
    // year*10000 + month*100 + day.
    if (issueDate.isValid())
        DateToBcd(issueDate.year() * 10000 + issueDate.month() * 100 + issueDate.day(), date);
    q.append(reinterpret_cast<const char*>(date), 4);

    const std::optional<Money> money = Money::parse(amount.trimmed());
    // Unparsable and negative amounts fail here, and AmountTextToCents can also clear ok; either
    // case throws below.
    bool ok = money.has_value() && *money >= Money();
    quint32 cents = 0;
    if (ok)
        cents = AmountTextToCents(money->toString2(), &ok);
    if (!ok)
        throw BsException(QStringLiteral("开票金额错误!"));
    // Little-endian, unlike every other number in these bodies.
    q += IntToBytesLE(cents);

    const QString skm = taxControlCode.trimmed();
    if (!allDigits(skm) || skm.size() > 20)
        throw BsException(QStringLiteral("发票税控码错误!"));
    // fixed pads the packed code to 10 bytes; for example, 5 digits pack to 3 bytes followed by 7
    // zeros.
    q += fixed(packDigits(skm), 0, 10);
    return q;
}

bool verdictIsGenuine(const QString& verdict)
{
    // A verdict must mention 真票 and contain none of the denial words. For example, 不是真票 contains
    // 真票 but fails on 不是.
    if (!verdict.contains(QStringLiteral("真票")))
        return false;
    for (const QString& denial : {QStringLiteral("不是"), QStringLiteral("非真票"), QStringLiteral("假"),
                                  QStringLiteral("作废"), QStringLiteral("红字")})
        if (verdict.contains(denial))
            return false;
    return true;
}

} // namespace Net
