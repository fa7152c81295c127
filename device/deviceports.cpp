/*
 * Points the device library at the data root, then walks serial ports 1 to 16. An empty or
 * "emulator" endpoint clears the port; any other endpoint is set, and a rejected one is logged and
 * skipped.
 */
#include "device/deviceports.h"

#include "core/dataroot.h"
#include "core/localconfig.h"
#include "core/logging.h"
#include "device/norfell/norfell.h"

void configureDevicePorts()
{
    NorfellConfigure(DataRoot::current().toUtf8().constData());
    for (int port = 1; port <= 16; ++port) {
        const QString endpoint = LocalConfig::portEndpoint(port);
        if (endpoint.isEmpty() || endpoint == QLatin1String("emulator")) {
            NorfellSetPort(port, nullptr);
            continue;
        }
        if (NorfellSetPort(port, endpoint.toUtf8().constData()) != 0)
            Log::error(QStringLiteral("COM%1 的设备端点无效: %2").arg(port).arg(endpoint));
    }
}
