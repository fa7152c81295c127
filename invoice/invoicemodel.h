#pragma once
// What an invoice is: kinds and their tables, window modes, identifiers and their text forms,
// amounts. Plain values and free functions; no window, no device.
#include "core/db/money.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace Invoice {

// FormMode values that the invoice window understands.
enum Mode : int {
    ModeIssue = 3,         // normal invoice
    ModeRefundStored = 4,  // refund of an invoice held in fp_zb (content loaded, locked)
    ModeRefundKeyed = 5,   // refund of an invoice keyed in by the operator
    ModeReprint = 6,       // a stored invoice shown again
};

// Stored kind (fp_zb.fpbz).
inline const QString kFlagNormal = QStringLiteral("1");
inline const QString kFlagRefund = QStringLiteral("2");
inline const QString kFlagVoid = QStringLiteral("3");

// Largest amount the device's 32-bit fen field holds.
constexpr qint64 kLimitFen = 4294967295LL;
inline Money invoiceLimit() { return Money::fromFen(kLimitFen); }
// The single-invoice limit the device keeps in its taxpayer record (bytes 264-267, fen, least
// significant byte first). invoiceLimit() when the record is too short or sets no limit (0).
Money singleInvoiceLimit(const QByteArray& taxpayerRecord);

// Window caption suffix of a mode: "[填开]", "[退票]", "[发票重打]"; empty for other modes.
QString captionSuffix(int mode);
bool isRefundMode(int mode);

// First five characters of a template file name ("00000.xml" -> "00000").
QString kindCodeOf(const QString& templateFile);

// The kind's tables from the "bdy" setting: header, line and extra table ("" when not named).
struct KindTables {
    QString header;
    QString line;
    QString extra;
    bool isEmpty() const { return header.isEmpty() && line.isEmpty() && extra.isEmpty(); }
};
// Parses a "bdy" value ("fp_ty|fp_itemsnew").
KindTables parseKindTables(const QString& bdy);
// Reads sys_bmzd (xm "bdy", bm kindCode). Throws DbError on a database failure.
KindTables loadKindTables(const QString& kindCode);
// True when `name` is a plain SQL identifier (letters, digits, "_"), so it can be put into the
// text of a statement. Table names from the settings are checked with it before use.
bool isPlainIdentifier(const QString& name);
// Display name of a kind (sys_bmzd xm "fpdm"); empty when not set.
QString kindName(const QString& kindCode);

// ---- identifiers ----------------------------------------------------------------------------

// "%-.8d": at least eight digits, zeros in front; nothing cut (123456789 stays).
QString invoiceNoText(qint64 number);
// A typed number in its "%-.8d" form; text that is not a number is returned unchanged.
QString normaliseInvoiceNoText(const QString& text);
// The 20-digit code from the device's 10 code bytes.
QString invoiceCodeFromBytes(QByteArrayView tenBytes);
// The printed code: the last 12 digits.
QString printedInvoiceCode(const QString& code20);
// A code typed by the operator: at least 12 digits, padded on the left with "0" to 20.
// Empty when it has fewer than 12 digits or other characters.
QString padTypedInvoiceCode(const QString& typed);
// Tax-control code shown on the form: five groups of four characters separated by one blank.
QString groupedTaxCode(const QString& skm);
// Machine number stored with an issued or refunded invoice: characters 5 to 16 of the 16 digits.
QString issuedMachineNo(const QString& machineNo16);

// ---- numbers in the entry window -----------------------------------------------------------

// Reads a number typed into a field: optional "-", digits, optional "." and digits, at least one
// digit ("12", "12.5", ".50", "3."). Blanks around it are ignored. An empty text reads as 0 when
// emptyIsZero. Anything else (a lone ".", "1.2.3", letters) fails.
bool readNumber(const QString& text, double* value, bool emptyIsZero = true);
// The same as a currency value (four decimals, half away from zero beyond).
bool readMoney(const QString& text, Money* value, bool emptyIsZero = true);
// "." followed by dotMax zeros (".00" for 2); empty for dotMax 0.
QString zeroText(int dotMax);
// value written with `decimals` decimals ("%.<d>f").
QString formatFixed(double value, int decimals);
QString formatMoney(Money value, int decimals);

} // namespace Invoice
