#pragma once
// The worker routines of the nine server exchanges. Each posts one packet and records the
// outcome in its command object; the device layer's worker wrapper calls them on the worker
// thread and sets the completion event afterwards. They read nothing but the command: the
// address, time-out, send buffer and packet header are copied into it before the worker starts.
class CBaseData;

namespace Net {

// Installs the nine routines in the device layer (idempotent). The shell calls it at start
// (through registerWindows()); tools and tests call it before running a network command.
void installNetworkWorkers();

void workAuthenticate(CBaseData& command);
void workReportInvData(CBaseData& command);
void workReportInvDetail(CBaseData& command);
void workAesToServer(CBaseData& command);
void workGetInvSale(CBaseData& command);
void workInvSaleAdvice(CBaseData& command);
void workInvoiceAuthenticity(CBaseData& command);
void workDisconnectFromServer(CBaseData& command);
void workSuperviseAlone(CBaseData& command);

} // namespace Net
