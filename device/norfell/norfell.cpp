// The device library over its endpoints. One connection at a time; every call is serialised
// by one mutex. Stream records are collected under the lock and handed to the notifier after
// it is released, so a notifier that waits for the UI thread cannot dead-lock the library.
// Each operation names its in-process call and its request/reply on the serial link.
#include "device/norfell/norfell.h"

#include <openssl/evp.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "device/emulator/emulator.h"
#include "device/norfell/serialtransport.h"
#include "device/emulator/wire.h"

namespace {

// Guards every endpoint pointer, the port table, the data root and g_last. Each exported function
// that touches any of them locks it, so device calls from several threads run one at a time.
std::mutex g_mu;  // device link and last error
// Last error byte reported by GetLastErrorNum; each device call, including argument failures
// recorded through fail, overwrites it.
unsigned char g_last = 0;
// Port number to endpoint string, filled by NorfellSetPort; each stored string either starts with
// "emulator:" or begins with '/' and passed parseSerialEndpoint.
std::map<int32_t, std::string> g_ports;
// Data root without trailing slashes; when non-empty it gives an emulator endpoint to any port
// missing from g_ports.
std::string g_root;
// At most one of g_dev and g_link is set: ConnectTaxEquipment and DisconnectTaxEquipment reset
// both, and op tries g_dev first.
std::unique_ptr<emu::Device> g_dev;                  // in-process endpoint
std::unique_ptr<norfell::SerialTransport> g_link;    // serial endpoint

// Kept apart from g_mu so the notifier and receiver can be changed, and read by deliver, while a
// device call holds g_mu.
std::mutex g_notifyMu;  // notifier and registered receiver
NorfellNotifyFn g_fn = nullptr;
void* g_ctx = nullptr;
void* g_handle = nullptr;
unsigned int g_msg = 0;

constexpr int kBadArgs = 32;

using Records = std::vector<std::pair<uintptr_t, std::string>>;

// Hands collected stream records to the notifier one by one, passing each record's sequence value
// and a pointer to its bytes; streamOp calls it only after g_mu is released.
void deliver(const Records& recs, bool lengthPrefixed) {
    NorfellNotifyFn fn;
    void* ctx;
    void* handle;
    unsigned int msg;
    {
        // The four notifier fields are copied under their own lock and the callback runs
        // afterwards, so it runs with neither g_mu nor g_notifyMu held and may call back into the
        // library.
        std::lock_guard<std::mutex> lk(g_notifyMu);
        fn = g_fn;
        ctx = g_ctx;
        handle = g_handle;
        msg = g_msg;
    }
    // Without both a notifier from NorfellSetNotifier and a handle from
    // RegisterMessageNotifyHandle the records are dropped, and the operation still returns its own
    // code.
    if (!fn || !handle) return;
    for (const auto& r : recs) {
        if (lengthPrefixed) {
            // Length-prefixed form: a 4-byte little-endian length, then the record; a 10-byte
            // record becomes 14 bytes starting 0A 00 00 00. The buffer lives only for this
            // iteration, so the pointer handed to fn is valid only during the call.
            std::string buf(4 + r.second.size(), '\0');
            emu::putLE32(reinterpret_cast<uint8_t*>(&buf[0]), static_cast<uint32_t>(r.second.size()));
            std::memcpy(&buf[4], r.second.data(), r.second.size());
            fn(ctx, handle, msg, r.first, buf.data());
        } else {
            // The plain form passes the record's own bytes with no length, so the receiver must
            // know the record size.
            fn(ctx, handle, msg, r.first, r.second.data());
        }
    }
}

// Where one output of a serial reply goes (in reply order).
struct Out {
    // Kind picks how reply bytes are decoded into p: Raw copies n bytes, and the others read a
    // little-endian integer of their width.
    enum Kind { Raw, U16, U32, I32 } kind;
    void* p;
    size_t n;
    // Wire size of this output; remoteCall sums these to check the reply length, so SelfCheck's
    // eight I32 outputs expect exactly 32 bytes.
    size_t size() const { return kind == Raw ? n : kind == U16 ? 2 : 4; }
};
// Each helper ties an output pointer to its decoded width; the pointer must stay valid until op
// returns.
Out raw(void* p, size_t n) { return {Out::Raw, p, n}; }
Out u16(uint16_t* p) { return {Out::U16, p, 2}; }
Out u32(uint32_t* p) { return {Out::U32, p, 4}; }
Out i32(int32_t* p) { return {Out::I32, p, 4}; }

// An operation on the serial link: command, request payload, outputs of the reply.
struct Remote {
    // Command from wire::Cmd, request payload already encoded little-endian, and outs in the order
    // the reply carries them.
    uint8_t cmd;
    std::string request;
    std::vector<Out> outs;
};

// A fresh Writer for one chained request; its bytes are copied into Remote::request while the
// temporary still exists.
wire::Writer req() { return wire::Writer(); }

// One exchange on the serial link; *last receives the last error to keep.
int remoteCall(const Remote& r, int timeout, Records* recs, unsigned char* last) {
    norfell::Reply rep;
    // A non-zero result from exchange is a link-level failure and becomes both the return value
    // and the last error; rep is not read in that case.
    int link = g_link->exchange(r.cmd, r.request, timeout, &rep);
    if (link) {
        *last = static_cast<unsigned char>(link);
        return link;
    }
    // Caller memory is written only on success, and only when the reply holds exactly the bytes
    // the outs describe; a short or long reply gives kReadFail and leaves every output untouched.
    if (rep.rc == 0) {
        size_t want = 0;
        for (const Out& o : r.outs) want += o.size();
        if (rep.outputs.size() != want) {
            *last = norfell::kReadFail;
            return norfell::kReadFail;
        }
        // The length was checked above, so the Reader cannot run past the end; outputs are filled
        // in list order, which decides which write wins when two outputs overlap.
        wire::Reader rd(rep.outputs);
        for (const Out& o : r.outs) {
            switch (o.kind) {
            case Out::Raw: rd.raw(o.p, o.n); break;
            case Out::U16: *static_cast<uint16_t*>(o.p) = rd.u16(); break;
            case Out::U32: *static_cast<uint32_t*>(o.p) = rd.u32(); break;
            case Out::I32: *static_cast<int32_t*>(o.p) = rd.i32(); break;
            }
        }
        // Records are kept only on success, so streamOp never sees the records of a failed call.
        if (recs) *recs = std::move(rep.records);
    }
    *last = rep.last;
    return rep.rc;
}

// Runs one device operation under the lock on the connected endpoint and records its
// outcome. `f` is the in-process call, `remote` the same operation on the serial link.
template <typename F>
int32_t op(int timeout, const Remote& remote, F&& f, Records* recs = nullptr) {
    // Held for the whole operation, including a serial round trip of up to timeout, so other
    // device calls wait behind it.
    std::lock_guard<std::mutex> lk(g_mu);
    int rc;
    unsigned char last;
    // The in-process endpoint ignores timeout, and its return code doubles as the last error; the
    // serial endpoint supplies its own last error byte through remoteCall.
    if (g_dev) {
        rc = f(*g_dev);
        last = static_cast<unsigned char>(rc);
    } else if (g_link) {
        rc = remoteCall(remote, timeout, recs, &last);
    } else {
        // With no connection every operation returns kNotConnected without touching its outputs.
        rc = emu::kNotConnected;
        last = static_cast<unsigned char>(rc);
    }
    g_last = last;
    return rc;
}

// A stream operation: records are delivered after the lock is released.
template <typename F>
int32_t streamOp(bool lengthPrefixed, int timeout, const Remote& remote, F&& f) {
    // Filled either by the emulator's emit callback or by remoteCall from the reply's records, in
    // both cases while g_mu is held.
    Records recs;
    int32_t rc = op(
        timeout, remote,
        [&](emu::Device& d) {
            return f(d, [&recs](uintptr_t seq, const std::string& rec) { recs.emplace_back(seq, rec); });
        },
        &recs);
    // op has released g_mu by now; delivery happens only for a successful call, and records of a
    // failed one are discarded.
    if (rc == 0) deliver(recs, lengthPrefixed);
    return rc;
}

// Records an argument error as the last error under g_mu and returns it, so GetLastErrorNum
// reports it like a device failure.
int32_t fail(int code) {
    std::lock_guard<std::mutex> lk(g_mu);
    g_last = static_cast<unsigned char>(code);
    return code;
}

// Called with g_mu held. An explicit port mapping wins; otherwise a configured root yields the
// emulator database under it, e.g. root "/srv/tax" gives "emulator:/srv/tax/Data/taxbox.db". With
// neither, connecting fails with kPortError.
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

// Opens the serial endpoint and greets the emulator process behind it.
int connectSerial(const std::string& endpoint, int timeout) {
    // Called with g_mu held. g_link is set only after the greeting succeeds, so any failure
    // destroys the new link on return and leaves the library disconnected.
    std::string err;
    auto link = norfell::SerialTransport::open(endpoint, &err);
    if (!link) return norfell::kPortError;
    norfell::Reply rep;
    // Hello carries the protocol version byte; a link-level failure or a non-zero device code is
    // returned unchanged.
    int rc = link->exchange(wire::kHello, req().u8(wire::kVersion).bytes(), timeout, &rep);
    if (rc) return rc;
    if (rep.rc != 0) return rep.rc;
    // The reply must hold exactly one byte equal to kVersion; any other content counts as an
    // unreadable reply.
    if (rep.outputs.size() != 1 || static_cast<uint8_t>(rep.outputs[0]) != wire::kVersion)
        return norfell::kReadFail;
    g_link = std::move(link);
    return 0;
}

}  // namespace

