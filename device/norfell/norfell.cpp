// The device library over its endpoints. One connection at a time; every call is serialised
// by one mutex. Stream records are collected under the lock and handed to the notifier after
// it is released, so a notifier that waits for the UI thread cannot dead-lock the library.
#include "norfell.h"

#include <openssl/evp.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "emulator.h"

namespace {

std::mutex g_mu;  // device link and last error
unsigned char g_last = 0;
std::map<int32_t, std::string> g_ports;
std::string g_root;
std::unique_ptr<emu::Device> g_dev;

std::mutex g_notifyMu;  // notifier and registered receiver
NorfellNotifyFn g_fn = nullptr;
void* g_ctx = nullptr;
void* g_handle = nullptr;
unsigned int g_msg = 0;

constexpr int kBadArgs = 32;

using Records = std::vector<std::pair<uintptr_t, std::string>>;

void deliver(const Records& recs, bool lengthPrefixed) {
    NorfellNotifyFn fn;
    void* ctx;
    void* handle;
    unsigned int msg;
    {
        std::lock_guard<std::mutex> lk(g_notifyMu);
        fn = g_fn;
        ctx = g_ctx;
        handle = g_handle;
        msg = g_msg;
    }
    if (!fn || !handle) return;
    for (const auto& r : recs) {
        if (lengthPrefixed) {
            std::string buf(4 + r.second.size(), '\0');
            emu::putLE32(reinterpret_cast<uint8_t*>(&buf[0]), static_cast<uint32_t>(r.second.size()));
            std::memcpy(&buf[4], r.second.data(), r.second.size());
            fn(ctx, handle, msg, r.first, buf.data());
        } else {
            fn(ctx, handle, msg, r.first, r.second.data());
        }
    }
}

// Runs one device operation under the lock and records its outcome.
template <typename F>
int32_t op(F&& f) {
    std::lock_guard<std::mutex> lk(g_mu);
    int rc;
    if (g_dev)
        rc = f(*g_dev);
    else
        rc = emu::kNotConnected;
    g_last = static_cast<unsigned char>(rc);
    return rc;
}

// A stream operation: records are delivered after the lock is released.
template <typename F>
int32_t streamOp(bool lengthPrefixed, F&& f) {
    Records recs;
    int32_t rc = op([&](emu::Device& d) {
        return f(d, [&recs](uintptr_t seq, const std::string& rec) { recs.emplace_back(seq, rec); });
    });
    if (rc == 0) deliver(recs, lengthPrefixed);
    return rc;
}

int32_t fail(int code) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_last = static_cast<unsigned char>(code);
    return code;
}

bool resolve(int32_t port, std::string* endpoint) {
    auto it = g_ports.find(port);
    if (it != g_ports.end()) {
        *endpoint = it->second;
        return true;
    }
    if (g_root.empty()) return false;
    *endpoint = "emulator:" + g_root + "/Data/taxbox.db";
    return true;
}

}  // namespace

extern "C" {

NORFELL_API int32_t NorfellSetNotifier(NorfellNotifyFn fn, void* ctx) {
    std::lock_guard<std::mutex> lk(g_notifyMu);
    g_fn = fn;
    g_ctx = ctx;
    return 0;
}

NORFELL_API int32_t NorfellConfigure(const char* dataRoot) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_root = dataRoot ? dataRoot : "";
    while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
    return 0;
}

NORFELL_API int32_t NorfellSetPort(int32_t portNo, const char* endpoint) {
    std::lock_guard<std::mutex> lk(g_mu);
    if (!endpoint || !*endpoint) {
        g_ports.erase(portNo);
        return 0;
    }
    std::string e = endpoint;
    bool emulator = e.rfind("emulator:", 0) == 0 && e.size() > 9;
    bool serial = e[0] == '/';
    if (!emulator && !serial) return -1;
    g_ports[portNo] = e;
    return 0;
}

