/*
 * Runs the monitoring fetch. After authentication it requests the data with the taxpayer code,
 * machine number and card number from the identity block, then writes the result back through a
 * second command. It closes the session whatever happened, and only after a successful write-back
 * tells DataModule1 that the device data changed.
 */
#include "net/workflows.h"

#include "core/datamodule.h"
#include "core/dialogs/dialogservice.h"
#include "core/logging.h"
#include "device/commands.h"
#include "net/bodies.h"
#include "net/session.h"

namespace Net {

void fetchMonitoringInformation(QWidget* parent)
{
    if (!authenticateOrWarn(parent))
        return;
    CGetSuperviseDataAloneFromServerData monitor;
    monitor.TaxpayerCode = taxpayerCodeOf(DataModule1->IdentityBlock);
    monitor.MachineNo = machineNoOf(DataModule1->IdentityBlock);
    monitor.CardNo = cardNoOf(DataModule1->IdentityBlock);
    stampSession(monitor);
    bool written = false;
    if (runNetCommand(&monitor, parent) != 0) {
        Dialogs::error(parent, monitor.ErrorText);
    } else {
        Log::info(QStringLiteral("写回监控信息..."));
        CGetSuperviseDataFromUSBData writeBack;
        writeBack.Buffer.assign(monitor.Result.bytes());
        // A failed write-back shows no message here and leaves written false.
        if (runNetCommand(&writeBack, parent) == 0) {
            written = true;
            Log::info(QStringLiteral("写回监控信息成功!"));
            Dialogs::info(parent, QStringLiteral("下载成功，可以正常使用!"));
        }
    }
    CloseServerSession(parent);
    if (written)
        DataModule1->deviceTaxpayerDataChanged(); // new deadline and limits on the device
}

} // namespace Net
