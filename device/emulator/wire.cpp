/*
 * Implements the serial link protocol: a command table, CRC-checked frames with byte stuffing,
 * little-endian field packing, and POSIX terminal setup with deadline-bounded I/O. encode turns a
 * Frame into line bytes. On the receiving side, readSome pulls raw bytes into a FrameReader, and
 * next yields only whole frames whose CRC matches, discarding everything else up to the next start
 * byte. Writer and Reader pack and unpack payload fields; a Reader stays failed after its first
 * short read. Deadlines are absolute monotonic milliseconds from nowMs.
 */
#include "device/emulator/wire.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace wire {

namespace {

// Each entry pairs a command byte with its name, three sizes and a stream kind; fixed sizes follow
// the record sizes in emulator.h, e.g. GetTaxInfo's 1 + 292 is a count byte plus the tax-info
// area.
const OpInfo kOps[] = {
    {kHello, "Hello", 1, 1, 1, Stream::None},
    {kGetTaxEquipmentInfo, "GetTaxEquipmentInfo", 0, 0, 48, Stream::None},
    {kGetUserInfo, "GetUserInfo", 0, 0, 276, Stream::None},
    {kGetTaxInfo, "GetTaxInfo", 0, 0, 1 + 292, Stream::None},
    {kGetTaxEquipmentDate, "GetTaxEquipmentDate", 0, 0, 8, Stream::None},
    {kGetTaxEquipmentStatus, "GetTaxEquipmentStatus", 0, 0, 1, Stream::None},
    {kGetCurrentInvoiceNum, "GetCurrentInvoiceNum", 0, 0, 4, Stream::None},
    {kGetInvoiceCode, "GetInvoiceCode", 0, 0, 12, Stream::None},
    {kGetBillID, "GetBillID", 0, 0, 2 + 202, Stream::None},
    {kGetDeclareCycMedia, "GetDeclareCycMedia", 0, 0, 2, Stream::None},
    {kSelfCheck, "SelfCheck", 0, 0, 32, Stream::None},
    {kMakeoutInvoice, "MakeoutInvoice", 1100, 1100, 248, Stream::None},
    {kCancelInvoice, "CancelInvoice", 4 + 1100, 4 + 1100, 248, Stream::None},
    {kDisuseInvoice, "DisuseInvoice", 4, 4, 0, Stream::None},
    {kDispenseInvoice, "DispenseInvoice", 0, 0, 20, Stream::None},
    {kDispenseInvoiceByid, "DispenseInvoiceByid", 8, 8, 20, Stream::None},
    {kDispenseInvoiceToStorage, "DispenseInvoiceToStorage", 0, 0, 20, Stream::None},
    {kBuyInvoice, "BuyInvoice", 4, 4 + kPurchaseLength, 0, Stream::None},
    {kGetInvoiceByNum, "GetInvoiceByNum", 8, 8, 0, Stream::Records},
    {kGetInvoiceByDate, "GetInvoiceByDate", 8, 8, 0, Stream::Records},
    {kGetInvoiceData, "GetInvoiceData", 4, 4, 0, Stream::Records},
    {kGetDayTradeData, "GetDayTradeData", 8, 8, 0, Stream::Records},
    {kGetInvoiceGatherData, "GetInvoiceGatherData", 4, 4, 40, Stream::None},
    {kGetDispensedInvoice, "GetDispensedInvoice", 0, 0, 0, Stream::Records},
    {kInvoiceDetailIntimeUp, "InvoiceDetailIntimeUp", 8, 8, 0, Stream::LengthPrefixed},
    {kInvoiceUseInfoToUSB, "InvoiceUseInfoToUSB", 8, 8, 0, Stream::LengthPrefixed},
    {kDecDayTradeDataToUSB, "DecDayTradeDataToUSB", 4, 4, 0, Stream::LengthPrefixed},
    {kDecInvoiceDetailToUSB, "DecInvoiceDetailToUSB", 4, 4, 4, Stream::LengthPrefixed},
    {kWriteDeclareDataToUSB, "WriteDeclareDataToUSB", 4, 4, 260, Stream::None},
    {kGetDeclareData, "GetDeclareData", 4, 4, 224, Stream::None},
    {kWriteDeclareData, "WriteDeclareData", 4, 4, 0, Stream::None},
    {kResumeWriteCard, "ResumeWriteCard", 0, 0, 0, Stream::None},
    {kCancelWriteCard, "CancelWriteCard", 0, 0, 0, Stream::None},
    {kGetSuperviseData, "GetSuperviseData", 0, 0, 0, Stream::None},
    {kGetSuperviseDataFromUSB, "GetSuperviseDataFromUSB", 4, 4 + kMonitorLength, 0, Stream::None},
    {kWriteCheckData, "WriteCheckData", 0, 0, 0, Stream::None},
    {kWriteCheckDataByDate, "WriteCheckDataByDate", 8, 8, 0, Stream::None},
    {kGenerateEsign, "GenerateEsign", 4, 4 + kChallengeLength, 128, Stream::None},
    {kSetTaxEquipmentDateTime, "SetTaxEquipmentDateTime", 3, 3, 0, Stream::None},
    {kSetDecType, "SetDecType", 1, 1, 0, Stream::None},
    {kSetDecMXMedia, "SetDecMXMedia", 1, 1, 0, Stream::None},
    {kSetTimeout, "SetTimeout", 1, 1, 0, Stream::None},
    {kSetSaler, "SetSaler", 1, 1, 0, Stream::None},
    {kUpdateBillID, "UpdateBillID", 0, 0, 0, Stream::None},
    {kUpdateUserInfo, "UpdateUserInfo", 0, 0, 0, Stream::None},
    {kInitTaxEquipment, "InitTaxEquipment", 0, 0, 0, Stream::None},
};

struct Rate {
    int baud;
    speed_t speed;
};
const Rate kRates[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                       {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

bool speedOf(int baud, speed_t* s) {
    for (const Rate& r : kRates)
        if (r.baud == baud) {
            *s = r.speed;
            return true;
        }
    return false;
}

}  // namespace

// Linear search; an unknown command byte gives nullptr.
const OpInfo* opInfo(uint8_t cmd) {
    for (const OpInfo& o : kOps)
        if (o.cmd == cmd) return &o;
    return nullptr;
}

// CRC-16 with polynomial 0x1021, initial value 0xFFFF, most significant bit first and no final XOR
// (the CCITT-FALSE parameters).
uint16_t crc16(const uint8_t* p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// The unstuffed body is length (2 bytes, little-endian), seq, cmd, payload, then the CRC of those
// bytes (big-endian), so kOverhead - 1 is 6. A 3-byte payload gives a 9-byte body. An oversized
// payload yields an empty string.
std::string encode(const Frame& f) {
    if (f.payload.size() > kMaxPayload) return {};
    std::string body;
    body.reserve(kOverhead - 1 + f.payload.size());
    body += static_cast<char>(f.payload.size() & 0xFF);
    body += static_cast<char>(f.payload.size() >> 8);
    body += static_cast<char>(f.seq);
    body += static_cast<char>(f.cmd);
    body += f.payload;
    uint16_t crc = crc16(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    body += static_cast<char>(crc >> 8);
    body += static_cast<char>(crc & 0xFF);
    // Only this leading start byte goes out raw. Every start or escape byte inside the body is
    // sent as the escape byte plus the value XOR kEscapeXor, so a raw start byte always marks a
    // frame boundary and the reader can resynchronise on it.
    std::string out(1, static_cast<char>(kStart));
    out.reserve(body.size() + 16);
    for (char c : body) {
        auto b = static_cast<uint8_t>(c);
        if (b == kStart || b == kEscape) {
            out += static_cast<char>(kEscape);
            out += static_cast<char>(b ^ kEscapeXor);
        } else {
            out += c;
        }
    }
    return out;
}

void FrameReader::feed(const void* data, size_t n) {
    buf_.append(static_cast<const char*>(data), n);
}

void FrameReader::clear() { buf_.clear(); }

bool FrameReader::next(Frame* f) {
    const char start = static_cast<char>(kStart);
    for (;;) {
        size_t first = buf_.find(start);
        // No start byte anywhere: all buffered bytes are counted as dropped and discarded.
        if (first == std::string::npos) {
            dropped_ += buf_.size();
            buf_.clear();
            return false;
        }
        if (first > 0) {
            dropped_ += first;
            buf_.erase(0, first);
        }
        // Unstuff from the start byte until the frame is whole, the next start byte cuts it
        // short, or the bytes run out.
        std::string body;
        size_t need = 0, i = 1;
        bool escaped = false, badLength = false;
        // The scan halts at a raw start byte, which can only begin another frame because stuffing
        // never leaves one inside a body.
        for (; i < buf_.size() && buf_[i] != start; ++i) {
            auto b = static_cast<uint8_t>(buf_[i]);
            if (escaped) {
                body += static_cast<char>(b ^ kEscapeXor);
                escaped = false;
            } else if (b == kEscape) {
                escaped = true;
                continue;
            } else {
                body += static_cast<char>(b);
            }
            // Once both length bytes are known, the full body size is fixed. An impossible length
            // is rejected at once instead of waiting for bytes that would never form a valid
            // frame.
            if (body.size() == 2) {
                size_t len = static_cast<uint8_t>(body[0]) | static_cast<uint8_t>(body[1]) << 8;
                if (len > kMaxPayload) {
                    badLength = true;
                    break;
                }
                need = kOverhead - 1 + len;
            }
            if (need && body.size() == need) {
                // Step past the last consumed byte so that erase(0, i) removes exactly this frame.
                ++i;
                break;
            }
        }
        bool whole = need && body.size() == need;
        // Incomplete and out of bytes, including a trailing lone escape byte: the buffer is kept
        // and the caller feeds more. A frame cut short by a start byte is not waited for and falls
        // through to be dropped.
        if (!whole && !badLength && i >= buf_.size()) return false;  // wait for more bytes
        if (whole) {
            const auto* b = reinterpret_cast<const uint8_t*>(body.data());
            uint16_t want = static_cast<uint16_t>(b[need - 2] << 8 | b[need - 1]);
            if (crc16(b, need - 2) == want) {
                f->seq = b[2];
                f->cmd = b[3];
                // The payload starts after length, seq and cmd, and stops before the 2 CRC bytes,
                // so it is need - 6 long.
                f->payload.assign(body, 4, need - 6);
                buf_.erase(0, i);
                return true;
            }
        }
        // Not a frame: drop it up to the next start byte.
        size_t cut = buf_.find(start, 1);
        if (cut == std::string::npos) cut = buf_.size();
        dropped_ += cut;
        buf_.erase(0, cut);
    }
}

// All multi-byte writes are little-endian, built from bytes: u32(0x11223344) appends 44 33 22 11.
Writer& Writer::u8(uint8_t v) {
    s_ += static_cast<char>(v);
    return *this;
}
Writer& Writer::u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    return u8(static_cast<uint8_t>(v >> 8));
}
Writer& Writer::u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    return u16(static_cast<uint16_t>(v >> 16));
}
Writer& Writer::raw(const void* p, size_t n) {
    if (n) s_.append(static_cast<const char*>(p), n);
    return *this;
}

// A short read sets ok_ permanently false, so every later read returns 0 or copies nothing. A
// caller can therefore check once after parsing a whole payload. pos_ only advances after a
// successful take, so the subtraction cannot wrap.
bool Reader::take(size_t n) {
    if (!ok_ || s_.size() - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}
uint8_t Reader::u8() {
    if (!take(1)) return 0;
    return static_cast<uint8_t>(s_[pos_++]);
}
uint16_t Reader::u16() {
    // The low byte is read into its own statement because the two calls in one expression would be
    // unsequenced and could run in either order.
    uint16_t lo = u8();
    return static_cast<uint16_t>(lo | u8() << 8);
}
uint32_t Reader::u32() {
    uint32_t lo = u16();
    return lo | static_cast<uint32_t>(u16()) << 16;
}
// A null out still advances the position, which lets a caller skip n bytes.
void Reader::raw(void* out, size_t n) {
    if (!take(n)) return;
    if (out && n) std::memcpy(out, s_.data() + pos_, n);
    pos_ += n;
}

// A reply payload is the return code, then the last byte, then the operation's output bytes.
std::string replyPayload(int32_t rc, uint8_t last, const std::string& outputs) {
    Writer w;
    w.i32(rc).u8(last);
    return w.bytes() + outputs;
}

// The endpoint form is path@baud, for example "/dev/ttyUSB0@115200"; without '@', the baud
// defaults to 9600. rfind lets the path itself contain '@'. At most six digits keeps stoi from
// overflowing, and the rate must be one in kRates. Outputs are left untouched on any failure.
bool parseSerialEndpoint(const std::string& endpoint, std::string* path, int* baud) {
    std::string p = endpoint;
    int rate = 9600;
    size_t at = endpoint.rfind('@');
    if (at != std::string::npos) {
        std::string digits = endpoint.substr(at + 1);
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        rate = std::stoi(digits);
        p = endpoint.substr(0, at);
    }
    speed_t s;
    if (p.empty() || !speedOf(rate, &s)) return false;
    *path = p;
    *baud = rate;
    return true;
}

// Sets 8 data bits, no parity, 1 stop bit and no hardware or software flow control; CLOCAL makes
// modem control lines ignored. An unsupported baud sets errno to EINVAL, so openTty's strerror
// message still makes sense.
bool makeRaw(int fd, int baud) {
    speed_t speed;
    if (!speedOf(baud, &speed)) {
        errno = EINVAL;
        return false;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // VMIN 1: a non-blocking read without data gives EAGAIN, and 0 only on a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

int openTty(const std::string& path, int baud, std::string* err) {
    // O_NONBLOCK keeps open and later I/O from blocking, since waits are done with poll against
    // deadlines. O_NOCTTY stops the line from becoming the process's controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *err = path + ": " + std::strerror(errno);
        return -1;
    }
    if (!isatty(fd)) {
        *err = path + ": not a terminal device";
        ::close(fd);
        return -1;
    }
    if (!makeRaw(fd, baud)) {
        *err = path + ": cannot set 8N1 raw mode: " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // Discards bytes queued in either direction before the port was configured.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

// A monotonic clock, so changes to the system time do not stretch or cut deadlines.
long long nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

namespace {

int remainingMs(long long deadlineMs) {
    long long left = deadlineMs - nowMs();
    if (left <= 0) return 0;
    // The wait is capped at 60 s to fit poll's int timeout; the loops recompute it on each pass. 0
    // means the deadline has passed.
    return left > 60000 ? 60000 : static_cast<int>(left);
}

}  // namespace

// Writes until every byte is out. On EAGAIN it polls for writability until the deadline, and an
// expired poll ends as TimedOut on the next pass.
Io writeAll(int fd, const std::string& bytes, long long deadlineMs) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EIO) return Io::HungUp;  // the other end of the line is gone
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Io::Failed;
        pollfd p{fd, POLLOUT, 0};
        int ms = remainingMs(deadlineMs);
        if (ms == 0) return Io::TimedOut;
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno != EINTR) return Io::Failed;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return Io::Failed;
        // A hang-up is reported only when the port is not also writable, so pending output still
        // gets a chance.
        if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLOUT)) return Io::HungUp;
    }
    return Io::Ok;
}

// Returns after the first chunk arrives, so the caller must call reader.next, possibly repeatedly,
// and call readSome again when no whole frame is ready.
Io readSome(int fd, FrameReader& reader, long long deadlineMs) {
    for (;;) {
        char buf[1024];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            reader.feed(buf, static_cast<size_t>(n));
            return Io::Ok;
        }
        // With VMIN 1 set by makeRaw, a zero-length read means hang-up rather than "no data yet".
        if (n == 0 || (n < 0 && errno == EIO)) return Io::HungUp;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Io::Failed;
        pollfd p{fd, POLLIN, 0};
        int ms = remainingMs(deadlineMs);
        if (ms == 0) return Io::TimedOut;
        int r = ::poll(&p, 1, ms);
        if (r < 0 && errno != EINTR) return Io::Failed;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return Io::Failed;
        // POLLIN or POLLHUP: the next read tells data from a hang-up.
    }
}

}  // namespace wire