NORFELL_API int32_t ConnectTaxEquipment(int32_t portNo, int32_t, int32_t) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_dev.reset();
    std::string endpoint;
    int rc = emu::kPortError;
    // Serial endpoints are accepted in the port map, but no serial link is built into this
    // library: they fail like a port that cannot be opened.
    if (resolve(portNo, &endpoint) && endpoint.rfind("emulator:", 0) == 0) {
        std::string err;
        g_dev = emu::Device::open(endpoint.substr(9), &err);
        if (g_dev) rc = 0;
    }
    g_last = static_cast<unsigned char>(rc);
    return rc;
}

NORFELL_API int32_t DisconnectTaxEquipment(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    int rc = g_dev ? 0 : emu::kNotConnected;
    g_dev.reset();
    g_last = static_cast<unsigned char>(rc);
    return rc;
}

NORFELL_API int32_t GetLastErrorNum(unsigned char* code) {
    if (!code) return -1;
    std::lock_guard<std::mutex> lk(g_mu);
    *code = g_last;
    return 0;
}

NORFELL_API int32_t RegisterMessageNotifyHandle(void* handle, unsigned int msg) {
    std::lock_guard<std::mutex> lk(g_notifyMu);
    g_handle = handle;
    g_msg = msg;
    return 0;
}

// ---- reading

NORFELL_API int32_t GetTaxEquipmentInfo(unsigned char* out, int32_t, int32_t) {
    if (!out) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.factoryInfo(out); });
}
NORFELL_API int32_t GetUserInfo(unsigned char* out, int32_t, int32_t) {
    if (!out) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.userInfo(out); });
}
NORFELL_API int32_t GetTaxInfo(unsigned char* count, unsigned char* area, int32_t, int32_t) {
    if (!count || !area) return fail(kBadArgs);
    return op([&](emu::Device& d) {
        uint8_t n = 0, buf[emu::kTaxInfoSize];
        int rc = d.taxInfo(&n, buf);
        if (rc == 0) {
            std::memcpy(area, buf, sizeof buf);
            *count = n;
        }
        return rc;
    });
}
NORFELL_API int32_t GetTaxEquipmentDate(unsigned char* out, int32_t, int32_t) {
    if (!out) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.dateTime(out); });
}
NORFELL_API int32_t GetTaxEquipmentStatus(unsigned char* status, int32_t, int32_t) {
    if (!status) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.status(status); });
}
NORFELL_API int32_t GetCurrentInvoiceNum(uint32_t* number, int32_t, int32_t) {
    if (!number) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.currentNumber(number); });
}
NORFELL_API int32_t GetInvoiceCode(unsigned char* code, int32_t, int32_t) {
    if (!code) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.invoiceCode(code); });
}
NORFELL_API int32_t GetBillID(uint16_t* count, unsigned char* entries, int32_t, int32_t) {
    if (!count || !entries) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.billIds(count, entries); });
}
NORFELL_API int32_t GetDeclareCycMedia(unsigned char* cycle, unsigned char* medium, int32_t, int32_t) {
    if (!cycle || !medium) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.declareCycMedia(cycle, medium); });
}
NORFELL_API int32_t SelfCheck(int32_t* cpu, int32_t* ram, int32_t* rom, int32_t* flash,
                              int32_t* clock, int32_t* tid, int32_t* tsam, int32_t* reliable,
                              int32_t, int32_t) {
    int32_t* outs[8] = {cpu, ram, rom, flash, clock, tid, tsam, reliable};
    for (int32_t* p : outs)
        if (!p) return fail(kBadArgs);
    return op([&](emu::Device& d) {
        int32_t r[8];
        int rc = d.selfCheck(r);
        if (rc == 0)
            for (int i = 0; i < 8; ++i) *outs[i] = r[i];
        return rc;
    });
}

// ---- invoices

