/*
 * Sends one invoice's detail to the tax server as soon as it is stored, but only when the
 * RealTimeInvoicing setting is on. sendInvoiceRealTime reads the invoice's detail records from the
 * device through a collector registered for the given message. It hands the collected bytes to
 * SendInvoice, which calls reportDetails with a count of one. reportDetails authenticates, sends
 * the details with a detail header built from the data module's identity block, shows the outcome
 * and closes the server session.
 */
#include "net/realtime.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "device/commands.h"
#include "device/devicenotifier.h"
#include "net/bodies.h"
#include "net/session.h"

namespace Net {

namespace {

// Appends every record that arrives on the registered message in arrival order, so all of an
// invoice's records end up as one byte array.
class DetailCollector : public DeviceMessageReceiver {
public:
    using DeviceMessageReceiver::DeviceMessageReceiver;
    void deviceMessage(unsigned int, quintptr, const QByteArray& record) override { bytes += record; }
    QByteArray bytes;
};

} // namespace

bool realTimeInvoicingOn()
{
    // Blanks around the value are ignored, so " 1 " counts as on. Without a data module the
    // setting counts as off.
    return DataModule1 && DataModule1->RealTimeInvoicing.trimmed() == QLatin1String("1");
}

RealTimeResult sendInvoiceRealTime(QWidget* parent, quint32 invoiceNo, unsigned int message)
{
    if (!realTimeInvoicingOn())
        return RealTimeResult::Skipped;
    DetailCollector collector;
    collector.registerFor(message);
    CInvoiceDetailIntimeUpData read;
    read.FirstNo = invoiceNo;
    read.LastNo = invoiceNo;
    const int rc = runNetCommand(&read, parent);
    // Unregisters whether or not the read succeeded, so the collector on the stack is not left
    // registered after the function returns.
    DeviceMessageReceiver::unregisterAll();
    if (rc != 0)
        return RealTimeResult::DeviceFailed;
    return SendInvoice(parent, collector.bytes);
}

RealTimeResult SendInvoice(QWidget* parent, const QByteArray& detail)
{
    return reportDetails(parent, 1, detail);
}

RealTimeResult reportDetails(QWidget* parent, quint32 count, const QByteArray& details)
{
    if (!DataModule1)
        return RealTimeResult::AuthenticationFailed;
    // An authentication failure returns before anything is sent, and the close below is not
    // reached.
    if (!authenticateOrWarn(parent))
        return RealTimeResult::AuthenticationFailed;
    CReportInvDetailToServerData report;
    report.DetailHeader = detailHeader(DataModule1->IdentityBlock, count);
    report.InvoiceDetail = details;
    stampSession(report);
    RealTimeResult result = RealTimeResult::Sent;
    if (runNetCommand(&report, parent) != 0) {
        DialogService::instance().message(parent, kAppTitle, report.ErrorText, DialogIcon::None, {DialogButton::Ok});
        result = RealTimeResult::Refused;
    } else {
        Dialogs::info(parent, QStringLiteral("单独申报发票明细成功!"));
    }
    // Runs after both success and refusal. It sends nothing when the session key was dropped, as
    // happens after a cancelled exchange.
    CloseServerSession(parent);
    return result;
}

} // namespace Net
