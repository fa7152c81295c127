#pragma once
// Command objects: one small record-like class per device operation or server exchange.
// A window creates one, fills its inputs, runs it through the runner (tfrmpackage.h) and then
// reads ResultCode, ErrorText and the outputs. Objects are run once and owned by their creator.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

// Position of each command in the command table, in the runner's comparison order.
enum class CommandId : int {
    ConnectMachine = 0,
    DisConnectMachine,
    TaxEquipmentInfoUp,
    InitTaxEquipment,
    UserInfoUp,
    MakeInvoice,
    CancelInvoice,
    DisuseInvoice,
    DispenseInvoice,
    DispenseInvoiceByid,
    DispenseInvoiceToStorage,
    CurrentInvoiceNumUp,
    TaxInfoUp,
    MachineDateUp,
    MachineStatusUp,
    InvoiceUpByNum,
    InvoiceUpByDate,
    InvoiceUpByEndDate,
    UpdateBillId,
    UpdateUserInfo,
    SetTaxEquipmentDateTime,
    SetDecType,
    SetDecMXMedia,
    SetTimeout,
    SelfCheck,
    GetBillID,
    GetInvoiceCode,
    SetSaler,
    InvoiceByNum,
    DayTradeDataUpByDate,
    InvoiceGatherUp,
    DispensedInvoiceInfoUp,
    DeclareDataUp,
    WriteDeclareData,
    ResumeWriteCard,
    CancelWriteCard,
    GetSuperviseData,
    WriteCheckData,
    WriteCheckDataByDate,
    WriteDeclareDataToUSB,
    DecDayTradeDataToUSB,
    DecInvoiceDetailToUSB,
    InvoiceUseInfoToUSB,
    Authenticate,
    ReportInvDataToServer,
    ReportInvDetailToServer,
    GenerateEsign,
    AESToServer,
    GetInvSaleFromServer,
    BuyInvoice,
    GetInvSaleAdviceToServer,
    InvoiceAuthenticity,
    DisconnectFromServer,
    GetSuperviseDataFromUSB,
    GetDeclareCycMedia,
    GetSuperviseDataAloneFromServer,
    InvoiceDetailIntimeUp,
    Count
};
constexpr int kCommandCount = static_cast<int>(CommandId::Count);

// A byte buffer handed to the device library. The object owns a zero-filled buffer of the
// nominal size; a caller may point it at a buffer of its own (which must outlive the run).
class DeviceBuffer {
public:
    explicit DeviceBuffer(int size);
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;

    unsigned char* data() const { return ptr_; }
    int size() const { return size_; }
    bool isOwn() const { return ptr_ == own_.data(); }
    // Uses `external` (of `size` bytes) from now on. Refused (false, nothing changes) when it is
    // null or smaller than the nominal size, so the device can never write past its end.
    bool pointTo(unsigned char* external, int size);
    void useOwn() { ptr_ = own_.data(); size_ = nominal_; }
    // Copies `bytes` to the start of the buffer, zero-filling the rest; longer input is cut.
    void assign(const QByteArray& bytes);
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(ptr_), size_); }
    unsigned char& operator[](int i) const { return ptr_[i]; }

private:
    std::vector<unsigned char> own_;
    unsigned char* ptr_;
    int size_;
    int nominal_;
};

class CBaseData {
public:
    virtual ~CBaseData() = default;
    CBaseData(const CBaseData&) = delete;
    CBaseData& operator=(const CBaseData&) = delete;

    QString CommandName;
    qint32 ResultCode = 0; // 0 success, -1 failure
    QString ErrorText;
    // The device's error byte of a failed library call (also for rows that show nothing), so a
    // caller can tell the device's answer from a failed link; 0 after success or no call.
    int DeviceErrorCode = 0;
    QString ReplyText;
    // Taken from the shared state on the UI thread before the worker starts,
    // so that the worker reads nothing shared.
    int Port = 0;
    int SerialTimeout = 30; // seconds

protected:
    explicit CBaseData(CommandId id);
};

