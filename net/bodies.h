#pragma once
// Request bodies of the encrypted exchanges, built from the identity block and the device's
// records. Plain functions; invalid input throws BsException with a message for the user.
#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

namespace Net {

constexpr int kIdentitySize = 24;       // taxpayer code, card number, machine number
constexpr int kSummaryFieldSize = 220;  // summary field of the data declaration
constexpr int kDeclarationHeaderSize = 31;
constexpr int kDetailHeaderSize = 28;
constexpr int kPurchaseDataSize = 22;
constexpr int kAuthenticityQuerySize = 48;

// Identity block: taxpayer code (user record 224-231), card number (user record 0-7), machine
// number (factory record 0-7). Short records are zero-filled.
QByteArray identityBlock(QByteArrayView factory48, QByteArrayView user276);
QByteArray taxpayerCodeOf(QByteArrayView identity);
QByteArray cardNoOf(QByteArrayView identity);
QByteArray machineNoOf(QByteArrayView identity);

// Summary bytes of a length-prefixed result buffer (32-bit little-endian length, then bytes),
// zero-filled or cut to the 220-byte field. A length beyond the buffer counts as the buffer.
QByteArray summaryField(QByteArrayView resultBuffer);

// Declaration header: taxpayer code, machine number, card number, invoice-use count (1 byte),
// day-trade count (2 bytes BE), detail count (4 bytes BE). More than 255 invoice-use records or
// 65535 day-trade records cannot be declared (BsException).
QByteArray declarationHeader(QByteArrayView identity, int useCount, int dayTradeCount, quint32 detailCount);
// Header, summary field, then each record part that holds something (details only with a
// count above 0).
QByteArray declarationBody(QByteArrayView header, QByteArrayView summary220, QByteArrayView invoiceUse,
                           QByteArrayView dayTrade, QByteArrayView details, quint32 detailCount);

// Detail header: taxpayer code, machine number, card number, count (4 bytes BE).
QByteArray detailHeader(QByteArrayView identity, quint32 count);
QByteArray detailBody(QByteArrayView header, QByteArrayView details, quint32 count);

// Monitoring request: taxpayer code, machine number, card number.
QByteArray monitoringBody(QByteArrayView identity);

// An invoice code as 10 bytes: left-padded with "0" to 20 digits, two digits per byte. Throws
// BsException for a code that is not digits or longer than 20 digits.
QByteArray invoiceCodeBytes(const QString& code);
// 16 digits left-padded with "0", two per byte (taxpayer code, machine number of the query).
QByteArray sixteenDigitBytes(const QString& digits);

// Purchase request: taxpayer code, card number, invoice code (10), first number (4 BE).
QByteArray purchaseBody(QByteArrayView taxpayerCode, QByteArrayView cardNo, QByteArrayView invoiceCode10,
                        QByteArrayView firstNoBE);
// Write-result notice: the purchase request and the result byte (0 written, 1 failed).
QByteArray purchaseNoticeBody(QByteArrayView purchaseBody, quint8 result);

// Authenticity query (48 bytes). The amount text is read as yuan with at most two decimals;
// the tax-control code is its digits two per byte, at most 10 bytes. Throws BsException for an
// amount that is not such a number or does not fit 32 bits of fen, and for non-digit codes.
QByteArray authenticityQuery(const QString& taxpayerCode, const QString& machineNo, const QString& invoiceCode,
                             quint32 invoiceNo, const QDate& issueDate, const QString& amount,
                             const QString& taxControlCode);

// Whether the server's authenticity verdict says the invoice is genuine ("…为真票…"); a verdict
// that denies it ("不是真票", "非真票", "假票") or speaks of a void or refund is not.
bool verdictIsGenuine(const QString& verdict);

} // namespace Net
