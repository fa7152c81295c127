// The serial endpoint: libnorfell talking to `taxbox serve --pty` (or to a scripted peer on a
// pseudo-terminal of the test), and the frame codec both sides share.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/emulator/emulator.h"
#include "device/norfell/norfell.h"
#include "device/emulator/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so the time-out checks are not upset if the system clock is changed while
// a call is waiting.
double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- notifier: every delivered record, in order

struct Msg {
    // The message number given to RegisterMessageNotifyHandle, with the value passed beside it and
    // a copy of the record itself.
    unsigned int msg;
    uintptr_t wparam;
    std::string bytes;
};
// Filled by notifier and emptied by SetUp, by runTable before each row, and by delivered().
std::vector<Msg> g_msgs;
size_t g_recordSize = 32;  // record streams; length-prefixed ones carry their own length
bool g_lengthPrefixed = false;

// The record length comes from the globals. For length-prefixed streams the first four bytes give
// the body length, and the copy keeps them: a prefix of 10 copies 14 bytes. Otherwise exactly
// g_recordSize bytes are copied. The two pointer arguments are ignored.
void notifier(void*, void*, unsigned int msg, uintptr_t wparam, const void* lparam) {
    const auto* p = static_cast<const unsigned char*>(lparam);
    size_t n = g_lengthPrefixed ? 4 + emu::getLE32(p) : g_recordSize;
    g_msgs.push_back({msg, wparam, std::string(reinterpret_cast<const char*>(p), n)});
}

// Starts at 0xEE so that a value GetLastErrorNum never wrote stands out, and also checks that the
// query itself returns 0.
unsigned char lastError() {
    unsigned char c = 0xEE;
    EXPECT_EQ(GetLastErrorNum(&c), 0);
    return c;
}

// Builds a zeroed record of NORFELL_INVOICE_SIZE bytes and writes only a few fields into it:
// "payer" at offset 2, a 16-bit 1 at 202, "goods" at 204, a byte 1 at 228 and fen as a
// little-endian 32-bit value at 232. Every other byte stays zero, so the same fen always gives the
// same bytes on both links.
std::string invoice(uint32_t fen) {
    std::string r(NORFELL_INVOICE_SIZE, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&r[0]);
    std::memcpy(p + 2, "payer", 5);
    emu::putLE16(p + 202, 1);
    std::memcpy(p + 204, "goods", 5);
    p[204 + 24] = 1;
    emu::putLE32(p + 204 + 28, fen);
    return r;
}
// The pointer is only valid while s lives, which is why calls build temporaries inside the same
// full expression.
const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// tm_year counts from 1900 and tm_mon from 0, so both are adjusted before packing into a YYYYMMDD
// integer.
int today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// ---- a `taxbox serve --pty` child process

class Server {
public:
    // Kills a child that was never stopped, for example after a failed assertion, and reaps it
    // through stop.
    ~Server() {
        if (pid_ > 0) stop(SIGKILL);
    }
    // Starts the server and reads the slave path it prints.
    bool start(const std::string& state) {
        int p[2];
        // O_CLOEXEC closes the read end in the child on exec. dup2 gives the new stdout descriptor
        // no close-on-exec flag, so the write end survives as the server's output.
        if (pipe2(p, O_CLOEXEC) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(p[1], STDOUT_FILENO);
            execl(TAXBOX_PATH, "taxbox", "--state", state.c_str(), "serve", "--pty", nullptr);
            // _exit rather than exit, so a failed exec does not run the parent's exit handlers
            // inside the child.
            _exit(127);
        }
        // Closing the parent's copy of the write end lets read see end-of-file if the child exits
        // without printing; otherwise only the 10 s poll time-out would end the loop.
        close(p[1]);
        std::string line;
        char c;
        pollfd pf{p[0], POLLIN, 0};
        // Reads one byte at a time until a newline arrives. It stops early on a 10 s poll
        // time-out, end-of-file or a read error.
        while (line.find('\n') == std::string::npos && poll(&pf, 1, 10000) > 0 && read(p[0], &c, 1) == 1)
            line += c;
        close(p[0]);
        // Without a complete line start fails, but pid_ stays set so the destructor still kills
        // the child.
        if (line.empty() || line.back() != '\n') return false;
        line.pop_back();
        path = line;
        return true;
    }
    // Sends sig and returns the exit status (128 + signal when killed).
    int stop(int sig = SIGTERM) {
        // Must follow a successful start. It blocks in waitpid until the child ends: SIGKILL, for
        // example, gives 128 + 9 = 137.
        kill(pid_, sig);
        int st = 0;
        waitpid(pid_, &st, 0);
        pid_ = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    std::string path;

private:
    // -1 whenever no child is running.
    pid_t pid_ = -1;
};

// ---- a scripted peer on a pseudo-terminal of the test: answers the greeting properly and
// every other request with the bytes the script makes of it.

class ScriptedPeer {
public:
    using Script = std::function<std::string(const wire::Frame& request)>;
    ScriptedPeer() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // On failure the constructor returns with path empty and no thread started; the test
        // checks for an empty path.
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        path = ptsname(master_);
        // Holding a slave descriptor keeps the terminal open between the library's connections.
        // Raw mode set through it stops the line discipline from echoing or translating bytes.
        slave_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        wire::makeRaw(slave_, 9600);
        // A non-blocking master lets each readSome give up at its 50 ms deadline, so the loop
        // checks stop_ often.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        // The thread starts last, once every descriptor it uses is ready.
        thread_ = std::thread([this] { loop(); });
    }
    ~ScriptedPeer() {
        // The loop notices stop_ within about one 50 ms read. Joining before the closes keeps the
        // thread from using closed descriptors.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(slave_);
        close(master_);
    }
    void setScript(Script s) {
        // Takes the same mutex the loop holds while calling the script, so a script is never
        // replaced during a call.
        std::lock_guard<std::mutex> lk(mu_);
        script_ = std::move(s);
    }
    std::string path;

private:
    // The reader keeps partial frames across reads. Results other than Ok just retry until stop_
    // is set. Each complete frame gets exactly one write: the greeting is always answered
    // properly, and any other request gets whatever the script returns. An empty string means
    // silence.
    void loop() {
        wire::FrameReader reader;
        while (!stop_) {
            if (wire::readSome(master_, reader, wire::nowMs() + 50) != wire::Io::Ok) continue;
            wire::Frame f;
            while (reader.next(&f)) {
                std::string out;
                if (f.cmd == wire::kHello) {
                    // Echoes the request's sequence number, sets the reply flag on the command and
                    // carries the protocol version as the output.
                    out = wire::encode({f.seq, wire::kHello | wire::kReplyFlag,
                                        wire::replyPayload(0, 0, std::string(1, wire::kVersion))});
                } else {
                    std::lock_guard<std::mutex> lk(mu_);
                    out = script_ ? script_(f) : std::string();
                }
                wire::writeAll(master_, out, wire::nowMs() + 1000);
            }
        }
    }
    int master_ = -1, slave_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    Script script_;
    std::thread thread_;
};