// Shared fields of the nine server exchanges.
class CNetworkData : public CBaseData {
public:
    QString ServerSessionId;
    QByteArray SessionKey; // 16 bytes
    quint8 RequestCode = 0;
    quint32 BodyLength = 0; // filled by the worker (sent big-endian)
    // Taken with Port and SerialTimeout before the worker starts.
    QString ServerUrl;
    int NetTimeout = 0;      // milliseconds; 0: not set (the transport's default limit)
    int FrameSize = 0;       // send buffer in bytes; 0: the transport's default
    QByteArray PacketHeader; // 8 bytes
    // Set by the runner when the user stops the wait; the exchange then ends as cancelled.
    std::atomic<bool> CancelRequested{false};

protected:
    using CBaseData::CBaseData;
};

// 1
class CConnectMachineData : public CBaseData {
public:
    CConnectMachineData();
};
// 2
class CDisConnectMachineData : public CBaseData {
public:
    CDisConnectMachineData();
};
// 3
class CTaxEquipmentInfoUpData : public CBaseData {
public:
    CTaxEquipmentInfoUpData();
    DeviceBuffer FactoryInfo{48};
};
// 4
class CInitTaxEquipment : public CBaseData {
public:
    CInitTaxEquipment();
};
// 5
class CUserInfoUpData : public CBaseData {
public:
    CUserInfoUpData();
    DeviceBuffer UserInfo{276};
};
// 6
class CMakeInvoiceData : public CBaseData {
public:
    CMakeInvoiceData();
    DeviceBuffer Invoice{1100};
    DeviceBuffer Result{248};
};
// 7
class CCancelInvoiceData : public CBaseData {
public:
    CCancelInvoiceData();
    quint32 InvoiceNo = 0; // number of the refunded invoice
    DeviceBuffer Invoice{1100};
    DeviceBuffer Result{248};
};
// 8
class CDisuseInvoiceData : public CBaseData {
public:
    CDisuseInvoiceData();
    quint32 InvoiceNo = 0;
};
// 9
class CDispenseInvoiceData : public CBaseData {
public:
    CDispenseInvoiceData();
    DeviceBuffer Roll{20};
};
// 10
class CDispenseInvoiceByidData : public CBaseData {
public:
    CDispenseInvoiceByidData();
    quint32 FirstNo = 0;
    quint32 LastNo = 0;
    DeviceBuffer Roll{20};
};
// 11
class CDispenseInvoiceToStorageData : public CBaseData {
public:
    CDispenseInvoiceToStorageData();
    DeviceBuffer Roll{20};
};
// 12
class CCurrentInvoiceNumUpData : public CBaseData {
public:
    CCurrentInvoiceNumUpData();
    quint32 InvoiceNo = 0;
};
// 13
class CTaxInfoUpData : public CBaseData {
public:
    CTaxInfoUpData();
    // Count byte, one unused byte, then the 48-byte items.
    DeviceBuffer TaxInfo{292};
    quint8 count() const { return TaxInfo[0]; }
    const unsigned char* items() const { return TaxInfo.data() + 2; }
};
// 14
class CMachineDateUpData : public CBaseData {
public:
    CMachineDateUpData();
    DeviceBuffer DateTime{8}; // the first 7 bytes are read
};
// 15
class CMachineStatusUpData : public CBaseData {
public:
    CMachineStatusUpData();
    quint8 Status = 0;
};
// 16
class CInvoiceUpByNumData : public CBaseData {
public:
    CInvoiceUpByNumData();
    quint32 FirstNo = 0;
    quint32 LastNo = 0;
};
// 17
class CInvoiceUpByDateData : public CBaseData {
public:
    CInvoiceUpByDateData();
    qint32 FromDate = 0;
    qint32 ToDate = 0;
};
// 18
class CInvoiceUpByEndDateData : public CBaseData {
public:
    CInvoiceUpByEndDateData();
    qint32 EndDate = 0;
};
// 19
class CUpdateBillIdData : public CBaseData {
public:
    CUpdateBillIdData();
};
// 20
class CUpdateUserInfoData : public CBaseData {
public:
    CUpdateUserInfoData();
};
// 21
class CSetTaxEquipmentDateTimeData : public CBaseData {
public:
    CSetTaxEquipmentDateTimeData();
    DeviceBuffer Time{3}; // hour, minute, second, one BCD byte each
};
// 22
class CSetDecTypeData : public CBaseData {
public:
    CSetDecTypeData();
    quint8 Cycle = 0;
};
// 23
class CSetDecMXMediaData : public CBaseData {
public:
    CSetDecMXMediaData();
    quint8 Medium = 0;
};
// 24
class CSetTimeoutData : public CBaseData {
public:
    CSetTimeoutData();
    quint8 Limit = 0;
};
// 25
class CSelfCheckData : public CBaseData {
public:
    CSelfCheckData();
    qint32 Cpu = 0, Ram = 0, Rom = 0, Flash = 0, Clock = 0, Tid = 0, Tsam = 0, ReliableTime = 0;
};
// 26
class CGetBillIDData : public CBaseData {
public:
    CGetBillIDData();
    quint16 BillCount = 0;
    DeviceBuffer BillIds{202};
};
// 27
class CGetInvoiceCodeData : public CBaseData {
public:
    CGetInvoiceCodeData();
    DeviceBuffer InvoiceCode{12}; // 10 bytes used
};
// 28
class CSetSalerData : public CBaseData {
public:
    CSetSalerData();
    quint8 SalerNo = 0;
};
// 29
class CInvoiceByNumData : public CBaseData {
public:
    CInvoiceByNumData();
    quint32 FirstNo = 0;
    quint32 LastNo = 0;
};
// 30
class CDayTradeDataUpByDate : public CBaseData {
public:
    CDayTradeDataUpByDate();
    qint32 FromDate = 0;
    qint32 ToDate = 0;
};
// 31
class CInvoiceGatherUpData : public CBaseData {
public:
    CInvoiceGatherUpData();
    quint32 RollSelector = 0;
    DeviceBuffer Summary{40};
};
// 32
class CDispensedInvoiceInfoUpData : public CBaseData {
public:
    CDispensedInvoiceInfoUpData();
};
// 33
class CDeclareDataUpData : public CBaseData {
public:
    CDeclareDataUpData();
    qint32 Date = 0;
    DeviceBuffer DeclareInfo{224};
};
// 34
class CWriteDeclareDataData : public CBaseData {
public:
    CWriteDeclareDataData();
    qint32 Date = 0;
};
// 35
class CResumeWriteCardData : public CBaseData {
public:
    CResumeWriteCardData();
};
// 36
class CCancelWriteCardData : public CBaseData {
public:
    CCancelWriteCardData();
};
// 37
class CGetSuperviseDataData : public CBaseData {
public:
    CGetSuperviseDataData();
};
// 38
class CWriteCheckDataData : public CBaseData {
public:
    CWriteCheckDataData();
};
// 39
class CWriteCheckDataByDateData : public CBaseData {
public:
    CWriteCheckDataByDateData();
    qint32 FromDate = 0;
    qint32 ToDate = 0;
};
// 40
class CWriteDeclareDataToUSBData : public CBaseData {
public:
    CWriteDeclareDataToUSBData();
    qint32 Date = 0;
    DeviceBuffer Result{260}; // 32-bit length, then the summary
};
// 41
class CDecDayTradeDataToUSBData : public CBaseData {
public:
    CDecDayTradeDataToUSBData();
    unsigned char Area[8] = {};
    qint32 Date = 0;
};
// 42
class CDecInvoiceDetailToUSBData : public CBaseData {
public:
    CDecInvoiceDetailToUSBData();
    qint32 Date = 0;
    unsigned char Area[8] = {};
    quint32 DetailCount = 0;
};
// 43
class CInvoiceUseInfoToUSBData : public CBaseData {
public:
    CInvoiceUseInfoToUSBData();
    qint32 FromDate = 0;
    qint32 ToDate = 0;
    unsigned char Area[8] = {};
};
// 44
class CAuthenticateData : public CNetworkData {
public:
    CAuthenticateData();
    QByteArray CardNo = QByteArray(8, '\0');
    QByteArray Challenge; // answer data
};
// 45
class CReportInvDataToServer : public CNetworkData {
public:
    CReportInvDataToServer();
    QByteArray DeclareHeader;  // 31 bytes
    QByteArray Summary;        // 220 bytes
    QByteArray InvoiceUse;     // invoice-use records
    QByteArray DayTrade;       // day-trade records
    QByteArray InvoiceDetail;  // invoice-detail records
    DeviceBuffer Result{260};  // 32-bit length, then the monitoring data
};
// 46
class CReportInvDetailToServerData : public CNetworkData {
public:
    CReportInvDetailToServerData();
    QByteArray DetailHeader;   // 28 bytes
    QByteArray InvoiceDetail;
};
// 47
class CGenerateEsignData : public CBaseData {
public:
    CGenerateEsignData();
    DeviceBuffer Challenge{132};
    qint32 Length = 129;
    DeviceBuffer Signature{128};
};
// 48
class CAESToServerData : public CNetworkData {
public:
    CAESToServerData();
    DeviceBuffer Key{32}; // key proof
    quint8 Accepted = 0;
};
// 49
class CGetInvSaleFromServerData : public CNetworkData {
public:
    CGetInvSaleFromServerData();
    QByteArray TaxpayerCode;  // 8
    QByteArray CardNo;        // 8
    QByteArray InvoiceCode;   // 10
    QByteArray FirstNo;       // 4, big-endian
    DeviceBuffer Purchase{22};
};
// 50
class CBuyInvoiceData : public CBaseData {
public:
    CBuyInvoiceData();
    DeviceBuffer Purchase{22};
    qint32 Length = 0;
};
// 51
class CGetInvSaleAdviceToServerData : public CNetworkData {
public:
    CGetInvSaleAdviceToServerData();
    QByteArray TaxpayerCode;
    QByteArray CardNo;
    QByteArray InvoiceCode;
    QByteArray FirstNo;
    quint8 WriteResult = 0; // 0 written to the card, 1 writing failed
};
// 52
class CInvoiceAuthenticityData : public CNetworkData {
public:
    CInvoiceAuthenticityData();
    DeviceBuffer Query{48};
    QString Verdict;
};
// 53
class CDisconnectFromServerData : public CNetworkData {
public:
    CDisconnectFromServerData();
};
// 54
class CGetSuperviseDataFromUSBData : public CBaseData {
public:
    CGetSuperviseDataFromUSBData();
    DeviceBuffer Buffer{260}; // 32-bit length (little-endian), then the bytes
};
// 55
class CGetDeclareCycMediaData : public CBaseData {
public:
    CGetDeclareCycMediaData();
    quint8 Cycle = 0;
    quint8 Medium = 0;
};
// 56
class CGetSuperviseDataAloneFromServerData : public CNetworkData {
public:
    CGetSuperviseDataAloneFromServerData();
    QByteArray TaxpayerCode = QByteArray(8, '\0');
    QByteArray MachineNo = QByteArray(8, '\0');
    QByteArray CardNo = QByteArray(8, '\0');
    DeviceBuffer Result{260};
};
// 57
class CInvoiceDetailIntimeUpData : public CBaseData {
public:
    CInvoiceDetailIntimeUpData();
    quint32 FirstNo = 0;
    quint32 LastNo = 0;
    unsigned char Area[8] = {};
};

// Raised by the packet code with a message text.
class BsException : public std::runtime_error {
public:
    explicit BsException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    QString message() const { return message_; }

private:
    QString message_;
};

// Auto-reset event: set() wakes one waiter, a successful wait clears the flag.
class AutoResetEvent {
public:
    void set();
    void reset();
    // true when signalled (and clears it); never blocks.
    bool tryWait();
    void wait();
    bool waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

// The command the next runner executes.
extern CBaseData* CurrentCommand;
// Completion signal of the running command's worker.
extern AutoResetEvent CommandDoneEvent;
