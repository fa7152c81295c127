/*
 * Implements the packet protocol behind an HTTP front end. Each POST body is the hex text of an
 * outer packet: a big-endian length, two zero bytes, a type byte, the data and a two-byte check
 * value. handle verifies this frame, then routes type 1 (card number: an RSA-encrypted random
 * challenge opens a session), type 3 (key proof: the AES key is taken from that challenge) and
 * type 6 (AES-encrypted inner requests tied to the session cookie). Inner requests are decrypted,
 * optionally zlib-unwrapped, and dispatched by code to declarations, invoice details, monitoring
 * data, roll purchases and authenticity checks, which are persisted through Store. After the frame
 * check, a single mutex serialises handling, guarding the session map and the pending fault each
 * step consults to alter its answer.
 */
#include "tools/taxserver/server.h"

#include "core/helpers/gbk.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace taxserver {

namespace {

// Every inner request must start with these eight bytes. encrypted also uses them to tell a plain
// request from a zlib-compressed hex one.
const Bytes kPacketHeader("\x00\x28\x01\x02\x02\x00\x00\x00", 8);
// kDetailFixed is the fixed part of each detail record and kLineSize the size of each line it
// carries. kUseSize and kDayTradeSize are the per-entry sizes of a declaration's invoice-use and
// day-trade sections.
constexpr size_t kDetailFixed = 242, kLineSize = 32, kUseSize = 40, kDayTradeSize = 64;

const unsigned char* u8(const Bytes& b) { return reinterpret_cast<const unsigned char*>(b.data()); }

// Message texts; the server sends them as GBK.
using Text = const char*;
const Text kUnknownCard = "税控卡未登记!";
const Text kKeyAccepted = "密钥验证成功!";
const Text kKeyRefused = "密钥验证失败!";
const Text kNoSession = "会话无效!";
const Text kBadRequest = "请求数据格式错误!";
const Text kWrongCard = "税控卡号不符!";
const Text kNoRoll = "无可供购买的发票!";
const Text kNoPurchase = "无此购票记录!";
const Text kGenuine = "该发票为真票,与税务机关登记的开票信息一致。";
const Text kNotGenuine = "该发票不是真票,税务机关无与之相符的开票信息!";
const Text kVoided = "该发票已作废或已开具红字发票!";

Bytes bytesOf(Text t) { return utf8ToGbk(t); }

// Builds an answer packet: a big-endian length covering the two zero bytes, the code and the data
// (data size + 3), then the check value over all of it, hex-encoded. For example, 5 data bytes
// give length 8 and a 14-byte packet, which is 28 hex characters. The crc fault XORs the check
// value's first byte so the client sees a mismatch.
Bytes outer(uint8_t code, const Bytes& data, bool wrongCheck) {
    Bytes p = putBE32(static_cast<uint32_t>(data.size() + 3));
    p += std::string(2, '\0');
    p += static_cast<char>(code);
    p += data;
    Bytes check = checkValue(p);
    if (wrongCheck) check[0] = static_cast<char>(check[0] ^ 0x5A);
    return toHex(p + check);
}

// Builds inner answer text: the two-character status, "00", the data length as eight upper-case
// hex digits, then the data. For example, "65" with 3 data bytes starts "650000000003". The
// 16-byte head holds these 12 characters and the terminator.
std::string innerText(const char* code, const Bytes& data) {
    char head[16];
    std::snprintf(head, sizeof head, "%s00%08X", code, static_cast<unsigned>(data.size()));
    return head + data;
}

// Today's local date as the integer yyyymmdd.
int today() {
    std::time_t t = std::time(nullptr);
    std::tm tm = *std::localtime(&t);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// Adds the days to tm_mday and lets mktime normalise the overflow; for example, day 30 plus 5 in a
// 31-day month becomes day 4 of the next month. Setting the hour to noon keeps a daylight-saving
// shift from moving the date.
int addDays(int yyyymmdd, int days) {
    std::tm tm{};
    tm.tm_year = yyyymmdd / 10000 - 1900;
    tm.tm_mon = yyyymmdd / 100 % 100 - 1;
    tm.tm_mday = yyyymmdd % 100 + days;
    tm.tm_hour = 12;
    std::mktime(&tm);
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

// Turns the eight digits of yyyymmdd into four BCD bytes.
Bytes bcdDate(int yyyymmdd) { return bcd(std::to_string(yyyymmdd), 4); }

// Produces lower-case hex to match fault scopes as written on the command line, for example 0x21
// gives "21" and 0xFF gives "ff".
std::string scopeOf(uint8_t code) {
    char s[3];
    std::snprintf(s, sizeof s, "%02x", code);
    return s;
}

}  // namespace

// Reads only the first eight bytes, giving 16 digits. Shorter input gives fewer digits.
std::string cardDigits(const Bytes& bcd8) { return bcdDigits(bcd8.substr(0, 8)); }

Service::Service(Store& store, int deadlineDays) : store_(store), deadlineDays_(deadlineDays) {}

int Service::newDeadline() const { return addDays(today(), deadlineDays_); }

// Builds the monitoring block: card number (8 BCD bytes), period end (4 BCD bytes, or zeros when
// none), the new deadline, 12 zero bytes, a flag of 1 when a period was given, and 4 zero bytes.
// That is 33 bytes, followed by a 4-byte MAC of those 33 bytes under the card's office key, 37
// bytes in all. The short fault then drops the final byte.
Bytes Service::monitorData(const std::string& cardNo, int periodEnd, bool shortOne) {
    std::string pem;
    Bytes officeKey;
    store_.cardKeys(cardNo, &pem, &officeKey);
    Bytes m = bcd(cardNo, 8);
    m += periodEnd ? bcdDate(periodEnd) : Bytes(4, '\0');
    m += bcdDate(newDeadline());
    m += Bytes(12, '\0');  // limits kept
    m += static_cast<char>(periodEnd ? 1 : 0);
    m += Bytes(4, '\0');
    m += mac4(officeKey, m);
    if (shortOne) m.pop_back();
    return m;
}

// Strips whitespace, hex-decodes the body and checks the frame before taking the lock. It requires
// at least 9 bytes (length, two zeros, type, check value), a matching check value, zero bytes 4
// and 5, and a length field equal to the size minus 6. For example, a 14-byte packet needs length
// 8 and carries 5 data bytes.
HttpAnswer Service::handle(const std::string& body, const std::string& sessionId) {
    std::string text;
    for (char c : body)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') text += c;
    Bytes packet;
    HttpAnswer bad;
    bad.status = 400;
    bad.body = "bad packet";
    if (!fromHex(text, &packet) || packet.size() < 9) return bad;
    const Bytes head = packet.substr(0, packet.size() - 2);
    if (checkValue(head) != packet.substr(packet.size() - 2)) {
        bad.body = "bad check value";
        return bad;
    }
    if (be32(u8(packet)) != packet.size() - 6 || packet[4] != 0 || packet[5] != 0) {
        bad.body = "bad length";
        return bad;
    }
    const uint8_t type = static_cast<uint8_t>(packet[6]);
    const Bytes data = packet.substr(7, packet.size() - 9);

    // Sessions and the pending_/hasFault_ pair are shared by all handlers, so requests are handled
    // one at a time from here on.
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared first so a fault taken by an earlier request cannot affect this one.
    hasFault_ = false;
    HttpAnswer a;
    if (type == 1) {
        // Steps 1 and 3 draw faults under fixed scopes. Type 6 draws its own in encrypted once the
        // inner code is known.
        hasFault_ = store_.takeFault("card", &pending_);
        a = cardNumber(data);
    } else if (type == 3) {
        hasFault_ = store_.takeFault("key", &pending_);
        a = keyTransfer(data, sessionId);
    } else if (type == 6) {
        a = encrypted(data, sessionId);
    } else {
        return bad;
    }
    // The slow delay is applied by HttpServer after this lock is released. The http fault replaces
    // the status and body of any answer.
    if (hasFault_ && pending_.kind == "slow") a.delayMs = std::atoi(pending_.arg.c_str());
    // Another cookie beside the session's, as a proxy in front of the server may add.
    if (hasFault_ && pending_.kind == "cookie") a.extraCookie = pending_.arg.empty() ? "route=1; Path=/" : pending_.arg;
    if (hasFault_ && pending_.kind == "http") {
        a.status = pending_.arg.empty() ? 500 : std::atoi(pending_.arg.c_str());
        a.body = "injected HTTP status";
    }
    return a;
}

// The 8 data bytes are the card number in BCD. For a registered card, 128 random bytes are
// RSA-encrypted with its public key and kept in a new session under a random 32-hex-digit id. The
// answer has code 0x01 with a zero byte before the 128-byte ciphertext, and the id is returned as
// the JSESSIONID cookie. Every refusal answers code 0x05 with a GBK message.
HttpAnswer Service::cardNumber(const Bytes& data) {
    HttpAnswer a;
    const bool crc = hasFault_ && pending_.kind == "crc";
    if (data.size() != 8) {
        a.body = outer(0x05, bytesOf(kBadRequest), crc);
        return a;
    }
    const std::string card = cardDigits(data);
    std::string pem;
    Bytes officeKey;
    if (!store_.cardKeys(card, &pem, &officeKey)) {
        a.body = outer(0x05, bytesOf(kUnknownCard), crc);
        return a;
    }
    Bytes m = randomBytes(128);
    m[0] = static_cast<char>(static_cast<unsigned char>(m[0]) & 0x7F);  // below any 1024-bit modulus
    Bytes c;
    if (m.size() != 128 || !rsaRawPublic(pem, m, &c)) {
        a.body = outer(0x05, bytesOf(kUnknownCard), crc);
        return a;
    }
    const std::string id = toHex(randomBytes(16));
    // Each card-number request opens another session. Sessions are erased only by a refused key
    // proof or by inner code 0xFF.
    sessions_[id] = Session{card, m, Bytes()};
    Bytes challenge = std::string(1, '\0') + c;
    // The short-challenge fault cuts the 129-byte challenge to 100 bytes.
    if (hasFault_ && pending_.kind == "short-challenge") challenge.resize(100);
    a.body = outer(0x01, challenge, crc);
    a.setCookie = "JSESSIONID=" + id + "; Path=/skskkj";
    return a;
}

// The client proves it recovered the challenge by sending challenge bytes 112..127 encrypted with
// AES-128-ECB under bytes 96..111. Sixteen bytes with PKCS#7 padding encrypt to 32, hence the size
// check. On success the session keeps that key for type 6 traffic. On refusal, or with the
// refuse-key fault, the session is erased and the client must start again from the card number.
// The code fault turns success code 0x04 into 0x07.
HttpAnswer Service::keyTransfer(const Bytes& data, const std::string& sessionId) {
    HttpAnswer a;
    const bool crc = hasFault_ && pending_.kind == "crc";
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end()) {
        a.body = outer(0x05, bytesOf(kNoSession), crc);
        return a;
    }
    Session& s = it->second;
    const Bytes key = s.m.substr(96, 16);
    Bytes expected;
    aesEncrypt(key, s.m.substr(112, 16), &expected);
    const bool refused = hasFault_ && pending_.kind == "refuse-key";
    if (data.size() != 32 || data != expected || refused) {
        sessions_.erase(it);
        a.body = outer(0x05, bytesOf(kKeyRefused), crc);
        return a;
    }
    s.key = key;
    a.body = outer(hasFault_ && pending_.kind == "code" ? 0x07 : 0x04, bytesOf(kKeyAccepted), crc);
    return a;
}

// Requires a session that passed the key proof; otherwise it answers plain HTTP 403. Plaintext not
// starting with kPacketHeader is treated once as zlib-compressed hex of the request. A valid
// request then holds the header, the code at offset 8, a big-endian body length at 9..12 equal to
// the bytes that follow, and the body from offset 13.
HttpAnswer Service::encrypted(const Bytes& data, const std::string& sessionId) {
    HttpAnswer a;
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end() || it->second.key.empty()) {
        a.status = 403;
        a.body = "no session";
        return a;
    }
    Session& s = it->second;
    Bytes inner;
    std::string answerText;
    uint8_t code = 0;
    Bytes plain;
    bool ok = aesDecrypt(s.key, data, &plain);
    if (ok && plain.compare(0, 8, kPacketHeader) != 0) {
        Bytes hex;
        ok = zlibUncompress(plain, &hex) && fromHex(hex, &plain);
    }
    if (ok && plain.size() >= 13 && plain.compare(0, 8, kPacketHeader) == 0 &&
        be32(u8(plain) + 9) == plain.size() - 13) {
        code = static_cast<uint8_t>(plain[8]);
        // Scoped by inner code, so faults scoped "card" or "key" never fire here.
        hasFault_ = store_.takeFault(scopeOf(code), &pending_);
        Bytes body = plain.substr(13);
        // A refusal injected by a test: the request is not carried out.
        if (!(hasFault_ && pending_.kind == "fail")) {
            Bytes answer;
            dispatch(s, sessionId, code, body, &answer);
            answerText = answer;
        }
    } else {
        // Undecryptable or malformed requests still get an encrypted "67" answer under HTTP 200.
        answerText = innerText("67", bytesOf(kBadRequest));
    }
    if (hasFault_ && pending_.kind == "fail") answerText = innerText("67", utf8ToGbk(pending_.arg));
    if (hasFault_ && pending_.kind == "code") answerText = innerText("66", Bytes());
    Bytes cipher;
    // The answer is encrypted with the session key and wrapped as outer code 0x06.
    aesEncrypt(s.key, answerText, &cipher);
    a.body = outer(0x06, cipher, hasFault_ && pending_.kind == "crc");
    // The session is dropped only after its key has encrypted this last answer.
    if (code == 0xFF) sessions_.erase(sessionId);
    return a;
}

