/*
 * Defines the two globals the runners share, the byte buffer handed to the device library, one
 * constructor per command class and the auto-reset event that signals a worker's end. Every
 * command constructor gives its CommandId to CBaseData, which stores the derived CommandName. The
 * runner later finds the table row by that name, so the id chosen here decides which routine runs.
 * AutoResetEvent is a mutex, a condition variable and a bool flag, and each successful wait
 * consumes the signal.
 */
#include "device/commands.h"

#include "device/commandtable.h"

#include <algorithm>
#include <cstring>

// Both runners set this before each lookup; it remains pointing at the last command run.
CBaseData* CurrentCommand = nullptr;
AutoResetEvent CommandDoneEvent;

// The vector is never resized, and copying is deleted, so ptr_ stays valid for the object's
// lifetime; nominal_ records the size that external buffers must at least match.
DeviceBuffer::DeviceBuffer(int size)
    : own_(static_cast<size_t>(size), 0), ptr_(own_.data()), size_(size), nominal_(size)
{
}

// A larger external buffer is accepted and size() grows with it. For example, with a nominal size
// of 224, pointTo(p, 300) makes size() 300, while pointTo(p, 200) returns false and keeps the
// current buffer.
bool DeviceBuffer::pointTo(unsigned char* external, int size)
{
    if (!external || size < nominal_)
        return false;
    ptr_ = external;
    size_ = size;
    return true;
}

void DeviceBuffer::assign(const QByteArray& bytes)
{
    // The copy is clamped to the current size. For example, on a 20-byte buffer, 5 input bytes
    // copy 5 and zero 15, while 30 input bytes copy 20 and zero none; empty input zeroes
    // everything.
    const int n = std::min<int>(size_, static_cast<int>(bytes.size()));
    std::memcpy(ptr_, bytes.constData(), static_cast<size_t>(n));
    std::memset(ptr_ + n, 0, static_cast<size_t>(size_ - n));
}

// CommandName is the key the runner passes to findCommandRow, so it must come from the id rather
// than from the class name.
CBaseData::CBaseData(CommandId id) : CommandName(commandName(id)) {}

