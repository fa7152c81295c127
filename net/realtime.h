#pragma once
// Real-time sending of an invoice's detail to the tax server, for the issue road: after an
// invoice was issued (or refunded) and stored, and after a blank void, when the setting
// RealTimeInvoicing is "1".
//
// Call on the UI thread, after the database commit:
//     Net::sendInvoiceRealTime(this, issuedNumber, DeviceRecords::DetailDayMessage);  // issue, refund
//     Net::sendInvoiceRealTime(this, voidedNumber, DeviceRecords::InvoiceMessage);    // blank void
// The invoice stays stored whatever happens here; every failure has been shown to the user
// when the call returns, so the caller only goes on (printing, next invoice).
#include <QByteArray>

class QWidget;

namespace Net {

enum class RealTimeResult {
    Skipped,              // RealTimeInvoicing is not "1": no device or server contact at all
    DeviceFailed,         // the detail could not be read from the device (device box shown)
    AuthenticationFailed, // "网络身份认证失败!" shown
    Refused,              // the server's text (or the transport's) shown
    Sent                  // "单独申报发票明细成功!" shown
};

// Reads the detail of invoice `invoiceNo` from the device (CInvoiceDetailIntimeUpData with it as
// first and last number, records taken on `message`) and sends it with SendInvoice.
RealTimeResult sendInvoiceRealTime(QWidget* parent, quint32 invoiceNo, unsigned int message);

// SendInvoice: authenticates, sends `detail` (the device's detail record bytes) with a detail
// header counting one invoice, shows the outcome and closes the session.
RealTimeResult SendInvoice(QWidget* parent, const QByteArray& detail);

// Authenticates, sends `details` (device detail records) with a header counting `count`
// invoices, shows the outcome and closes the session. The declaration of details uses it too.
RealTimeResult reportDetails(QWidget* parent, quint32 count, const QByteArray& details);

// RealTimeInvoicing is "1".
bool realTimeInvoicingOn();

} // namespace Net