// Carries out one inner request for the session's card and writes the answer text through answer:
// "65" with data on success, "67" with a GBK message on refusal. The returned HttpAnswer is always
// empty; it only lets refusals be written as `return fail(...), HttpAnswer()`.
HttpAnswer Service::dispatch(Session& s, const std::string&, uint8_t code, const Bytes& body, Bytes* answer) {
    auto fail = [&](Text t) { *answer = innerText("67", bytesOf(t)); };
    auto success = [&](const Bytes& d) { *answer = innerText("65", d); };
    auto identityCard = [&](size_t offset) { return body.size() >= offset + 8 ? cardDigits(body.substr(offset, 8)) : std::string(); };

    // Splits detail records; false when they do not add up to the body's end.
    auto splitDetails = [](const Bytes& bytes, size_t pos, uint32_t count, std::vector<Bytes>* out) {
        // The line count is byte 15 of each record; for example, 3 lines make a record of 242 + 3
        // × 32 = 338 bytes.
        for (uint32_t i = 0; i < count; ++i) {
            if (pos + kDetailFixed > bytes.size()) return false;
            const size_t len = kDetailFixed + kLineSize * static_cast<unsigned char>(bytes[pos + 15]);
            if (pos + len > bytes.size()) return false;
            out->push_back(bytes.substr(pos, len));
            pos += len;
        }
        return pos == bytes.size();
    };
    // Reads fixed offsets: a 20-digit code from 10 BCD bytes, the number as little-endian at 10,
    // the kind at 14 and the amount as little-endian at 24. Records from splitDetails hold at
    // least kDetailFixed bytes, so every read stays inside them.
    auto detailRow = [](const Bytes& rec, const char* source) {
        DetailRow d;
        d.invoiceCode = bcdDigits(rec.substr(0, 10));
        d.invoiceNo = le32(u8(rec) + 10);
        d.kind = static_cast<unsigned char>(rec[14]);
        d.amount = le32(u8(rec) + 24);
        d.source = source;
        d.record = rec;
        return d;
    };

    switch (code) {
    case 0x01: {  // data declaration
        // A declaration has a 31-byte header and a 220-byte summary. The header holds the card
        // identity at 16..23, the use count at 24, a big-endian day-trade count at 25..26 and a
        // big-endian detail count at 27..30. Use entries, day-trade entries and detail records
        // follow, so 2 uses and 1 day trade put the details at 251 + 80 + 64 = 395.
        if (body.size() < 31 + 220) return fail(kBadRequest), HttpAnswer();
        if (identityCard(16) != s.cardNo) return fail(kWrongCard), HttpAnswer();
        DeclarationRow d;
        d.cardNo = s.cardNo;
        d.header = body.substr(0, 31);
        d.useCount = static_cast<unsigned char>(body[24]);
        d.dayTradeCount = static_cast<unsigned char>(body[25]) << 8 | static_cast<unsigned char>(body[26]);
        d.detailCount = be32(u8(body) + 27);
        d.summary = body.substr(31, 220);
        size_t pos = 251;
        const size_t useBytes = kUseSize * d.useCount, dayBytes = kDayTradeSize * d.dayTradeCount;
        if (pos + useBytes + dayBytes > body.size()) return fail(kBadRequest), HttpAnswer();
        d.invoiceUse = body.substr(pos, useBytes);
        pos += useBytes;
        d.dayTrade = body.substr(pos, dayBytes);
        pos += dayBytes;
        std::vector<Bytes> records;
        if (!splitDetails(body, pos, d.detailCount, &records)) return fail(kBadRequest), HttpAnswer();
        d.details = body.substr(pos);
        // Summary bytes 12..15 hold the period end as BCD yyyymmdd; it becomes the flag and date
        // in the monitoring block.
        const Bytes endDate = d.summary.substr(12, 4);
        d.periodEnd = std::atoi(bcdDigits(endDate).c_str());
        d.monitor = monitorData(s.cardNo, d.periodEnd, hasFault_ && pending_.kind == "short");
        store_.addDeclaration(d);
        // The first 24 body bytes are stored as each record's identity. The authenticity check
        // later compares them as taxpayer code (0..7) and machine number (8..15).
        for (const Bytes& r : records) store_.addDetail(s.cardNo, body.substr(0, 24), detailRow(r, "declaration"));
        success(toHex(d.monitor));
        break;
    }
    case 0x02: {  // invoice details
        // The body holds the 24-byte identity, a big-endian record count at 24, and records from
        // offset 28 to the end.
        if (body.size() < 28) return fail(kBadRequest), HttpAnswer();
        if (identityCard(16) != s.cardNo) return fail(kWrongCard), HttpAnswer();
        std::vector<Bytes> records;
        if (!splitDetails(body, 28, be32(u8(body) + 24), &records)) return fail(kBadRequest), HttpAnswer();
        for (const Bytes& r : records) store_.addDetail(s.cardNo, body.substr(0, 24), detailRow(r, "detail"));
        success(Bytes());
        break;
    }
    case 0x03: {  // monitoring information alone
        // Only the 24-byte identity is sent, so the block carries no period and its flag is 0.
        if (body.size() != 24) return fail(kBadRequest), HttpAnswer();
        if (identityCard(16) != s.cardNo) return fail(kWrongCard), HttpAnswer();
        success(toHex(monitorData(s.cardNo, 0, false)));
        break;
    }
    case 0x21:
    case 0x22: {  // apply to buy, write-result notice
        // An application is 30 bytes: card at 8..15, invoice code as 10 BCD bytes at 16..25, and
        // the first number big-endian at 26..29. The write-result notice adds byte 30, where zero
        // means the roll was written. Without a matching offer, the notice is refused.
        if (body.size() != (code == 0x21 ? 30u : 31u)) return fail(kBadRequest), HttpAnswer();
        if (identityCard(8) != s.cardNo) return fail(kWrongCard), HttpAnswer();
        const std::string invoiceCode = bcdDigits(body.substr(16, 10));
        const uint32_t first = be32(u8(body) + 26);
        if (code == 0x22) {
            if (!store_.settleRoll(s.cardNo, invoiceCode, first, body[30] == 0)) return fail(kNoPurchase), HttpAnswer();
            success(Bytes());
            break;
        }
        RollRow r;
        if (!store_.offerRoll(s.cardNo, invoiceCode, first, &r)) return fail(kNoRoll), HttpAnswer();
        std::string pem;
        Bytes officeKey;
        store_.cardKeys(s.cardNo, &pem, &officeKey);
        // The offer is the code (10 BCD bytes) plus the first and last numbers little-endian, 18
        // bytes. A MAC over the card's BCD number followed by those bytes is appended, making 22
        // bytes sent as hex.
        Bytes p = bcd(invoiceCode, 10) + putLE32(r.first) + putLE32(r.last);
        p += mac4(officeKey, bcd(s.cardNo, 8) + p);
        success(toHex(p));
        break;
    }
    case 0x31: {  // authenticity
        // The body holds the taxpayer code at 0..7, the invoice code at 8..17, the number
        // big-endian at 18..21, the machine number at 22..29, the date at 30..33, the amount
        // little-endian at 34..37 and 10 BCD bytes at 38. Every verdict, including not genuine, is
        // sent as a "65" success answer.
        if (body.size() != 48) return fail(kBadRequest), HttpAnswer();
        const std::string invoiceCode = bcdDigits(body.substr(8, 10));
        const uint32_t number = be32(u8(body) + 18);
        DetailRow d;
        Bytes identity;
        if (!store_.findDetail(invoiceCode, number, &d, &identity)) {
            success(bytesOf(kNotGenuine));
            break;
        }
        if (d.kind != 1) {
            success(bytesOf(kVoided));
            break;
        }
        const Bytes& rec = d.record;
        char skm[24];
        // Prints the big-endian values at record offsets 28 and 32 as ten zero-padded digits each,
        // so 7 and 12 give "00000000070000000012" before BCD packing.
        std::snprintf(skm, sizeof skm, "%010u%010u", be32(u8(rec) + 28), be32(u8(rec) + 32));
        const bool match = body.substr(0, 8) == identity.substr(0, 8) &&   // taxpayer code
                           body.substr(22, 8) == identity.substr(8, 8) &&   // machine number
                           body.substr(30, 4) == rec.substr(16, 4) &&       // issue date
                           le32(u8(body) + 34) == d.amount && body.substr(38, 10) == bcd(skm, 10);
        success(bytesOf(match ? kGenuine : kNotGenuine));
        break;
    }
    // The 0xFF answer is empty; encrypted then erases the session.
    case 0xFF:
        success(Bytes());
        break;
    default:
        fail(kBadRequest);
    }
    return HttpAnswer();
}

