// The serial link between libnorfell and an emulator process (taxbox serve): frames, the
// operation table and raw tty set-up. Both sides use this one implementation; the byte
// layout is written down in docs/device-protocol.md ("Serial link").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wire {

constexpr uint8_t kStart = 0xA5;
// Inside a frame kStart and kEscape travel as kEscape, byte ^ kEscapeXor, so a start byte
// always begins a frame.
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kEscapeXor = 0x20;
constexpr uint8_t kVersion = 1;
constexpr size_t kMaxPayload = 4096;
constexpr size_t kOverhead = 7;      // start, length (LE16), sequence, command, CRC (unstuffed)
constexpr uint8_t kRecord = 0x60;    // one stream record, sent before the reply
constexpr uint8_t kNak = 0x7F;       // request not understood
constexpr uint8_t kReplyFlag = 0x80; // reply = request command | 0x80
constexpr size_t kReplyHead = 5;     // int32 return code + last error byte

// Request commands, one per device operation (ConnectTaxEquipment sends kHello).
enum Cmd : uint8_t {
    kHello = 0x01,
    kGetTaxEquipmentInfo = 0x02,
    kGetUserInfo = 0x03,
    kGetTaxInfo = 0x04,
    kGetTaxEquipmentDate = 0x05,
    kGetTaxEquipmentStatus = 0x06,
    kGetCurrentInvoiceNum = 0x07,
    kGetInvoiceCode = 0x08,
    kGetBillID = 0x09,
    kGetDeclareCycMedia = 0x0A,
    kSelfCheck = 0x0B,
    kMakeoutInvoice = 0x10,
    kCancelInvoice = 0x11,
    kDisuseInvoice = 0x12,
    kDispenseInvoice = 0x13,
    kDispenseInvoiceByid = 0x14,
    kDispenseInvoiceToStorage = 0x15,
    kBuyInvoice = 0x16,
    kGetInvoiceByNum = 0x20,
    kGetInvoiceByDate = 0x21,
    kGetInvoiceData = 0x22,
    kGetDayTradeData = 0x23,
    kGetInvoiceGatherData = 0x24,
    kGetDispensedInvoice = 0x25,
    kInvoiceDetailIntimeUp = 0x26,
    kInvoiceUseInfoToUSB = 0x27,
    kDecDayTradeDataToUSB = 0x28,
    kDecInvoiceDetailToUSB = 0x29,
    kWriteDeclareDataToUSB = 0x2A,
    kGetDeclareData = 0x30,
    kWriteDeclareData = 0x31,
    kResumeWriteCard = 0x32,
    kCancelWriteCard = 0x33,
    kGetSuperviseData = 0x34,
    kGetSuperviseDataFromUSB = 0x35,
    kWriteCheckData = 0x36,
    kWriteCheckDataByDate = 0x37,
    kGenerateEsign = 0x38,
    kSetTaxEquipmentDateTime = 0x40,
    kSetDecType = 0x41,
    kSetDecMXMedia = 0x42,
    kSetTimeout = 0x43,
    kSetSaler = 0x44,
    kUpdateBillID = 0x45,
    kUpdateUserInfo = 0x46,
    kInitTaxEquipment = 0x47,
};

// Variable inputs carry their bytes only when the length is the one the device accepts.
constexpr int32_t kPurchaseLength = 22, kMonitorLength = 37, kChallengeLength = 129;

enum class Stream : uint8_t { None, Records, LengthPrefixed };

struct OpInfo {
    uint8_t cmd;
    const char* name;
    uint16_t requestMin, requestMax;  // request payload bytes
    uint16_t outputSize;              // reply outputs after the 5-byte head, on success
    Stream stream;
};
// nullptr for an unknown command.
const OpInfo* opInfo(uint8_t cmd);

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no final xor).
uint16_t crc16(const uint8_t* p, size_t n);

struct Frame {
    uint8_t seq = 0, cmd = 0;
    std::string payload;
};
// The frame's bytes as sent (stuffed); empty when the payload is over kMaxPayload.
std::string encode(const Frame& f);

// Collects received bytes and cuts frames out of them. Bytes before a start byte are
// dropped. A frame runs from its start byte until its length is complete; the next start
// byte ends an unfinished one. A candidate that is cut short, claims more than kMaxPayload
// or fails its CRC is dropped up to the next start byte.
class FrameReader {
public:
    void feed(const void* data, size_t n);
    bool next(Frame* f);  // true when a whole, checked frame was taken
    void clear();
    size_t dropped() const { return dropped_; }  // bytes discarded so far
    size_t pending() const { return buf_.size(); }

private:
    std::string buf_;
    size_t dropped_ = 0;
};

// Little-endian payload building and parsing.
class Writer {
public:
    Writer& u8(uint8_t v);
    Writer& u16(uint16_t v);
    Writer& u32(uint32_t v);
    Writer& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    Writer& raw(const void* p, size_t n);
    const std::string& bytes() const { return s_; }

private:
    std::string s_;
};

class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    // Copies n bytes to out (may be nullptr to skip).
    void raw(void* out, size_t n);
    size_t left() const { return ok_ ? s_.size() - pos_ : 0; }
    bool ok() const { return ok_; }  // false after reading past the end

private:
    bool take(size_t n);
    const std::string& s_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// A reply payload: return code, last error, outputs.
std::string replyPayload(int32_t rc, uint8_t last, const std::string& outputs);

// "PATH" or "PATH@BAUD" (1200 ... 115200). False for an empty path or a rate that is not
// one of the supported ones; *baud is 9600 without a suffix.
bool parseSerialEndpoint(const std::string& endpoint, std::string* path, int* baud);

// Opens a tty read/write, non-blocking, not as controlling terminal, and sets it raw 8N1
// at `baud` without flow control. -1 with *err set when it is no tty or cannot be set up.
int openTty(const std::string& path, int baud, std::string* err);
// Raw 8N1 on an open tty; false on failure (errno set).
bool makeRaw(int fd, int baud);

// Time in milliseconds of a monotonic clock.
long long nowMs();

enum class Io { Ok, TimedOut, HungUp, Failed };
// Writes all bytes before deadlineMs (poll + non-blocking writes).
Io writeAll(int fd, const std::string& bytes, long long deadlineMs);
// Waits until bytes arrive or deadlineMs passes, and feeds what was read to the reader.
Io readSome(int fd, FrameReader& reader, long long deadlineMs);

}  // namespace wire