extern "C" {

// A null fn turns delivery off; ctx is passed back unchanged as the first argument of every
// callback.
NORFELL_API int32_t NorfellSetNotifier(NorfellNotifyFn fn, void* ctx) {
    std::lock_guard<std::mutex> lk(g_notifyMu);
    g_fn = fn;
    g_ctx = ctx;
    return 0;
}

NORFELL_API int32_t NorfellConfigure(const char* dataRoot) {
    std::lock_guard<std::mutex> lk(g_mu);
    // A null root clears it. Trailing slashes are trimmed but a lone "/" is kept, so "/data//"
    // becomes "/data" and "/" stays "/".
    g_root = dataRoot ? dataRoot : "";
    while (g_root.size() > 1 && g_root.back() == '/') g_root.pop_back();
    return 0;
}

NORFELL_API int32_t NorfellSetPort(int32_t portNo, const char* endpoint) {
    std::lock_guard<std::mutex> lk(g_mu);
    // A null or empty endpoint removes the port's mapping, after which resolve falls back to the
    // data root.
    if (!endpoint || !*endpoint) {
        g_ports.erase(portNo);
        return 0;
    }
    std::string e = endpoint;
    // "emulator:" counts only with at least one character after its 9-character prefix.
    bool emulator = e.rfind("emulator:", 0) == 0 && e.size() > 9;
    std::string path;
    int baud = 0;
    // e is non-empty here, so e[0] exists; the parsed path and rate serve only as a check and are
    // discarded.
    bool serial = e[0] == '/' && wire::parseSerialEndpoint(e, &path, &baud);
    // An endpoint of neither form returns -1 and leaves any earlier mapping for the port in place.
    if (!emulator && !serial) return -1;
    g_ports[portNo] = e;
    return 0;
}

NORFELL_API int32_t ConnectTaxEquipment(int32_t portNo, int32_t, int32_t timeout) {
    std::lock_guard<std::mutex> lk(g_mu);
    // Any existing connection is dropped first, so a failed attempt leaves nothing connected
    // rather than the old endpoint.
    g_dev.reset();
    g_link.reset();
    std::string endpoint;
    // Stays kPortError when the port cannot be resolved or the emulator database cannot be opened;
    // err goes no further.
    int rc = emu::kPortError;
    if (resolve(portNo, &endpoint)) {
        if (endpoint.rfind("emulator:", 0) == 0) {
            std::string err;
            // substr(9) strips the "emulator:" prefix, leaving the database path.
            g_dev = emu::Device::open(endpoint.substr(9), &err);
            if (g_dev) rc = 0;
        } else {
            // Any other resolved endpoint is serial; within this function only this path uses
            // timeout, for the greeting.
            rc = connectSerial(endpoint, timeout);
        }
    }
    g_last = static_cast<unsigned char>(rc);
    return rc;
}

NORFELL_API int32_t DisconnectTaxEquipment(void) {
    std::lock_guard<std::mutex> lk(g_mu);
    // Disconnecting with nothing connected reports kNotConnected, yet both endpoints are reset
    // either way.
    int rc = g_dev || g_link ? 0 : emu::kNotConnected;
    g_dev.reset();
    g_link.reset();
    g_last = static_cast<unsigned char>(rc);
    return rc;
}

NORFELL_API int32_t GetLastErrorNum(unsigned char* code) {
    // A null pointer returns -1 without locking and without changing the last error.
    if (!code) return -1;
    std::lock_guard<std::mutex> lk(g_mu);
    *code = g_last;
    return 0;
}

NORFELL_API int32_t RegisterMessageNotifyHandle(void* handle, unsigned int msg) {
    std::lock_guard<std::mutex> lk(g_notifyMu);
    // Together with a notifier from NorfellSetNotifier this is required before deliver passes any
    // record; msg is forwarded as the callback's third argument.
    g_handle = handle;
    g_msg = msg;
    return 0;
}

// ---- reading

NORFELL_API int32_t GetTaxEquipmentInfo(unsigned char* out, int32_t, int32_t timeout) {
    // Most getters share this shape: a null output records kBadArgs through fail, then op either
    // calls the emulator directly or sends the command with an empty request and decodes the reply
    // into the given buffers.
    if (!out) return fail(kBadArgs);
    return op(timeout, {wire::kGetTaxEquipmentInfo, {}, {raw(out, emu::kFactorySize)}},
              [&](emu::Device& d) { return d.factoryInfo(out); });
}
NORFELL_API int32_t GetUserInfo(unsigned char* out, int32_t, int32_t timeout) {
    if (!out) return fail(kBadArgs);
    return op(timeout, {wire::kGetUserInfo, {}, {raw(out, emu::kUserSize)}},
              [&](emu::Device& d) { return d.userInfo(out); });
}
NORFELL_API int32_t GetTaxInfo(unsigned char* count, unsigned char* area, int32_t, int32_t timeout) {
    if (!count || !area) return fail(kBadArgs);
    // The area first, then the count: the count may point into the area.
    return op(timeout, {wire::kGetTaxInfo, {}, {raw(area, emu::kTaxInfoSize), raw(count, 1)}},
              [&](emu::Device& d) {
                  // The emulator writes into locals, and the caller's buffers are filled only on
                  // success, area before count, matching the serial output order.
                  uint8_t n = 0, buf[emu::kTaxInfoSize];
                  int rc = d.taxInfo(&n, buf);
                  if (rc == 0) {
                      std::memcpy(area, buf, sizeof buf);
                      *count = n;
                  }
                  return rc;
              });
}
NORFELL_API int32_t GetTaxEquipmentDate(unsigned char* out, int32_t, int32_t timeout) {
    if (!out) return fail(kBadArgs);
    return op(timeout, {wire::kGetTaxEquipmentDate, {}, {raw(out, NORFELL_DATETIME_SIZE)}},
              [&](emu::Device& d) { return d.dateTime(out); });
}
NORFELL_API int32_t GetTaxEquipmentStatus(unsigned char* status, int32_t, int32_t timeout) {
    if (!status) return fail(kBadArgs);
    return op(timeout, {wire::kGetTaxEquipmentStatus, {}, {raw(status, 1)}},
              [&](emu::Device& d) { return d.status(status); });
}
NORFELL_API int32_t GetCurrentInvoiceNum(uint32_t* number, int32_t, int32_t timeout) {
    if (!number) return fail(kBadArgs);
    return op(timeout, {wire::kGetCurrentInvoiceNum, {}, {u32(number)}},
              [&](emu::Device& d) { return d.currentNumber(number); });
}
NORFELL_API int32_t GetInvoiceCode(unsigned char* code, int32_t, int32_t timeout) {
    if (!code) return fail(kBadArgs);
    return op(timeout, {wire::kGetInvoiceCode, {}, {raw(code, NORFELL_INVOICE_CODE_SIZE)}},
              [&](emu::Device& d) { return d.invoiceCode(code); });
}
NORFELL_API int32_t GetBillID(uint16_t* count, unsigned char* entries, int32_t, int32_t timeout) {
    if (!count || !entries) return fail(kBadArgs);
    // On the serial link the reply holds the 16-bit count first, then the entry bytes.
    return op(timeout, {wire::kGetBillID, {}, {u16(count), raw(entries, emu::kBillIdSize)}},
              [&](emu::Device& d) { return d.billIds(count, entries); });
}
NORFELL_API int32_t GetDeclareCycMedia(unsigned char* cycle, unsigned char* medium, int32_t,
                                       int32_t timeout) {
    if (!cycle || !medium) return fail(kBadArgs);
    return op(timeout, {wire::kGetDeclareCycMedia, {}, {raw(cycle, 1), raw(medium, 1)}},
              [&](emu::Device& d) { return d.declareCycMedia(cycle, medium); });
}
NORFELL_API int32_t SelfCheck(int32_t* cpu, int32_t* ram, int32_t* rom, int32_t* flash,
                              int32_t* clock, int32_t* tid, int32_t* tsam, int32_t* reliable,
                              int32_t, int32_t timeout) {
    // All eight pointers must be non-null; a single null fails the whole call before anything is
    // sent.
    int32_t* outs[8] = {cpu, ram, rom, flash, clock, tid, tsam, reliable};
    for (int32_t* p : outs)
        if (!p) return fail(kBadArgs);
    Remote remote{wire::kSelfCheck, {}, {}};
    for (int32_t* p : outs) remote.outs.push_back(i32(p));
    return op(timeout, remote, [&](emu::Device& d) {
        // Results land in a local array and reach the caller only on success, as remoteCall does
        // on the serial path.
        int32_t r[8];
        int rc = d.selfCheck(r);
        if (rc == 0)
            for (int i = 0; i < 8; ++i) *outs[i] = r[i];
        return rc;
    });
}

// ---- invoices

NORFELL_API int32_t MakeoutInvoice(const unsigned char* invoice, unsigned char* result, int32_t,
                                   int32_t timeout) {
    if (!invoice || !result) return fail(kBadArgs);
    // The request carries exactly kInvoiceSize bytes of the invoice; the reply fills kResultSize
    // bytes of result.
    return op(timeout,
              {wire::kMakeoutInvoice, req().raw(invoice, emu::kInvoiceSize).bytes(),
               {raw(result, emu::kResultSize)}},
              [&](emu::Device& d) { return d.makeInvoice(invoice, result); });
}
NORFELL_API int32_t CancelInvoice(uint32_t refundedNo, const unsigned char* invoice,
                                  unsigned char* result, int32_t, int32_t timeout) {
    if (!invoice || !result) return fail(kBadArgs);
    // Request layout: refundedNo as a little-endian uint32, then the invoice bytes.
    return op(timeout,
              {wire::kCancelInvoice, req().u32(refundedNo).raw(invoice, emu::kInvoiceSize).bytes(),
               {raw(result, emu::kResultSize)}},
              [&](emu::Device& d) { return d.refundInvoice(refundedNo, invoice, result); });
}
NORFELL_API int32_t DisuseInvoice(uint32_t number, int32_t, int32_t timeout) {
    // An empty outs list means a successful reply must carry no output bytes.
    return op(timeout, {wire::kDisuseInvoice, req().u32(number).bytes(), {}},
              [&](emu::Device& d) { return d.voidInvoice(number); });
}
NORFELL_API int32_t DispenseInvoice(unsigned char* roll, int32_t, int32_t timeout) {
    if (!roll) return fail(kBadArgs);
    return op(timeout, {wire::kDispenseInvoice, {}, {raw(roll, emu::kRollSize)}},
              [&](emu::Device& d) { return d.dispense(roll); });
}
NORFELL_API int32_t DispenseInvoiceByid(unsigned char* roll, uint32_t first, uint32_t last, int32_t,
                                        int32_t timeout) {
    if (!roll) return fail(kBadArgs);
    // Request: first, then last, each a little-endian uint32.
    return op(timeout,
              {wire::kDispenseInvoiceByid, req().u32(first).u32(last).bytes(), {raw(roll, emu::kRollSize)}},
              [&](emu::Device& d) { return d.dispenseById(roll, first, last); });
}
NORFELL_API int32_t DispenseInvoiceToStorage(unsigned char* roll, int32_t, int32_t timeout) {
    if (!roll) return fail(kBadArgs);
    return op(timeout, {wire::kDispenseInvoiceToStorage, {}, {raw(roll, emu::kRollSize)}},
              [&](emu::Device& d) { return d.dispenseToStorage(roll); });
}
NORFELL_API int32_t BuyInvoice(const unsigned char* purchase, int32_t length, int32_t, int32_t timeout) {
    if (!purchase) return fail(kBadArgs);
    // The device reads the data only at its own length.
    wire::Writer w;
    // The length always goes out as an int32, and the data is appended only when it equals
    // kPurchaseLength; with length 20 the payload is just those 4 bytes. The in-process call gets
    // pointer and length as given.
    w.i32(length);
    if (length == wire::kPurchaseLength) w.raw(purchase, wire::kPurchaseLength);
    return op(timeout, {wire::kBuyInvoice, w.bytes(), {}},
              [&](emu::Device& d) { return d.buyInvoice(purchase, length); });
}

// ---- streams

NORFELL_API int32_t GetInvoiceByNum(uint32_t first, uint32_t last, int32_t, int32_t timeout) {
    // false selects plain records; first and last go out as two little-endian uint32 values.
    return streamOp(false, timeout, {wire::kGetInvoiceByNum, req().u32(first).u32(last).bytes(), {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.invoicesByNumber(first, last, e); });
}
NORFELL_API int32_t GetInvoiceByDate(int32_t from, int32_t to, int32_t, int32_t timeout) {
    return streamOp(false, timeout, {wire::kGetInvoiceByDate, req().i32(from).i32(to).bytes(), {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.invoicesByDate(from, to, e); });
}
NORFELL_API int32_t GetInvoiceData(int32_t date, int32_t, int32_t timeout) {
    // One date travels on the link, while in-process the same date serves as both ends of the
    // range.
    return streamOp(false, timeout, {wire::kGetInvoiceData, req().i32(date).bytes(), {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.invoicesByDate(date, date, e); });
}
NORFELL_API int32_t GetDayTradeData(int32_t from, int32_t to, int32_t, int32_t timeout) {
    return streamOp(false, timeout, {wire::kGetDayTradeData, req().i32(from).i32(to).bytes(), {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.dayTrade(from, to, e); });
}
NORFELL_API int32_t GetInvoiceGatherData(uint32_t selector, unsigned char* summary, int32_t,
                                         int32_t timeout) {
    if (!summary) return fail(kBadArgs);
    return op(timeout,
              {wire::kGetInvoiceGatherData, req().u32(selector).bytes(), {raw(summary, emu::kGatherSize)}},
              [&](emu::Device& d) { return d.rollSummary(selector, summary); });
}
NORFELL_API int32_t GetDispensedInvoice(int32_t, int32_t timeout) {
    return streamOp(false, timeout, {wire::kGetDispensedInvoice, {}, {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.dispensedRolls(e); });
}
NORFELL_API int32_t InvoiceDetailIntimeUp(uint32_t first, uint32_t last, int32_t, int32_t timeout) {
    // true selects length-prefixed delivery for this transfer.
    return streamOp(true, timeout, {wire::kInvoiceDetailIntimeUp, req().u32(first).u32(last).bytes(), {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.detailsByNumber(first, last, e); });
}
NORFELL_API int32_t InvoiceUseInfoToUSB(int32_t from, int32_t to, int32_t, int32_t timeout) {
    return streamOp(true, timeout, {wire::kInvoiceUseInfoToUSB, req().i32(from).i32(to).bytes(), {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.netInvoiceUse(from, to, e); });
}
NORFELL_API int32_t DecDayTradeDataToUSB(int32_t date, int32_t, int32_t timeout) {
    return streamOp(true, timeout, {wire::kDecDayTradeDataToUSB, req().i32(date).bytes(), {}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.netDayTrade(date, e); });
}
NORFELL_API int32_t DecInvoiceDetailToUSB(int32_t date, uint32_t* count, int32_t, int32_t timeout) {
    if (!count) return fail(kBadArgs);
    // Both a stream and an output: count comes from the reply or the emulator, and records are
    // delivered only if the call succeeded.
    return streamOp(true, timeout, {wire::kDecInvoiceDetailToUSB, req().i32(date).bytes(), {u32(count)}},
                    [&](emu::Device& d, const emu::Emit& e) { return d.netDetails(date, count, e); });
}
NORFELL_API int32_t WriteDeclareDataToUSB(int32_t date, unsigned char* result, int32_t, int32_t timeout) {
    if (!result) return fail(kBadArgs);
    // Not a stream: the summary fills NORFELL_NETBUF_SIZE bytes of result in one reply.
    return op(timeout,
              {wire::kWriteDeclareDataToUSB, req().i32(date).bytes(), {raw(result, NORFELL_NETBUF_SIZE)}},
              [&](emu::Device& d) { return d.netSummary(date, result); });
}

// ---- declaration

NORFELL_API int32_t GetDeclareData(int32_t date, unsigned char* record, int32_t, int32_t timeout) {
    if (!record) return fail(kBadArgs);
    return op(timeout, {wire::kGetDeclareData, req().i32(date).bytes(), {raw(record, emu::kDeclareSize)}},
              [&](emu::Device& d) { return d.declareData(date, record); });
}
NORFELL_API int32_t WriteDeclareData(int32_t date, int32_t, int32_t timeout) {
    return op(timeout, {wire::kWriteDeclareData, req().i32(date).bytes(), {}},
              [&](emu::Device& d) { return d.writeDeclare(date); });
}
NORFELL_API int32_t ResumeWriteCard(int32_t, int32_t timeout) {
    // Operations without arguments send an empty request and expect no outputs.
    return op(timeout, {wire::kResumeWriteCard, {}, {}}, [&](emu::Device& d) { return d.resumeWrite(); });
}
NORFELL_API int32_t CancelWriteCard(int32_t, int32_t timeout) {
    return op(timeout, {wire::kCancelWriteCard, {}, {}}, [&](emu::Device& d) { return d.cancelWrite(); });
}
NORFELL_API int32_t GetSuperviseData(int32_t, int32_t timeout) {
    return op(timeout, {wire::kGetSuperviseData, {}, {}},
              [&](emu::Device& d) { return d.superviseFromCard(); });
}
NORFELL_API int32_t GetSuperviseDataFromUSB(const unsigned char* buffer, int32_t, int32_t timeout) {
    if (!buffer) return fail(kBadArgs);
    // uint32 length, then the data only at the length the device accepts.
    wire::Writer w;
    // The first four bytes of buffer are its little-endian length and are forwarded as they stand;
    // the data follows only when that length is kMonitorLength, so buffer must hold at least four
    // bytes whatever the length says.
    w.raw(buffer, 4);
    if (emu::getLE32(buffer) == static_cast<uint32_t>(wire::kMonitorLength))
        w.raw(buffer + 4, wire::kMonitorLength);
    return op(timeout, {wire::kGetSuperviseDataFromUSB, w.bytes(), {}},
              [&](emu::Device& d) { return d.superviseFromServer(buffer); });
}
NORFELL_API int32_t WriteCheckData(int32_t, int32_t timeout) {
    return op(timeout, {wire::kWriteCheckData, {}, {}}, [&](emu::Device& d) { return d.writeCheck(); });
}
NORFELL_API int32_t WriteCheckDataByDate(int32_t from, int32_t to, int32_t, int32_t timeout) {
    return op(timeout, {wire::kWriteCheckDataByDate, req().i32(from).i32(to).bytes(), {}},
              [&](emu::Device& d) { return d.writeCheckByDate(from, to); });
}
NORFELL_API int32_t GenerateEsign(const unsigned char* challenge, int32_t length,
                                  unsigned char* signature, int32_t, int32_t timeout) {
    if (!challenge || !signature) return fail(kBadArgs);
    wire::Writer w;
    w.i32(length);
    // Same rule as BuyInvoice: the int32 length always, the challenge only at kChallengeLength
    // bytes; signature receives NORFELL_ESIGN_SIZE bytes on success.
    if (length == wire::kChallengeLength) w.raw(challenge, wire::kChallengeLength);
    return op(timeout, {wire::kGenerateEsign, w.bytes(), {raw(signature, NORFELL_ESIGN_SIZE)}},
              [&](emu::Device& d) { return d.esign(challenge, length, signature); });
}

// ---- settings

NORFELL_API int32_t SetTaxEquipmentDateTime(const unsigned char* time3, int32_t, int32_t timeout) {
    if (!time3) return fail(kBadArgs);
    // Exactly three bytes of time3 make up the request.
    return op(timeout, {wire::kSetTaxEquipmentDateTime, req().raw(time3, 3).bytes(), {}},
              [&](emu::Device& d) { return d.setTime(time3); });
}
NORFELL_API int32_t SetDecType(unsigned char cycle, int32_t, int32_t timeout) {
    return op(timeout, {wire::kSetDecType, req().u8(cycle).bytes(), {}},
              [&](emu::Device& d) { return d.setCycle(cycle); });
}
NORFELL_API int32_t SetDecMXMedia(unsigned char medium, int32_t, int32_t timeout) {
    return op(timeout, {wire::kSetDecMXMedia, req().u8(medium).bytes(), {}},
              [&](emu::Device& d) { return d.setMedium(medium); });
}
NORFELL_API int32_t SetTimeout(unsigned char limitBcd, int32_t, int32_t timeout) {
    // limitBcd is sent as one unchanged byte.
    return op(timeout, {wire::kSetTimeout, req().u8(limitBcd).bytes(), {}},
              [&](emu::Device& d) { return d.setTimeoutDays(limitBcd); });
}
NORFELL_API int32_t SetSaler(unsigned char operatorNo, int32_t, int32_t timeout) {
    return op(timeout, {wire::kSetSaler, req().u8(operatorNo).bytes(), {}},
              [&](emu::Device& d) { return d.setSaler(operatorNo); });
}
NORFELL_API int32_t UpdateBillID(int32_t, int32_t timeout) {
    return op(timeout, {wire::kUpdateBillID, {}, {}}, [&](emu::Device& d) { return d.updateBillIds(); });
}
NORFELL_API int32_t UpdateUserInfo(int32_t, int32_t timeout) {
    return op(timeout, {wire::kUpdateUserInfo, {}, {}}, [&](emu::Device& d) { return d.updateUserInfo(); });
}
NORFELL_API int32_t InitTaxEquipment(int32_t, int32_t timeout) {
    return op(timeout, {wire::kInitTaxEquipment, {}, {}}, [&](emu::Device& d) { return d.initialise(); });
}

// ---- helpers

NORFELL_API int32_t CRC16(unsigned char* buffer, int32_t n) {
    // Appends the CRC-16 of the first n bytes right after them, high byte first, so buffer must
    // have room for n + 2 bytes; with n = 0 the CRC of no data, 0xFFFF, lands as FF FF in
    // buffer[0] and buffer[1].
    if (!buffer || n < 0) return -1;
    uint16_t crc = wire::crc16(buffer, static_cast<size_t>(n));
    buffer[n] = static_cast<unsigned char>(crc >> 8);
    buffer[n + 1] = static_cast<unsigned char>(crc & 0xFF);
    return 0;
}

// AES-128 in ECB mode through OpenSSL's EVP API with its default PKCS#7 padding, so key must point
// to 16 bytes. Encryption always adds padding: 20 bytes give 32 and 16 bytes also give 32, so out
// needs len + 16 bytes.
static int32_t aes(bool encrypt, const unsigned char* in, int32_t len, unsigned char* out,
                   int32_t* outLen, const unsigned char* key) {
    if (!in || !out || !outLen || !key || len < 0) return -1;
    // Decryption input must be whole 16-byte blocks; padding that does not check out makes the
    // final step fail and the call return -1.
    if (!encrypt && len % 16 != 0) return -1;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return -1;
    int n1 = 0, n2 = 0;
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(ctx, out, &n1, in, len) == 1 &&
              EVP_CipherFinal_ex(ctx, out + n1, &n2) == 1;
    // The context is freed before the result is checked, so every path past allocation releases
    // it.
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
    // Maps one hex digit, either case, to its value; any other character counts as 0.
    auto nib = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 0;
    };
    // n counts input characters and n / 2 bytes are written: "1aF0" with n = 4 gives 0x1A 0xF0,
    // while with n = 3 only 0x1A is written and the third character is ignored.
    for (int32_t i = 0; i + 1 < n; i += 2)
        output[i / 2] = static_cast<unsigned char>(nib(text[i]) << 4 | nib(text[i + 1]));
    return 0;
}

}  // extern "C"