// The server and the in-process twin both start from copies of the state created from this, so
// their answers can be compared byte for byte. The two rolls share one code and cover numbers
// 1–100 and 101–200.
emu::Provision provision() {
    emu::Provision p;
    p.taxpayerNameGbk = "Test Co";
    p.taxpayerId = "91110108MA01TEST01";
    p.items = {{1, "01010001", 300, "A", "A"}, {2, "02020001", 600, "B", "B"}};
    p.households = {12};
    p.rolls = {{"00000000144031900111", 1, 100}, {"00000000144031900111", 101, 200}};
    p.officeKey = "0123456789abcdef";
    return p;
}

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's of tmpl, giving every test its own directory for the state
        // file.
        char tmpl[] = "/tmp/norfell_serial_XXXXXX";
        dir = mkdtemp(tmpl);
        state = dir + "/box.db";
        std::string err;
        ASSERT_TRUE(emu::Device::create(state, provision(), &err)) << err;
        // The library is reset and the notifier installed before each test. Record registration is
        // cleared, and the record-size globals are reset because the records helper in
        // operationTable changes them.
        NorfellConfigure(nullptr);
        NorfellSetNotifier(notifier, nullptr);
        RegisterMessageNotifyHandle(nullptr, 0);
        g_msgs.clear();
        g_lengthPrefixed = false;
        g_recordSize = 32;
    }
    void TearDown() override {
        // Disconnects even if the test already did, and unconfigures every port number the tests
        // use.
        DisconnectTaxEquipment();
        for (int port : {1, 2, 3, 4, 5, 6}) NorfellSetPort(port, nullptr);
        std::filesystem::remove_all(dir);
    }
    std::string dir, state;
};

// ---- the operation table: every device operation, its outputs and delivered records as
// text, with the clock-dependent bytes (times, tax-control codes) masked out.

struct Mask {
    // A byte range that hex zeroes before printing.
    size_t off, n;
};

std::string hex(const void* data, size_t n, std::vector<Mask> masks = {}) {
    std::string b(static_cast<const char*>(data), n);
    // Masked ranges are clipped to the buffer, so a mask past the end changes nothing.
    for (const Mask& m : masks)
        for (size_t i = m.off; i < m.off + m.n && i < b.size(); ++i) b[i] = '\x00';
    static const char h[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        // Two lowercase digits per byte, high nibble first: 0xAB gives "ab".
        s += h[c >> 4];
        s += h[c & 15];
    }
    return s;
}

// Also checks, through lastError, that the last-error query succeeds.
std::string outcome(int32_t rc) { return "rc=" + std::to_string(rc) + " last=" + std::to_string(lastError()); }

// Records delivered so far (then forgotten).
std::string delivered(std::vector<Mask> masks = {}) {
    // Each record becomes " [msg#wparam hex]", with the same masks applied to every record.
    std::string s;
    for (const Msg& m : g_msgs)
        s += " [" + std::to_string(m.msg) + "#" + std::to_string(m.wparam) + " " +
             hex(m.bytes.data(), m.bytes.size(), masks) + "]";
    // Cleared so the next call reports only records delivered after this one.
    g_msgs.clear();
    return s;
}

struct Inputs {
    // A YYYYMMDD date; the three strings are raw input bytes prepared by the test.
    int day;
    std::string monitor, purchase, challenge;
};