NORFELL_API int32_t MakeoutInvoice(const unsigned char* invoice, unsigned char* result, int32_t, int32_t) {
    if (!invoice || !result) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.makeInvoice(invoice, result); });
}
NORFELL_API int32_t CancelInvoice(uint32_t refundedNo, const unsigned char* invoice,
                                  unsigned char* result, int32_t, int32_t) {
    if (!invoice || !result) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.refundInvoice(refundedNo, invoice, result); });
}
NORFELL_API int32_t DisuseInvoice(uint32_t number, int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.voidInvoice(number); });
}
NORFELL_API int32_t DispenseInvoice(unsigned char* roll, int32_t, int32_t) {
    if (!roll) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.dispense(roll); });
}
NORFELL_API int32_t DispenseInvoiceByid(unsigned char* roll, uint32_t first, uint32_t last, int32_t,
                                        int32_t) {
    if (!roll) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.dispenseById(roll, first, last); });
}
NORFELL_API int32_t DispenseInvoiceToStorage(unsigned char* roll, int32_t, int32_t) {
    if (!roll) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.dispenseToStorage(roll); });
}
NORFELL_API int32_t BuyInvoice(const unsigned char* purchase, int32_t length, int32_t, int32_t) {
    if (!purchase) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.buyInvoice(purchase, length); });
}

// ---- streams

NORFELL_API int32_t GetInvoiceByNum(uint32_t first, uint32_t last, int32_t, int32_t) {
    return streamOp(false, [&](emu::Device& d, const emu::Emit& e) {
        return d.invoicesByNumber(first, last, e);
    });
}
NORFELL_API int32_t GetInvoiceByDate(int32_t from, int32_t to, int32_t, int32_t) {
    return streamOp(false, [&](emu::Device& d, const emu::Emit& e) { return d.invoicesByDate(from, to, e); });
}
NORFELL_API int32_t GetInvoiceData(int32_t date, int32_t, int32_t) {
    return streamOp(false, [&](emu::Device& d, const emu::Emit& e) { return d.invoicesByDate(date, date, e); });
}
NORFELL_API int32_t GetDayTradeData(int32_t from, int32_t to, int32_t, int32_t) {
    return streamOp(false, [&](emu::Device& d, const emu::Emit& e) { return d.dayTrade(from, to, e); });
}
NORFELL_API int32_t GetInvoiceGatherData(uint32_t selector, unsigned char* summary, int32_t, int32_t) {
    if (!summary) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.rollSummary(selector, summary); });
}
NORFELL_API int32_t GetDispensedInvoice(int32_t, int32_t) {
    return streamOp(false, [&](emu::Device& d, const emu::Emit& e) { return d.dispensedRolls(e); });
}
NORFELL_API int32_t InvoiceDetailIntimeUp(uint32_t first, uint32_t last, int32_t, int32_t) {
    return streamOp(true, [&](emu::Device& d, const emu::Emit& e) { return d.detailsByNumber(first, last, e); });
}
NORFELL_API int32_t InvoiceUseInfoToUSB(int32_t from, int32_t to, int32_t, int32_t) {
    return streamOp(true, [&](emu::Device& d, const emu::Emit& e) { return d.netInvoiceUse(from, to, e); });
}
NORFELL_API int32_t DecDayTradeDataToUSB(int32_t date, int32_t, int32_t) {
    return streamOp(true, [&](emu::Device& d, const emu::Emit& e) { return d.netDayTrade(date, e); });
}
NORFELL_API int32_t DecInvoiceDetailToUSB(int32_t date, uint32_t* count, int32_t, int32_t) {
    if (!count) return fail(kBadArgs);
    return streamOp(true, [&](emu::Device& d, const emu::Emit& e) { return d.netDetails(date, count, e); });
}
NORFELL_API int32_t WriteDeclareDataToUSB(int32_t date, unsigned char* result, int32_t, int32_t) {
    if (!result) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.netSummary(date, result); });
}

// ---- declaration

