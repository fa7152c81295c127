// The tax server for tests and the demonstration: the packet protocol over HTTP, its sessions,
// and its SQLite store of registered cards, declarations, invoice details and rolls for sale.
#pragma once

#include "tools/taxserver/crypto.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace taxserver {

// The demonstration office key (a setting: --office-key or INVDESK_OFFICE_KEY replace it).
inline const char* kDemoOfficeKeyHex = "00112233445566778899AABBCCDDEEFF";

struct DetailRow {
    std::string invoiceCode;  // 20 digits
    uint32_t invoiceNo = 0;
    int kind = 0;
    uint32_t amount = 0;      // fen
    std::string source;       // "declaration" or "detail"
    Bytes record;
};

struct DeclarationRow {
    std::string cardNo;
    int periodEnd = 0;
    int useCount = 0, dayTradeCount = 0;
    uint32_t detailCount = 0;
    Bytes header, summary, invoiceUse, dayTrade, details, monitor;
};

struct RollRow {
    std::string code;
    uint32_t first = 0, last = 0;
    std::string status;  // stock, offered, sold
    std::string cardNo;
};

// Faults for tests, kept in the store so that a running server takes them from the command line.
// kind: crc (wrong check value), code (unknown answer code), fail (answer "67" with arg as the
// message), short (a data declaration answer one byte short), refuse-key, short-challenge,
// slow (answer after arg milliseconds), http (HTTP status arg, default 500).
// scope: "" any request, "card", "key", or the request code in hex ("01", "21", "ff").
struct Fault {
    std::string kind, scope, arg;
    int count = 1;
};

class Store {
public:
    ~Store();
    static std::unique_ptr<Store> open(const std::string& path, std::string* err);

    bool registerCard(const std::string& cardNo, const std::string& publicPem, const Bytes& officeKey,
                      std::string* err);
    bool cardKeys(const std::string& cardNo, std::string* publicPem, Bytes* officeKey);
    bool stockRoll(const std::string& code, uint32_t first, uint32_t last, std::string* err);

    bool addFault(const Fault& f, std::string* err);
    void clearFaults();
    // Takes one use of the first fault matching the scope; false when there is none.
    bool takeFault(const std::string& scope, Fault* f);

    void addDeclaration(const DeclarationRow& d);
    void addDetail(const std::string& cardNo, const Bytes& identity, const DetailRow& d);
    // Latest detail of an invoice (any source); false when none arrived.
    bool findDetail(const std::string& code, uint32_t number, DetailRow* d, Bytes* identity);
    // A roll in stock (or offered to this card) whose first number is `first`.
    bool offerRoll(const std::string& cardNo, const std::string& code, uint32_t first, RollRow* r);
    // Settles an offered roll: sold (written) or back to stock.
    bool settleRoll(const std::string& cardNo, const std::string& code, uint32_t first, bool written);

    std::vector<DeclarationRow> declarations();
    std::vector<DetailRow> details();
    std::vector<RollRow> rolls();
    std::vector<std::string> cards();
    std::string describe(bool withBytes);

private:
    explicit Store(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    std::mutex mutex_;
};

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string setCookie;  // Set-Cookie value, empty for none
    std::string extraCookie;  // a second Set-Cookie value after it (fault "cookie"), empty for none
    int delayMs = 0;
};

class Service {
public:
    explicit Service(Store& store, int deadlineDays = 45);
    // One request: the form body and the JSESSIONID of the Cookie header (empty when none).
    HttpAnswer handle(const std::string& body, const std::string& sessionId);

private:
    struct Session {
        std::string cardNo;
        Bytes m;    // the random 128 bytes of the challenge
        Bytes key;  // set once the key proof was accepted
    };
    HttpAnswer cardNumber(const Bytes& data);
    HttpAnswer keyTransfer(const Bytes& data, const std::string& sessionId);
    HttpAnswer encrypted(const Bytes& data, const std::string& sessionId);
    HttpAnswer dispatch(Session& s, const std::string& sessionId, uint8_t code, const Bytes& body, Bytes* answerText);
    Bytes monitorData(const std::string& cardNo, int periodEnd, bool shortOne);
    int newDeadline() const;

    Store& store_;
    int deadlineDays_;
    std::mutex mutex_;
    std::map<std::string, Session> sessions_;
    Fault pending_;  // fault of the request being handled
    bool hasFault_ = false;
};

// HTTP front end: POST on any path, loopback by default.
class HttpServer {
public:
    explicit HttpServer(Service& service);
    ~HttpServer();
    // Binds (port 0: a free port) and serves in a background thread.
    bool start(const std::string& host, int port, std::string* err);
    int port() const { return port_; }
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// Card number as 16 digits from its 8 BCD bytes.
std::string cardDigits(const Bytes& bcd8);

}  // namespace taxserver