struct Row {
    const char* name;
    std::function<std::string(const Inputs&)> run;
};

// kDetailTime offsets start with 4 + because length-prefixed records keep their 4-byte length at
// the front.
const std::vector<Mask> kResultTime = {{232, 16}};
const std::vector<Mask> kInvRecTime = {{0, 4}, {16, 8}};
const std::vector<Mask> kDetailTime = {{4 + 16, 7}, {4 + 28, 8}};

// Rows run in order on one connection, and later rows depend on the device state left by earlier
// ones: invoices are dispensed before they are made out, and made out before they are cancelled or
// read back. A fresh table is built for each call.
std::vector<Row> operationTable() {
    // Outputs are prefilled with 0xAB so any byte the call leaves unwritten shows up in the text.
    auto filled = [](size_t n) { return std::string(n, '\xAB'); };
    auto buf = [](std::string& s) { return reinterpret_cast<unsigned char*>(&s[0]); };
    auto records = [](unsigned msg, size_t size, bool lp) {
        // Static so the handle's address stays the same across rows and calls. The helper also
        // switches how notifier sizes the records that follow.
        static int s_window;
        RegisterMessageNotifyHandle(&s_window, msg);
        g_recordSize = size;
        g_lengthPrefixed = lp;
    };
    return {
        {"GetInvoiceCode before distribution", [=](const Inputs&) {
             std::string b = filled(12);
             // Runs first, before any roll has been dispensed to the device.
             int rc = GetInvoiceCode(buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"GetTaxEquipmentInfo", [=](const Inputs&) {
             std::string b = filled(NORFELL_FACTORY_SIZE);
             int rc = GetTaxEquipmentInfo(buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"GetUserInfo", [=](const Inputs&) {
             std::string b = filled(NORFELL_USER_SIZE);
             int rc = GetUserInfo(buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"GetTaxInfo, count inside the area", [=](const Inputs&) {
             std::string b = filled(NORFELL_TAXINFO_SIZE);
             unsigned char n = 0;
             int rc = GetTaxInfo(&n, buf(b), 0, 10);
             std::string s = outcome(rc) + " n=" + std::to_string(n) + " " + hex(b.data(), b.size());
             // Passes the area itself as the count pointer, so the count lands on the area's first
             // byte and the printed bytes show how the overlapping outputs combine.
             rc = GetTaxInfo(buf(b), buf(b), 0, 10);
             return s + " " + outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"GetTaxEquipmentDate", [=](const Inputs&) {
             std::string b = filled(NORFELL_DATETIME_SIZE);
             int rc = GetTaxEquipmentDate(buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), 4);  // the date; the time moves on
         }},
        {"GetTaxEquipmentStatus", [=](const Inputs&) {
             unsigned char st = 0;
             int rc = GetTaxEquipmentStatus(&st, 0, 10);
             return outcome(rc) + " " + std::to_string(st);
         }},
        {"GetBillID", [=](const Inputs&) {
             std::string b = filled(NORFELL_BILLID_SIZE);
             uint16_t n = 0;
             int rc = GetBillID(&n, buf(b), 0, 10);
             return outcome(rc) + " n=" + std::to_string(n) + " " + hex(b.data(), b.size());
         }},
        {"GetDeclareCycMedia", [=](const Inputs&) {
             // Preloaded with 9 so an output the call never writes is visible.
             unsigned char c = 9, m = 9;
             int rc = GetDeclareCycMedia(&c, &m, 0, 10);
             return outcome(rc) + " " + std::to_string(c) + "/" + std::to_string(m);
         }},
        {"SelfCheck", [=](const Inputs&) {
             // Distinct preloads for the eight outputs show which of them the call wrote.
             int32_t r[8] = {-1, -2, -3, -4, -5, -6, -7, -8};
             int rc = SelfCheck(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], 0, 10);
             return outcome(rc) + " " + hex(r, sizeof r);
         }},
        {"DispenseInvoice", [=](const Inputs&) {
             std::string b = filled(NORFELL_ROLL_SIZE);
             int rc = DispenseInvoice(buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"DispenseInvoiceByid while the card has numbers", [=](const Inputs&) {
             std::string b = filled(NORFELL_ROLL_SIZE);
             int rc = DispenseInvoiceByid(buf(b), 101, 150, 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"DispenseInvoiceToStorage", [=](const Inputs&) {
             std::string b = filled(NORFELL_ROLL_SIZE);
             int rc = DispenseInvoiceToStorage(buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"BuyInvoice", [=](const Inputs& in) {
             int rc = BuyInvoice(u8(in.purchase), 22, 0, 10);
             std::string s = outcome(rc);
             // The same purchase bytes are offered with a length of 22, then 21.
             rc = BuyInvoice(u8(in.purchase), 21, 0, 10);
             return s + " " + outcome(rc);
         }},
        {"GetInvoiceCode and GetCurrentInvoiceNum", [=](const Inputs&) {
             std::string b = filled(12);
             uint32_t no = 0;
             int rc = GetInvoiceCode(buf(b), 0, 10);
             std::string s = outcome(rc) + " " + hex(b.data(), b.size());
             rc = GetCurrentInvoiceNum(&no, 0, 10);
             return s + " " + outcome(rc) + " " + std::to_string(no);
         }},
        {"SetSaler", [=](const Inputs&) { return outcome(SetSaler(7, 0, 10)); }},
        {"MakeoutInvoice x3 and a zero amount", [=](const Inputs&) {
             std::string s;
             // The zero amount runs through the same path, and its rc records whatever the device
             // answers.
             for (uint32_t fen : {1500u, 250u, 99u, 0u}) {
                 std::string rec = invoice(fen), b = filled(NORFELL_RESULT_SIZE);
                 int rc = MakeoutInvoice(u8(rec), buf(b), 0, 10);
                 s += outcome(rc) + " " + hex(b.data(), b.size(), kResultTime) + "; ";
             }
             return s;
         }},
        {"CancelInvoice of number 2, twice", [=](const Inputs&) {
             std::string s;
             for (int i = 0; i < 2; ++i) {
                 std::string rec = invoice(250), b = filled(NORFELL_RESULT_SIZE);
                 // The second cancellation of the same number shows the answer to a repeated
                 // cancel.
                 int rc = CancelInvoice(2, u8(rec), buf(b), 0, 10);
                 s += outcome(rc) + " " + hex(b.data(), b.size(), kResultTime) + "; ";
             }
             return s;
         }},
        {"DisuseInvoice current and another", [=](const Inputs&) {
             int rc = DisuseInvoice(5, 0, 10);
             std::string s = outcome(rc);
             return s + " " + outcome(DisuseInvoice(50, 0, 10));
         }},
        {"GetInvoiceByNum", [=](const Inputs&) {
             records(1124, NORFELL_INVREC_SIZE, false);
             int rc = GetInvoiceByNum(1, 10, 0, 10);
             std::string s = outcome(rc);
             return s + delivered(kInvRecTime);
         }},
        {"GetInvoiceByDate", [=](const Inputs& in) {
             records(1124, NORFELL_INVREC_SIZE, false);
             int rc = GetInvoiceByDate(in.day, in.day, 0, 10);
             std::string s = outcome(rc);
             return s + delivered(kInvRecTime);
         }},
        {"GetInvoiceData", [=](const Inputs& in) {
             records(1124, NORFELL_INVREC_SIZE, false);
             int rc = GetInvoiceData(in.day, 0, 10);
             std::string s = outcome(rc);
             return s + delivered(kInvRecTime);
         }},
        {"GetDayTradeData", [=](const Inputs& in) {
             records(1125, NORFELL_DAYTRADE_SIZE, false);
             int rc = GetDayTradeData(in.day, in.day, 0, 10);
             std::string s = outcome(rc);
             return s + delivered();
         }},
        {"GetInvoiceGatherData", [=](const Inputs&) {
             std::string b = filled(NORFELL_GATHER_SIZE);
             int rc = GetInvoiceGatherData(3, buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"GetDispensedInvoice", [=](const Inputs&) {
             records(1126, NORFELL_ROLL_SIZE, false);
             int rc = GetDispensedInvoice(0, 10);
             std::string s = outcome(rc);
             return s + delivered();
         }},
        {"InvoiceDetailIntimeUp, and an empty range", [=](const Inputs&) {
             // The size argument is unused here because each record carries its own length.
             records(1125, 0, true);
             int rc = InvoiceDetailIntimeUp(1, 5, 0, 10);
             std::string s = outcome(rc);
             s += delivered(kDetailTime);
             // Nothing has been issued with numbers 90–95, so this call shows the answer for an
             // empty range.
             rc = InvoiceDetailIntimeUp(90, 95, 0, 10);
             s += " " + outcome(rc);
             return s + delivered();
         }},
        {"InvoiceUseInfoToUSB", [=](const Inputs& in) {
             records(1126, 0, true);
             int rc = InvoiceUseInfoToUSB(in.day, in.day, 0, 10);
             std::string s = outcome(rc);
             return s + delivered();
         }},
        {"DecDayTradeDataToUSB", [=](const Inputs& in) {
             records(1125, 0, true);
             int rc = DecDayTradeDataToUSB(in.day, 0, 10);
             std::string s = outcome(rc);
             return s + delivered();
         }},
        {"DecInvoiceDetailToUSB", [=](const Inputs& in) {
             records(1125, 0, true);
             uint32_t n = 0;
             int rc = DecInvoiceDetailToUSB(in.day, &n, 0, 10);
             std::string s = outcome(rc) + " n=" + std::to_string(n);
             return s + delivered(kDetailTime);
         }},
        {"WriteDeclareDataToUSB", [=](const Inputs& in) {
             std::string b = filled(NORFELL_NETBUF_SIZE);
             int rc = WriteDeclareDataToUSB(in.day, buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"GetSuperviseDataFromUSB, short and whole", [=](const Inputs& in) {
             // The same monitor bytes are sent behind a length of 36 and then of 37.
             std::string shortBuf(4, '\0');
             emu::putLE32(reinterpret_cast<uint8_t*>(&shortBuf[0]), 36);
             std::string s = outcome(GetSuperviseDataFromUSB(u8(shortBuf + in.monitor), 0, 10));
             std::string whole(4, '\0');
             emu::putLE32(reinterpret_cast<uint8_t*>(&whole[0]), 37);
             return s + " " + outcome(GetSuperviseDataFromUSB(u8(whole + in.monitor), 0, 10));
         }},
        {"GetDeclareData", [=](const Inputs& in) {
             std::string b = filled(NORFELL_DECLARE_SIZE);
             int rc = GetDeclareData(in.day, buf(b), 0, 10);
             return outcome(rc) + " " + hex(b.data(), b.size());
         }},
        {"WriteDeclareData", [=](const Inputs& in) { return outcome(WriteDeclareData(in.day, 0, 10)); }},
        {"ResumeWriteCard", [=](const Inputs&) { return outcome(ResumeWriteCard(0, 10)); }},
        {"CancelWriteCard", [=](const Inputs&) { return outcome(CancelWriteCard(0, 10)); }},
        {"GetSuperviseData", [=](const Inputs&) { return outcome(GetSuperviseData(0, 10)); }},
        {"WriteCheckData", [=](const Inputs&) { return outcome(WriteCheckData(0, 10)); }},
        {"WriteCheckDataByDate", [=](const Inputs& in) {
             return outcome(WriteCheckDataByDate(in.day, in.day, 0, 10));
         }},
        {"GenerateEsign, whole and short", [=](const Inputs& in) {
             std::string b = filled(NORFELL_ESIGN_SIZE);
             // The challenge is 129 bytes long, so the second call, with 128, leaves off its last
             // byte.
             int rc = GenerateEsign(u8(in.challenge), 129, buf(b), 0, 10);
             std::string s = outcome(rc) + " " + hex(b.data(), b.size());
             return s + " " + outcome(GenerateEsign(u8(in.challenge), 128, buf(b), 0, 10));
         }},
        {"SetDecType", [=](const Inputs&) { return outcome(SetDecType(1, 0, 10)); }},
        {"SetDecMXMedia", [=](const Inputs&) { return outcome(SetDecMXMedia(0, 0, 10)); }},
        {"SetTimeout", [=](const Inputs&) {
             std::string s = outcome(SetTimeout(0x05, 0, 10));
             return s + " " + outcome(SetTimeout(0x11, 0, 10));
         }},
        {"UpdateBillID", [=](const Inputs&) { return outcome(UpdateBillID(0, 10)); }},
        {"UpdateUserInfo", [=](const Inputs&) { return outcome(UpdateUserInfo(0, 10)); }},
        {"InitTaxEquipment", [=](const Inputs&) { return outcome(InitTaxEquipment(0, 10)); }},
        {"SetTaxEquipmentDateTime, bad and good", [=](const Inputs&) {
             const unsigned char bad[3] = {0x25, 0x00, 0x00}, good[3] = {0x00, 0x00, 0x01};
             std::string s = outcome(SetTaxEquipmentDateTime(bad, 0, 10));
             return s + " " + outcome(SetTaxEquipmentDateTime(good, 0, 10));
         }},
        {"settings read back", [=](const Inputs&) {
             // Reads the cycle and media back after SetDecType and SetDecMXMedia have changed
             // them.
             unsigned char c = 9, m = 9;
             int rc = GetDeclareCycMedia(&c, &m, 0, 10);
             return outcome(rc) + " " + std::to_string(c) + "/" + std::to_string(m);
         }},
    };
}

std::vector<std::string> runTable(int port, const Inputs& in) {
    std::vector<std::string> out;
    // EXPECT rather than ASSERT, so a failed connect still yields one text per row and the two
    // tables stay the same length.
    EXPECT_EQ(ConnectTaxEquipment(port, 0, 10), 0) << "port " << port;
    for (const Row& r : operationTable()) {
        g_msgs.clear();
        out.push_back(r.run(in));
    }
    // Clears the registration so records from later calls are not delivered to the table's handle.
    RegisterMessageNotifyHandle(nullptr, 0);
    EXPECT_EQ(DisconnectTaxEquipment(), 0);
    return out;
}

}  // namespace

TEST_F(SerialLink, EveryOperationAnswersAsTheInProcessDevice) {
    Inputs in;
    in.day = today();
    {
        // The block closes the device before its state file is copied and opened by the server.
        auto dev = emu::Device::open(state, nullptr);
        ASSERT_TRUE(dev);
        in.monitor = dev->makeMonitor(in.day, 20351231, 0, 0, 0);
        in.purchase = dev->makePurchase({"00000000144031900222", 301, 350});
    }
    // 1 + 1 + 127 = 129 bytes, matching the 129 passed to GenerateEsign.
    in.challenge = std::string(1, '\0') + std::string(1, '\x10') + std::string(127, '\x5A');
    // Port 1 runs the in-process emulator on the copy, and port 2 runs the server on the original.
    // Both start from the same bytes, so every row must give the same text.
    std::filesystem::copy_file(state, dir + "/twin.db");

    Server server;
    ASSERT_TRUE(server.start(state));
    ASSERT_EQ(NorfellSetPort(1, ("emulator:" + dir + "/twin.db").c_str()), 0);
    ASSERT_EQ(NorfellSetPort(2, server.path.c_str()), 0);
    std::vector<std::string> local = runTable(1, in);
    std::vector<std::string> remote = runTable(2, in);
    std::vector<Row> rows = operationTable();
    ASSERT_EQ(local.size(), rows.size());
    ASSERT_EQ(remote.size(), rows.size());
    size_t succeeded = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(remote[i], local[i]) << rows[i].name;
        // rfind at position 0 is a prefix test for a successful return code.
        succeeded += local[i].rfind("rc=0 ", 0) == 0;
    }
    // The table is only worth its name while most operations get through.
    EXPECT_GE(succeeded, rows.size() * 2 / 3);
    EXPECT_EQ(server.stop(SIGTERM), 0);  // ends cleanly on SIGTERM
}

TEST_F(SerialLink, IssueStreamAndDeviceErrorOverThePseudoTerminal) {
    Server server;
    ASSERT_TRUE(server.start(state));
    // The suffix after @ sets the line speed.
    ASSERT_EQ(NorfellSetPort(3, (server.path + "@115200").c_str()), 0);
    ASSERT_EQ(ConnectTaxEquipment(3, 0, 10), 0);
    unsigned char user[NORFELL_USER_SIZE];
    ASSERT_EQ(GetUserInfo(user, 0, 10), 0);
    // Offset 24 of the user information holds the taxpayer name given in provision.
    EXPECT_STREQ(reinterpret_cast<char*>(user) + 24, "Test Co");
    unsigned char roll[NORFELL_ROLL_SIZE];
    ASSERT_EQ(DispenseInvoice(roll, 0, 10), 0);
    for (uint32_t fen : {100u, 200u, 300u}) {
        std::string rec = invoice(fen);
        unsigned char res[NORFELL_RESULT_SIZE];
        ASSERT_EQ(MakeoutInvoice(u8(rec), res, 0, 10), 0);
        // For amounts 100, 200 and 300, fen / 100 gives 1, 2 and 3.
        EXPECT_EQ(emu::getLE32(res), fen / 100);
    }

    int window = 0;
    RegisterMessageNotifyHandle(&window, 1124);
    ASSERT_EQ(GetInvoiceByNum(1, 3, 0, 10), 0);
    ASSERT_EQ(g_msgs.size(), 3u);  // all of them before the call returned
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_msgs[i].msg, 1124u);
        // wparam counts the records from 1, and each record's fields follow the three invoices
        // just made.
        EXPECT_EQ(g_msgs[i].wparam, i + 1);
        EXPECT_EQ(emu::getLE32(u8(g_msgs[i].bytes) + 4), i + 1);
        EXPECT_EQ(emu::getLE32(u8(g_msgs[i].bytes) + 12), 100 * (i + 1));
    }

    std::string zero = invoice(0);
    unsigned char res[NORFELL_RESULT_SIZE];
    // Prefilled so the check below can see that a failed call leaves the result untouched.
    std::memset(res, 0xAB, sizeof res);
    EXPECT_EQ(MakeoutInvoice(u8(zero), res, 0, 10), 157);
    EXPECT_EQ(lastError(), 157);
    EXPECT_EQ(res[0], 0xAB);  // untouched on failure
    EXPECT_EQ(DisconnectTaxEquipment(), 0);
    unsigned char st;
    // Once disconnected, a device call fails with 56 instead of reaching the link.
    EXPECT_EQ(GetTaxEquipmentStatus(&st, 0, 10), 56);
}

TEST_F(SerialLink, PortsThatCannotBeOpenedGive100) {
    std::ofstream(dir + "/plain") << "not a terminal";
    // A missing path, a device that is not a terminal and a plain file are all accepted when
    // configured, but each fails to connect with 100.
    for (const std::string& p : {std::string("/dev/no-such-tty"), std::string("/dev/null"), dir + "/plain"}) {
        ASSERT_EQ(NorfellSetPort(4, p.c_str()), 0) << p;
        EXPECT_EQ(ConnectTaxEquipment(4, 0, 2), 100) << p;
        EXPECT_EQ(lastError(), 100) << p;
    }
    // Malformed speeds are refused when the port is configured.
    for (const char* e : {"/dev/ttyS0@", "/dev/ttyS0@12345", "/dev/ttyS0@fast", "/dev/ttyS0@9600x"})
        EXPECT_EQ(NorfellSetPort(5, e), -1) << e;
    // A path with a second @ is still accepted.
    for (const char* e : {"/dev/ttyS0@1200", "/dev/ttyUSB0@115200", "/dev/x@y@9600"})
        EXPECT_EQ(NorfellSetPort(5, e), 0) << e;
}

TEST_F(SerialLink, BrokenAnswersGive102WithinTheTimeOut) {
    ScriptedPeer peer;
    ASSERT_FALSE(peer.path.empty());
    ASSERT_EQ(NorfellSetPort(6, peer.path.c_str()), 0);
    // The greeting is answered by the peer itself, so connecting succeeds whatever script is set
    // later.
    ASSERT_EQ(ConnectTaxEquipment(6, 0, 2), 0);

    // seqDelta lets a case answer with a sequence number other than the request's.
    auto reply = [](const wire::Frame& r, const std::string& outputs, uint8_t seqDelta = 0) {
        return wire::encode({static_cast<uint8_t>(r.seq + seqDelta), static_cast<uint8_t>(r.cmd | wire::kReplyFlag),
                             wire::replyPayload(0, 0, outputs)});
    };
    const std::string garbage("\x00\xA5\x10\x00\x31\xFF\xA5\xA5\x7E\x01\x02\x03", 12);
    struct Case {
        const char* name;
        ScriptedPeer::Script script;
        int rc;
        double maxSeconds;
    };
    const Case cases[] = {
        {"silence", [](const wire::Frame&) { return std::string(); }, 102, 2.0},
        {"garbage", [&](const wire::Frame&) { return garbage; }, 102, 2.0},
        {"short frame", [&](const wire::Frame& r) { return reply(r, "\x04").substr(0, 7); }, 102, 2.0},
        {"bad CRC", [&](const wire::Frame& r) {
             std::string f = reply(r, "\x04");
             // Flips the lowest bit of the final byte of an otherwise valid reply.
             f.back() ^= 0x01;
             return f;
         }, 102, 2.0},
        {"answer to another request", [&](const wire::Frame& r) { return reply(r, "\x04", 1); }, 102, 2.0},
        {"not understood", [](const wire::Frame& r) {
             return wire::encode({r.seq, wire::kNak, std::string(1, static_cast<char>(r.cmd))});
         }, 102, 0.5},
        {"reply without its output", [&](const wire::Frame& r) { return reply(r, ""); }, 102, 0.5},
        {"garbage, then the reply", [&](const wire::Frame& r) { return garbage + reply(r, "\x04"); }, 0, 0.5},
    };
    for (const Case& c : cases) {
        peer.setScript(c.script);
        unsigned char st = 0;
        auto t0 = Clock::now();
        // The last argument, 1, is the time-out that the slow cases are expected to use up.
        EXPECT_EQ(GetTaxEquipmentStatus(&st, 0, 1), c.rc) << c.name;
        double took = secondsSince(t0);
        EXPECT_EQ(lastError(), c.rc) << c.name;
        EXPECT_LT(took, c.maxSeconds) << c.name;
        // Only the cases allowed two seconds check a lower bound. Those are the ones that never
        // get a usable answer and must wait out the whole time-out.
        if (c.rc == 102 && c.maxSeconds > 1.0) {
            EXPECT_GE(took, 0.9) << c.name;  // waited its time-out
        }
        if (c.rc == 0) {
            EXPECT_EQ(st, 4) << c.name;
        }
    }
}

TEST_F(SerialLink, DeadServerGives102WithoutWaiting) {
    Server server;
    ASSERT_TRUE(server.start(state));
    ASSERT_EQ(NorfellSetPort(1, server.path.c_str()), 0);
    ASSERT_EQ(ConnectTaxEquipment(1, 0, 10), 0);
    unsigned char st = 0;
    ASSERT_EQ(GetTaxEquipmentStatus(&st, 0, 10), 0);
    // After SIGKILL the server's end of the terminal goes away, so the calls below fail at once
    // even though their time-out is 10.
    EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
    // Run twice to show that a second call after the failure also fails quickly.
    for (int i = 0; i < 2; ++i) {
        auto t0 = Clock::now();
        EXPECT_EQ(GetTaxEquipmentStatus(&st, 0, 10), 102);
        EXPECT_EQ(lastError(), 102);
        EXPECT_LT(secondsSince(t0), 2.0);
    }
}

TEST_F(SerialLink, ServerSkipsGarbageAndRefusesWhatItCannotRead) {
    Server server;
    ASSERT_TRUE(server.start(state));
    std::string err;
    int fd = wire::openTty(server.path, 9600, &err);
    ASSERT_GE(fd, 0) << err;
    struct Case {
        const char* name;
        std::string before;  // sent ahead of the request
        wire::Frame request;
        uint8_t answer;
    };
    std::string corrupt = wire::encode({9, wire::kGetTaxEquipmentStatus, ""});
    // Flips one bit of byte 5 so the frame no longer checks out.
    corrupt[5] ^= 0x40;
    const Case cases[] = {
        {"garbage and a corrupt frame first", std::string("\xA5\xFF\xFF\x01\xA5\x02", 6) + corrupt,
         {1, wire::kGetTaxEquipmentStatus, ""}, wire::kGetTaxEquipmentStatus | wire::kReplyFlag},
        {"unknown command", "", {2, 0x5E, ""}, wire::kNak},
        {"payload of the wrong length", "", {3, wire::kGetUserInfo, "xyz"}, wire::kNak},
        {"variable input not matching its length", "", {4, wire::kBuyInvoice, std::string("\x16\0\0\0ab", 6)}, wire::kNak},
        {"other protocol version", "", {5, wire::kHello, "\x09"}, wire::kNak},
        {"greeting", "", {6, wire::kHello, std::string(1, wire::kVersion)}, wire::kHello | wire::kReplyFlag},
    };
    // Cases use sequence numbers 1–6, and every answer, NAK included, must echo the request's
    // number.
    for (const Case& c : cases) {
        ASSERT_EQ(wire::writeAll(fd, c.before + wire::encode(c.request), wire::nowMs() + 2000), wire::Io::Ok);
        // A new reader for each case discards anything left over from the previous exchange.
        wire::FrameReader reader;
        wire::Frame f;
        long long deadline = wire::nowMs() + 3000;
        bool got = false;
        while (!got && wire::readSome(fd, reader, deadline) == wire::Io::Ok) got = reader.next(&f);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(f.seq, c.request.seq) << c.name;
        EXPECT_EQ(f.cmd, c.answer) << c.name;
        // Only the status reply's payload is checked; it carries 4, as the scripted cases also
        // use.
        if (c.answer == (wire::kGetTaxEquipmentStatus | wire::kReplyFlag)) {
            EXPECT_EQ(f.payload, wire::replyPayload(0, 0, "\x04")) << c.name;
        }
    }
    close(fd);
    // The server also exits with status 0 on SIGINT.
    EXPECT_EQ(server.stop(SIGINT), 0);
}

TEST(Wire, FramesAreCutOutOfANoisyLineByteByByte) {
    EXPECT_EQ(wire::crc16(u8(std::string("123456789")), 9), 0x29B1);  // CRC-16/CCITT-FALSE
    // b's payload holds the start byte 0xA5 and the byte 0x7D, which must both be escaped.
    wire::Frame a{7, wire::kGetUserInfo, ""}, b{8, wire::kRecord, std::string("\xA5\x00\x7D\x01\xA5", 5)};
    std::string fa = wire::encode(a), fb = wire::encode(b);
    EXPECT_EQ(static_cast<uint8_t>(fb[0]), wire::kStart);
    EXPECT_EQ(fb.find('\xA5', 1), std::string::npos);  // the start byte only starts frames
    // Shows the escaping: 0xA5 becomes 7D 85 and 0x7D becomes 7D 5D, each the byte XOR 0x20 behind
    // 0x7D, while 00 and 01 pass through unchanged.
    EXPECT_NE(fb.find("\x7D\x85\x00\x7D\x5D\x01\x7D\x85"), std::string::npos);

    std::string badCrc = fb;
    badCrc[badCrc.size() - 1] ^= 1;
    std::string tooLong("\xA5\xFF\x7F\x00\x00", 5);     // length over the maximum
    std::string cutShort("\xA5\x10\x00\x31", 4);        // a long frame that never ends
    // fb still comes out after cutShort, whose declared length would swallow it, because an
    // encoded 0xA5 only ever begins a frame and so forces the reader to start again.
    std::string line = std::string("\x13\x37", 2) + tooLong + fa + badCrc + "noise" + cutShort + fb;
    wire::FrameReader reader;
    std::vector<wire::Frame> got;
    // Feeding one byte at a time checks that no frame depends on how reads happen to split the
    // line.
    for (char ch : line) {
        reader.feed(&ch, 1);
        wire::Frame f;
        while (reader.next(&f)) got.push_back(f);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].seq, 7);
    EXPECT_EQ(got[0].cmd, wire::kGetUserInfo);
    EXPECT_EQ(got[0].payload, "");
    EXPECT_EQ(got[1].seq, 8);
    EXPECT_EQ(got[1].payload, b.payload);
    EXPECT_EQ(reader.pending(), 0u);
    // Every byte outside the two good frames counts as dropped: the 2 leading bytes, tooLong,
    // badCrc, "noise" and cutShort.
    EXPECT_EQ(reader.dropped(), line.size() - fa.size() - fb.size());

    // A frame inside another frame's data (an invoice line can hold any bytes) stays data,
    // however the outer frame is split on the line.
    std::string inner = wire::encode({9, wire::kInitTaxEquipment, ""});
    // The inner frame's start byte is escaped inside the outer payload, so the reader never sees
    // it as a frame start.
    std::string outer = wire::encode({9, wire::kMakeoutInvoice, "x" + inner + std::string(1092, 'y')});
    // Splits every third position; the first part alone must never produce a frame.
    for (size_t split = 1; split < outer.size(); split += 3) {
        wire::FrameReader r;
        wire::Frame f;
        r.feed(outer.data(), split);
        ASSERT_FALSE(r.next(&f)) << split;
        r.feed(outer.data() + split, outer.size() - split);
        ASSERT_TRUE(r.next(&f)) << split;
        EXPECT_EQ(f.cmd, wire::kMakeoutInvoice);
        EXPECT_EQ(f.payload.substr(1, inner.size()), inner);
    }

    // A payload one byte over the maximum cannot be encoded, and encode returns an empty string.
    EXPECT_TRUE(wire::encode({1, 2, std::string(wire::kMaxPayload + 1, 'x')}).empty());
    // A maximum-size payload made only of start bytes has every byte escaped, doubling its encoded
    // size, yet it must still decode. clear() resets the reader reused from above.
    std::string big(wire::kMaxPayload, '\xA5');
    reader.clear();
    std::string fbig = wire::encode({1, 2, big});
    reader.feed(fbig.data(), fbig.size());
    wire::Frame f;
    ASSERT_TRUE(reader.next(&f));
    EXPECT_EQ(f.payload, big);
}