// Each constructor only fixes its CommandId; the numbers 1 to 57 in the header's class comments
// are these ids plus one.
CConnectMachineData::CConnectMachineData() : CBaseData(CommandId::ConnectMachine) {}
CDisConnectMachineData::CDisConnectMachineData() : CBaseData(CommandId::DisConnectMachine) {}
CTaxEquipmentInfoUpData::CTaxEquipmentInfoUpData() : CBaseData(CommandId::TaxEquipmentInfoUp) {}
CInitTaxEquipment::CInitTaxEquipment() : CBaseData(CommandId::InitTaxEquipment) {}
CUserInfoUpData::CUserInfoUpData() : CBaseData(CommandId::UserInfoUp) {}
CMakeInvoiceData::CMakeInvoiceData() : CBaseData(CommandId::MakeInvoice) {}
CCancelInvoiceData::CCancelInvoiceData() : CBaseData(CommandId::CancelInvoice) {}
CDisuseInvoiceData::CDisuseInvoiceData() : CBaseData(CommandId::DisuseInvoice) {}
CDispenseInvoiceData::CDispenseInvoiceData() : CBaseData(CommandId::DispenseInvoice) {}
CDispenseInvoiceByidData::CDispenseInvoiceByidData() : CBaseData(CommandId::DispenseInvoiceByid) {}
CDispenseInvoiceToStorageData::CDispenseInvoiceToStorageData() : CBaseData(CommandId::DispenseInvoiceToStorage) {}
CCurrentInvoiceNumUpData::CCurrentInvoiceNumUpData() : CBaseData(CommandId::CurrentInvoiceNumUp) {}
CTaxInfoUpData::CTaxInfoUpData() : CBaseData(CommandId::TaxInfoUp) {}
CMachineDateUpData::CMachineDateUpData() : CBaseData(CommandId::MachineDateUp) {}
CMachineStatusUpData::CMachineStatusUpData() : CBaseData(CommandId::MachineStatusUp) {}
CInvoiceUpByNumData::CInvoiceUpByNumData() : CBaseData(CommandId::InvoiceUpByNum) {}
CInvoiceUpByDateData::CInvoiceUpByDateData() : CBaseData(CommandId::InvoiceUpByDate) {}
CInvoiceUpByEndDateData::CInvoiceUpByEndDateData() : CBaseData(CommandId::InvoiceUpByEndDate) {}
CUpdateBillIdData::CUpdateBillIdData() : CBaseData(CommandId::UpdateBillId) {}
CUpdateUserInfoData::CUpdateUserInfoData() : CBaseData(CommandId::UpdateUserInfo) {}
CSetTaxEquipmentDateTimeData::CSetTaxEquipmentDateTimeData() : CBaseData(CommandId::SetTaxEquipmentDateTime) {}
CSetDecTypeData::CSetDecTypeData() : CBaseData(CommandId::SetDecType) {}
CSetDecMXMediaData::CSetDecMXMediaData() : CBaseData(CommandId::SetDecMXMedia) {}
CSetTimeoutData::CSetTimeoutData() : CBaseData(CommandId::SetTimeout) {}
CSelfCheckData::CSelfCheckData() : CBaseData(CommandId::SelfCheck) {}
CGetBillIDData::CGetBillIDData() : CBaseData(CommandId::GetBillID) {}
CGetInvoiceCodeData::CGetInvoiceCodeData() : CBaseData(CommandId::GetInvoiceCode) {}
CSetSalerData::CSetSalerData() : CBaseData(CommandId::SetSaler) {}
CInvoiceByNumData::CInvoiceByNumData() : CBaseData(CommandId::InvoiceByNum) {}
CDayTradeDataUpByDate::CDayTradeDataUpByDate() : CBaseData(CommandId::DayTradeDataUpByDate) {}
CInvoiceGatherUpData::CInvoiceGatherUpData() : CBaseData(CommandId::InvoiceGatherUp) {}
CDispensedInvoiceInfoUpData::CDispensedInvoiceInfoUpData() : CBaseData(CommandId::DispensedInvoiceInfoUp) {}
CDeclareDataUpData::CDeclareDataUpData() : CBaseData(CommandId::DeclareDataUp) {}
CWriteDeclareDataData::CWriteDeclareDataData() : CBaseData(CommandId::WriteDeclareData) {}
CResumeWriteCardData::CResumeWriteCardData() : CBaseData(CommandId::ResumeWriteCard) {}
CCancelWriteCardData::CCancelWriteCardData() : CBaseData(CommandId::CancelWriteCard) {}
CGetSuperviseDataData::CGetSuperviseDataData() : CBaseData(CommandId::GetSuperviseData) {}
CWriteCheckDataData::CWriteCheckDataData() : CBaseData(CommandId::WriteCheckData) {}
CWriteCheckDataByDateData::CWriteCheckDataByDateData() : CBaseData(CommandId::WriteCheckDataByDate) {}
CWriteDeclareDataToUSBData::CWriteDeclareDataToUSBData() : CBaseData(CommandId::WriteDeclareDataToUSB) {}
CDecDayTradeDataToUSBData::CDecDayTradeDataToUSBData() : CBaseData(CommandId::DecDayTradeDataToUSB) {}
CDecInvoiceDetailToUSBData::CDecInvoiceDetailToUSBData() : CBaseData(CommandId::DecInvoiceDetailToUSB) {}
CInvoiceUseInfoToUSBData::CInvoiceUseInfoToUSBData() : CBaseData(CommandId::InvoiceUseInfoToUSB) {}
// Server exchanges derive from CNetworkData, whose inherited protected constructor passes the id
// on to CBaseData in the same way.
CAuthenticateData::CAuthenticateData() : CNetworkData(CommandId::Authenticate) {}
CReportInvDataToServer::CReportInvDataToServer() : CNetworkData(CommandId::ReportInvDataToServer) {}
CReportInvDetailToServerData::CReportInvDetailToServerData() : CNetworkData(CommandId::ReportInvDetailToServer) {}
CGenerateEsignData::CGenerateEsignData() : CBaseData(CommandId::GenerateEsign) {}
CAESToServerData::CAESToServerData() : CNetworkData(CommandId::AESToServer) {}
CGetInvSaleFromServerData::CGetInvSaleFromServerData() : CNetworkData(CommandId::GetInvSaleFromServer) {}
CBuyInvoiceData::CBuyInvoiceData() : CBaseData(CommandId::BuyInvoice) {}
CGetInvSaleAdviceToServerData::CGetInvSaleAdviceToServerData() : CNetworkData(CommandId::GetInvSaleAdviceToServer) {}
CInvoiceAuthenticityData::CInvoiceAuthenticityData() : CNetworkData(CommandId::InvoiceAuthenticity) {}
CDisconnectFromServerData::CDisconnectFromServerData() : CNetworkData(CommandId::DisconnectFromServer) {}
CGetSuperviseDataFromUSBData::CGetSuperviseDataFromUSBData() : CBaseData(CommandId::GetSuperviseDataFromUSB) {}
CGetDeclareCycMediaData::CGetDeclareCycMediaData() : CBaseData(CommandId::GetDeclareCycMedia) {}
CGetSuperviseDataAloneFromServerData::CGetSuperviseDataAloneFromServerData() : CNetworkData(CommandId::GetSuperviseDataAloneFromServer) {}
CInvoiceDetailIntimeUpData::CInvoiceDetailIntimeUpData() : CBaseData(CommandId::InvoiceDetailIntimeUp) {}

// The flag is a bool, not a counter: two set() calls before a wait release only one wait.
// Notifying after the lock is released spares the woken thread from blocking on the mutex.
void AutoResetEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

// Clears a pending signal without waking anyone; runWaiting calls this before starting a worker.
void AutoResetEvent::reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
}

// Reading and clearing under one lock means two polling threads can never both take the same
// signal.
bool AutoResetEvent::tryWait()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const bool was = signalled_;
    signalled_ = false;
    return was;
}

void AutoResetEvent::wait()
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate returns at once if set() came before this wait and also absorbs spurious
    // wakeups.
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // On timeout the flag is left as it was (false); a signal that arrives within the limit is
    // consumed as in wait().
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}