NORFELL_API int32_t GetDeclareData(int32_t date, unsigned char* record, int32_t, int32_t) {
    if (!record) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.declareData(date, record); });
}
NORFELL_API int32_t WriteDeclareData(int32_t date, int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.writeDeclare(date); });
}
NORFELL_API int32_t ResumeWriteCard(int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.resumeWrite(); });
}
NORFELL_API int32_t CancelWriteCard(int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.cancelWrite(); });
}
NORFELL_API int32_t GetSuperviseData(int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.superviseFromCard(); });
}
NORFELL_API int32_t GetSuperviseDataFromUSB(const unsigned char* buffer, int32_t, int32_t) {
    if (!buffer) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.superviseFromServer(buffer); });
}
NORFELL_API int32_t WriteCheckData(int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.writeCheck(); });
}
NORFELL_API int32_t WriteCheckDataByDate(int32_t from, int32_t to, int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.writeCheckByDate(from, to); });
}
NORFELL_API int32_t GenerateEsign(const unsigned char* challenge, int32_t length,
                                  unsigned char* signature, int32_t, int32_t) {
    if (!challenge || !signature) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.esign(challenge, length, signature); });
}

// ---- settings

NORFELL_API int32_t SetTaxEquipmentDateTime(const unsigned char* time3, int32_t, int32_t) {
    if (!time3) return fail(kBadArgs);
    return op([&](emu::Device& d) { return d.setTime(time3); });
}
NORFELL_API int32_t SetDecType(unsigned char cycle, int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.setCycle(cycle); });
}
NORFELL_API int32_t SetDecMXMedia(unsigned char medium, int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.setMedium(medium); });
}
NORFELL_API int32_t SetTimeout(unsigned char limitBcd, int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.setTimeoutDays(limitBcd); });
}
NORFELL_API int32_t SetSaler(unsigned char operatorNo, int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.setSaler(operatorNo); });
}
NORFELL_API int32_t UpdateBillID(int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.updateBillIds(); });
}
NORFELL_API int32_t UpdateUserInfo(int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.updateUserInfo(); });
}
NORFELL_API int32_t InitTaxEquipment(int32_t, int32_t) {
    return op([&](emu::Device& d) { return d.initialise(); });
}

// ---- helpers

NORFELL_API int32_t CRC16(unsigned char* buffer, int32_t n) {
    if (!buffer || n < 0) return -1;
    uint16_t crc = 0xFFFF;
    for (int32_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(buffer[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    buffer[n] = static_cast<unsigned char>(crc >> 8);
    buffer[n + 1] = static_cast<unsigned char>(crc & 0xFF);
    return 0;
}

static int32_t aes(bool encrypt, const unsigned char* in, int32_t len, unsigned char* out,
                   int32_t* outLen, const unsigned char* key) {
    if (!in || !out || !outLen || !key || len < 0) return -1;
    if (!encrypt && len % 16 != 0) return -1;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return -1;
    int n1 = 0, n2 = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, out, &n1, in, len) == 1 &&
              EVP_CipherFinal_ex(ctx, out + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return -1;
    *outLen = n1 + n2;
    return 0;
}

NORFELL_API int32_t AESECBEncrypt(const unsigned char* input, int32_t length, unsigned char* output,
                                  int32_t* outLength, const unsigned char* key16) {
    return aes(true, input, length, output, outLength, key16);
}
NORFELL_API int32_t AESECBDecrypt(const unsigned char* input, int32_t length, unsigned char* output,
                                  int32_t* outLength, const unsigned char* key16) {
    return aes(false, input, length, output, outLength, key16);
}

NORFELL_API int32_t AsciiToHex(const char* text, unsigned char* output, int32_t n) {
    if (!text || !output || n < 0) return -1;
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 0;
    };
    for (int32_t i = 0; i + 1 < n; i += 2)
        output[i / 2] = static_cast<unsigned char>(nib(text[i]) << 4 | nib(text[i + 1]));
    return 0;
}

}  // extern "C"
