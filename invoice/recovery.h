#pragma once
// Check of the invoice register against the device's fiscal memory. The device may hold
// invoices that fp_zb lacks (the database refused the store, or the program died between the
// device's issue and the commit); they can be stored from the device's own data, marked as
// recovered in fp_recovered. What the device tells of such an invoice (its 1124 record and its
// detail record: payer, lines, time to the second) is stored complete: the register row, the
// kind's header and line rows, and the stock of the goods, so the invoice can be refunded and
// reprinted like any other. Rows of fp_zb that the device does not know are only reported.
#include "invoice/invoicerecord.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class TDataModule1;

struct RecoveryRoll {
    QString code; // 20 digits
    quint32 first = 0;
    quint32 last = 0;
};

struct DeviceInvoice {
    QString code;
    DeviceInvoiceRecord record;
    std::optional<DeviceInvoiceDetail> detail; // none when the device gave no detail record
    // Issue time: to the second from the detail, else to the minute.
    QDateTime issued() const { return detail ? detail->issued : record.issued; }
};

struct StoredInvoice {
    QString code;
    qint64 number = 0;
    QString fpbz;
    Money amount;
};

struct RecoveryReport {
    bool ok = true;
    QString error;              // why the scan stopped
    QList<RecoveryRoll> rolls;  // number ranges read, per code
    int deviceCount = 0;        // device records read
    QList<DeviceInvoice> missing;      // on the device, not in fp_zb
    QList<DeviceInvoice> ambiguous;    // a number that ranges of several codes hold
    QList<StoredInvoice> unknown;      // in fp_zb, not on the device
    bool clean() const { return ok && missing.isEmpty() && ambiguous.isEmpty() && unknown.isEmpty(); }
};

inline const QString kRecoveredTable = QStringLiteral("fp_recovered");
// What a recovered invoice shows where the device cannot tell.
inline const QString kRecoveryUnknownText = QStringLiteral("(未知)");

class InvoiceRecovery {
public:
    explicit InvoiceRecovery(TDataModule1& dm);

    // Reads the rolls the program knows of (fp_zb, fp_fpfs, the device's dispensed rolls and
    // their roll summaries), the device's invoice records of those ranges (1124 stream), and
    // compares them with fp_zb. Device commands run quietly, without the runner window.
    RecoveryReport scan();

    // Stores `invoices` into fp_zb (and fp_recovered) in one transaction; invoices stored in
    // the meantime are skipped. Returns the number stored, -1 on a database error (*error).
    int store(const QList<DeviceInvoice>& invoices, QString* error);

    // The fp_zb row rebuilt from a device record (exposed for the window and tests).
    QVariantMap registerRow(const DeviceInvoice& inv) const;

    // "付款方:…; 项目:…" from the detail, "(未知)" without one (the window's column).
    static QString payerAndItems(const DeviceInvoice& inv);

private:
    TDataModule1& dm_;
};