// ---------------------------------------------------------------------------------- HTTP

struct HttpServer::Impl {
    httplib::Server server;
    std::thread thread;
};

// Serves every POST path. The session id is the Cookie text after the first "JSESSIONID=", up to a
// ';' or space. The Service is captured by reference, so it must outlive the server.
HttpServer::HttpServer(Service& service) : impl_(new Impl) {
    impl_->server.Post(R"(/.*)", [&service](const httplib::Request& req, httplib::Response& res) {
        std::string session;
        const std::string cookie = req.get_header_value("Cookie");
        const size_t at = cookie.find("JSESSIONID=");
        if (at != std::string::npos) {
            session = cookie.substr(at + 11);
            session = session.substr(0, session.find_first_of("; "));
        }
        HttpAnswer a = service.handle(req.body, session);
        // Runs after handle returns, so a slow answer holds no Service lock and other requests
        // continue.
        if (a.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
        res.status = a.status;
        // Response headers form a multimap, so the extra cookie becomes a second Set-Cookie
        // header.
        if (!a.setCookie.empty()) res.headers.emplace("Set-Cookie", a.setCookie);
        if (!a.extraCookie.empty()) res.headers.emplace("Set-Cookie", a.extraCookie);
        res.set_content(a.body, "text/html");
    });
}

HttpServer::~HttpServer() { stop(); }

// With port 0, bind_to_any_port returns the chosen port or a negative value; with a fixed port, a
// failed bind becomes -1. After binding it waits up to about one second for the listener thread to
// report running, and it returns true even if it never does.
bool HttpServer::start(const std::string& host, int port, std::string* err) {
    if (port == 0) {
        port_ = impl_->server.bind_to_any_port(host);
    } else {
        port_ = impl_->server.bind_to_port(host, port) ? port : -1;
    }
    if (port_ <= 0) {
        if (err) *err = "cannot listen on " + host + ":" + std::to_string(port);
        return false;
    }
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    for (int i = 0; i < 500 && !impl_->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// Acts only if a listener thread was started. server.stop ends listen_after_bind, and after the
// join the thread is no longer joinable, so the destructor's second call does nothing.
void HttpServer::stop() {
    if (impl_ && impl_->thread.joinable()) {
        impl_->server.stop();
        impl_->thread.join();
    }
}

}  // namespace taxserver
