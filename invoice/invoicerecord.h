#pragma once
// The device records of the issue road: the 1100-byte invoice record sent with an issue or a
// refund, the 248-byte result the device returns, and the 32-byte invoice record of the 1124
// stream. Plain values, no window: the invoice window hands its template fields over as
// Invoice::FormFields in creation order.
#include "core/db/money.h"
#include "invoice/formfields.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

inline constexpr int kInvoiceRecordSize = 1100;
inline constexpr int kInvoiceLineSize = 32;
inline constexpr int kInvoiceLineSlots = 28;
inline constexpr int kInvoiceResultSize = 248;
inline constexpr int kInvoiceStreamRecordSize = 32;
// Widths of the record's text fields in GBK bytes, without the terminating zero. The record
// builder and the checks before an issue both measure against these: a longer text is refused,
// never cut, so the register stores byte for byte what the device holds.
inline constexpr int kItemNameBytes = 19;
inline constexpr int kPayerBytes = 199;

// The refusal of `text` for a device text field `bytes` wide, naming the form field
// `fieldName` and its limit in characters; empty when the text fits. Text GBK cannot carry is
// left to the GBK check.
QString deviceTextTooLong(const QString& fieldName, const QString& text, int bytes);

// Row of a line field: the value of the last character of its name (1 to 9), else 0.
int lastDigitRow(const QString& name);

struct InvoiceLine {
    QString name;          // item name
    QString quantityText;  // as typed
    quint32 quantity = 0;  // scaled: decimals in the top byte, digits in the low 24 bits
    quint8 taxItem = 0;    // tax item code sm
    quint32 cents = 0;     // amount in fen
    int row = 0;           // form row (1 to 9)
};

// Tax item code of an item name; 0 when none is found.
using TaxItemLookup = std::function<quint8(const QString& itemName)>;

class InvoiceRecord {
public:
    quint16 household = 0;
    QString payer;
    QList<InvoiceLine> lines; // the filled rows in row order

    // PreDataSave: the record from the form's fields (creation order). Only fields of
    // `lineTable` count, except the drop-down with Field "fkhm" (the payer). Amounts and
    // quantities are taken without their sign (a refund shows them negated). Returns false with
    // a message when a field cannot be put into the record (a number it cannot read, a payer or
    // item name longer than its device field).
    static bool build(const Invoice::FormFields& fields, const QString& lineTable, quint16 household,
                      const TaxItemLookup& lookup, InvoiceRecord* out, QString* error);

    // The 1100 bytes. False with a message when a text holds a character GBK cannot carry or is
    // longer than its field (texts are never cut).
    bool toBytes(QByteArray* out, QString* error) const;
};

// The tax item code of an item, from the goods (inventory on) or the invoice items, then the
// categories by name.
quint8 lookupTaxItem(const QString& itemName, bool inventory, const QString& taxpayerId);

struct InvoiceResult {
    quint32 number = 0;
    QString machineNo;    // 16 digits
    QString taxpayerName;
    QString taxpayerId;
    QString taxCode;      // 20 digits
    QDateTime issued;

    // Characters 5 to 16 of the machine number, as stored for issued and refund invoices.
    QString machineNo12() const { return machineNo.mid(4, 12); }
    static InvoiceResult parse(const QByteArray& bytes);
};

// A record of the 1124 stream (invoices read back from the device's fiscal memory).
struct DeviceInvoiceRecord {
    QDateTime issued;      // to the minute
    quint32 number = 0;
    quint8 kind = 0;       // 1 normal, 2 refund, 3 void
    quint8 operatorNo = 0;
    quint16 household = 0;
    quint32 cents = 0;
    QString taxCode;       // 20 digits; empty for a void
    quint32 refundedNo = 0;

    Money amount() const { return Money::fromFen(cents); }
    // nullopt for a record shorter than 32 bytes.
    static std::optional<DeviceInvoiceRecord> parse(const QByteArray& bytes);
};

// A record of the invoice detail stream (InvoiceDetailIntimeUp): the invoice as the device issued
// it, with the payer and the lines of the invoice record it was sent.
inline constexpr int kInvoiceDetailHeadSize = 242;
struct DeviceInvoiceDetail {
    QString code;          // 20 digits
    quint32 number = 0;
    quint8 kind = 0;
    QDateTime issued;      // to the second
    quint8 operatorNo = 0;
    quint32 cents = 0;
    QString taxCode;       // 20 digits; empty for a void
    quint32 refundedNo = 0;
    quint16 household = 0;
    QString payer;
    QList<InvoiceLine> lines; // quantityText rebuilt from the scaled quantity; row = position

    Money amount() const { return Money::fromFen(cents); }
    // nullopt for a record shorter than its head and lines.
    static std::optional<DeviceInvoiceDetail> parse(const QByteArray& bytes);
};

// The text of a scaled quantity: 2/150 -> "1.50", 0/3 -> "3", 0 -> "".
QString scaledQuantityText(quint32 scaled);

// Device kind as stored in fp_zb.fpbz and its caption.
QString kindCaption(int kind);
