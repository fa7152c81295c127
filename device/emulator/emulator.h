// Tax-control box emulator: the box with its tax-control card, the taxpayer's user card and
// the invoice memory. All state lives in one SQLite file; every operation runs in one
// transaction with synchronous commits, so whatever an operation reported as done survives
// a crash of the process. Records are the device's byte records (docs/device-records.md).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace emu {

using Bytes = std::string;  // raw bytes

// Device error codes (the byte reported by GetLastErrorNum).
enum Code : int {
    kOk = 0,
    kNotInitialised = 16,
    kPastDeadline = 17,
    kOverSingleLimit = 18,
    kOverMonthLimit = 19,
    kOverRefundLimit = 20,
    kUserCardMac = 22,
    kTaxCardMac = 23,
    kBadTaxItem = 25,
    kDeclareAfterToday = 26,
    kDeclareBeforeLast = 27,
    kCardLocked = 29,
    kAlreadyInitialised = 30,
    kBadCheck = 31,
    kBadLength = 34,
    kUsedUp = 35,
    kOverflow = 38,
    kCardFull = 40,
    kNoDispensed = 41,
    kNoRollOnUserCard = 42,
    kBadHousehold = 43,
    kNoSuchInvoice = 44,
    kAlreadyRefunded = 45,
    kAlreadyVoid = 46,
    kTimeSetError = 48,
    kNoSuchUser = 49,
    kMemoryFull = 50,
    kCardHasInvoices = 51,
    kBadNumber = 52,
    kAlreadyDeclared = 53,
    kNoInvoiceData = 54,
    kNotConnected = 56,
    kBadSupervise = 63,
    kPortError = 100,
    kReadFail = 102,
    kMonthNotEnded = 146,
    kChangedCardFull = 150,
    kCancelled = 152,
    kCardFullRestart = 153,
    kNoValidData = 154,
    kNotTaxPaid = 155,
    kZeroAmount = 157,
    kMediaError = 228,
    kUsbWrite = 231,
};

// Record sizes.
constexpr int kFactorySize = 48, kUserSize = 276, kTaxItemSize = 48, kTaxInfoSize = 292,
              kBillIdSize = 202, kInvoiceSize = 1100, kLineSize = 32, kLineMax = 28,
              kResultSize = 248, kRollSize = 20, kGatherSize = 40, kDeclareSize = 224,
              kInvRecSize = 32, kDayTradeSize = 64, kSummarySize = 93, kMonitorSize = 37,
              kPurchaseSize = 22, kDetailHeadSize = 242;

struct TaxItem {
    int index = 0;          // 1..255
    std::string code;       // 8 digits
    int rate = 0;           // hundredths of a percent
    Bytes nameGbk, nameEn;  // up to 20 bytes each
};

struct Roll {
    std::string code;  // 20 digits
    uint32_t first = 0, last = 0;
};

// Everything taxbox needs to make a device.
struct Provision {
    std::string machineNo = "0000112233445566";  // 16 digits
    int productionDate = 20240101;
    std::string hardwareVersion = "NF-HW 2.1", softwareVersion = "NF-SW 3.07";
    std::string cardNo = "0000880012345678", cardPassword = "0000000012345678";  // 16 digits
    int appStart = 20240101, appExpiry = 20351231;
    Bytes taxpayerNameGbk;
    std::string taxpayerCode = "1234567890123456";  // 16 digits
    std::string taxpayerId;                         // identification number (ASCII)
    uint32_t taxOffice = 0x1101020A;                // 4 bytes, shown as a decimal
    int declareMethod = 1;
    int deadline = 20351231;
    uint32_t singleLimit = 10000000, monthLimit = 100000000, refundLimit = 10000000;  // fen
    std::vector<TaxItem> items;
    std::vector<int> households;  // 0..9999
    std::vector<Roll> rolls;      // on the user card
    int cycle = 0, medium = 2, timeoutDays = 10;
    Bytes officeKey;               // 16 bytes, MAC key of the tax office
    bool initialise = true;        // leave the box initialised (status 4)
    int rsaBits = 1024;
};

// A stream record handed to the caller: sequence number from 1 and the bytes.
using Emit = std::function<void(uintptr_t seq, const Bytes& record)>;

struct Faults {
    int cardFull = 0;       // the next n card writes fail as a full card
    int cardFaultCode = 0;  // code of those failures (0: the box's own full-card code)
    int readFail = 0;       // the next n operations fail with 102
    int refuseCode = 0;     // the next operation fails with this code
    bool crashAfterIssue = false;  // die (SIGKILL) right after the next committed issue
};

class Device {
public:
    ~Device();
    // Opens an existing state file; nullptr with *err set when it does not exist or is not a
    // device state.
    static std::unique_ptr<Device> open(const std::string& path, std::string* err);
    // Creates a new state file (fails when the file exists).
    static bool create(const std::string& path, const Provision& p, std::string* err);

    // Device operations: return a Code.
    int factoryInfo(uint8_t* out48);
    int userInfo(uint8_t* out276);
    int taxInfo(uint8_t* count, uint8_t* area292);
    int dateTime(uint8_t* out8);
    int status(uint8_t* out);
    int currentNumber(uint32_t* out);
    int invoiceCode(uint8_t* out12);
    int billIds(uint16_t* count, uint8_t* entries202);
    int declareCycMedia(uint8_t* cycle, uint8_t* medium);
    int selfCheck(int32_t out[8]);

    int makeInvoice(const uint8_t* invoice, uint8_t* result);
    int refundInvoice(uint32_t refundedNo, const uint8_t* invoice, uint8_t* result);
    int voidInvoice(uint32_t number);
    int dispense(uint8_t* roll20);
    int dispenseById(uint8_t* roll20, uint32_t first, uint32_t last);
    int dispenseToStorage(uint8_t* roll20);
    int buyInvoice(const uint8_t* data, int length);

    int invoicesByNumber(uint32_t first, uint32_t last, const Emit& emit);
    int invoicesByDate(int from, int to, const Emit& emit);
    int dayTrade(int from, int to, const Emit& emit);
    int rollSummary(uint32_t selector, uint8_t* out40);
    int dispensedRolls(const Emit& emit);
    int detailsByNumber(uint32_t first, uint32_t last, const Emit& emit);
    int netInvoiceUse(int from, int to, const Emit& emit);
    int netDayTrade(int date, const Emit& emit);
    int netDetails(int date, uint32_t* count, const Emit& emit);
    int netSummary(int date, uint8_t* result260);

    int declareData(int date, uint8_t* out224);
    int writeDeclare(int date);
    int resumeWrite();
    int cancelWrite();
    int superviseFromCard();
    int superviseFromServer(const uint8_t* buffer);
    int writeCheck();
    int writeCheckByDate(int from, int to);
    int esign(const uint8_t* challenge, int length, uint8_t* out128);

    int setTime(const uint8_t* time3);
    int setCycle(int cycle);
    int setMedium(int medium);
    int setTimeoutDays(uint8_t bcd);
    int setSaler(int op);
    int updateBillIds();
    int updateUserInfo();
    int initialise();

    // ---- tool side (taxbox), not device operations ----
    Faults faults();
    bool setFaults(const Faults& f, std::string* err);
    // Clock: device time = system time + offset seconds.
    bool setClock(long long epochSeconds, std::string* err);
    bool addUserCardRoll(const Roll& r, std::string* err);
    // Monitoring data the tax office puts on the user card after a card declaration.
    bool officeReturn(int newDeadline, std::string* err);
    // The 37-byte monitoring data (with MAC) the tax server would send for a declaration
    // ending at declEnd (0: monitoring alone).
    Bytes makeMonitor(int declEnd, int newDeadline, uint32_t single, uint32_t month,
                      uint32_t refund);
    Bytes makePurchase(const Roll& r);
    std::string publicKeyPem();
    std::string describe();  // human-readable state and fiscal memory (UTF-8 names raw)
    sqlite3* db() { return db_; }

private:
    explicit Device(sqlite3* db);
    struct Tx;
    sqlite3* db_ = nullptr;
};

// Byte helpers shared with the tool and tests.
Bytes digitsToBcd(const std::string& digits, size_t bytes);  // left-padded with '0'
std::string bcdToDigits(const uint8_t* p, size_t bytes);
void putDate(uint8_t* p, int yyyymmdd);
int getDate(const uint8_t* p);
void putLE32(uint8_t* p, uint32_t v);
uint32_t getLE32(const uint8_t* p);
void putLE16(uint8_t* p, uint16_t v);
uint16_t getLE16(const uint8_t* p);
uint32_t getBE32(const uint8_t* p);
// First 4 bytes of HMAC-SHA256(key, data).
Bytes mac4(const Bytes& key, const Bytes& data);

}  // namespace emu
