/*
 * Keeps a tax server's state in one SQLite file: registered cards with their public and office
 * keys, received declarations and invoice details, invoice rolls, and a queue of injected faults.
 * Store::open creates or opens the file and applies the schema, after which every method takes the
 * store mutex, prepares one statement through Stmt, binds its arguments and steps it. A roll is
 * added by stockRoll, reserved for a card by offerRoll, then either sold or returned to stock by
 * settleRoll. Faults are queued by addFault and used up one count at a time by takeFault, and
 * describe builds a text dump from the listing methods.
 */
#include "tools/taxserver/server.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <sstream>

namespace taxserver {

namespace {

// Owns one prepared statement and finalizes it on destruction. The binders return *this so calls
// can be chained. If preparing fails, s_ stays null, and both step and exec then return false.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~Stmt() { sqlite3_finalize(s_); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as the result of now() can
    // be bound safely.
    Stmt& text(int i, const std::string& v) { sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Stmt& blob(int i, const Bytes& v) { sqlite3_bind_blob(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); return *this; }
    Stmt& num(int i, long long v) { sqlite3_bind_int64(s_, i, v); return *this; }
    // Returns true only while a result row is available; used to read SELECTs row by row.
    bool step() { return s_ && sqlite3_step(s_) == SQLITE_ROW; }
    // Returns true only when the statement runs to completion, so calling it on a SELECT that
    // still has rows gives false.
    bool exec() { return s_ && sqlite3_step(s_) == SQLITE_DONE; }
    long long i64(int c) { return sqlite3_column_int64(s_, c); }
    std::string str(int c) {
        const unsigned char* t = sqlite3_column_text(s_, c);
        // The length comes from sqlite3_column_bytes, so embedded NUL bytes are kept; a NULL
        // column becomes an empty string.
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, c))) : std::string();
    }
    Bytes bytes(int c) {
        const void* p = sqlite3_column_blob(s_, c);
        return p ? Bytes(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s_, c))) : Bytes();
    }
    bool ok() const { return s_ != nullptr; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Uses WAL journaling, and IF NOT EXISTS makes reopening an existing store leave its tables and
// rows untouched.
const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS cards(card_no TEXT PRIMARY KEY, public_key TEXT NOT NULL, office_key BLOB NOT NULL,"
    " registered TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS declarations(id INTEGER PRIMARY KEY, card_no TEXT, period_end INTEGER,"
    " use_count INTEGER, day_count INTEGER, detail_count INTEGER, header BLOB, summary BLOB, invoice_use BLOB,"
    " day_trade BLOB, details BLOB, monitor BLOB, received TEXT);"
    "CREATE TABLE IF NOT EXISTS details(id INTEGER PRIMARY KEY, card_no TEXT, identity BLOB, invoice_code TEXT,"
    " invoice_no INTEGER, kind INTEGER, amount INTEGER, source TEXT, record BLOB, received TEXT);"
    "CREATE TABLE IF NOT EXISTS rolls(id INTEGER PRIMARY KEY, code TEXT, first_no INTEGER, last_no INTEGER,"
    " status TEXT, card_no TEXT);"
    "CREATE TABLE IF NOT EXISTS faults(id INTEGER PRIMARY KEY, kind TEXT, scope TEXT, arg TEXT, count INTEGER);";

// Local wall-clock time in the form "2000-01-31 23:59:59" (19 characters, within the 32-byte
// buffer); stored in the registered and received columns.
std::string now() {
    std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
    return buf;
}

}  // namespace

Store::~Store() { sqlite3_close(db_); }

std::unique_ptr<Store> Store::open(const std::string& path, std::string* err) {
    sqlite3* db = nullptr;
    // FULLMUTEX serializes use of the handle; mutex_ additionally keeps multi-statement sequences
    // such as check-then-insert together.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // A failed open can still hand back a handle that carries the error message, so the
        // message is read from it before it is closed.
        if (err) *err = db ? sqlite3_errmsg(db) : "cannot open the store";
        sqlite3_close(db);
        return nullptr;
    }
    ::chmod(path.c_str(), 0600);  // holds the office keys
    // Waits up to 5000 ms for locks held by other connections instead of failing at once with a
    // busy error.
    sqlite3_busy_timeout(db, 5000);
    char* msg = nullptr;
    // Runs every statement in kSchema in order; the first failure stops the run and closes the
    // handle.
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &msg) != SQLITE_OK) {
        if (err) *err = msg ? msg : "cannot create the store";
        sqlite3_free(msg);
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Store>(new Store(db));
}

bool Store::registerCard(const std::string& cardNo, const std::string& pem, const Bytes& officeKey, std::string* err) {
    // All input checks run before the lock is taken, so rejected calls never touch the database.
    if (cardNo.size() != 16 || cardNo.find_first_not_of("0123456789") != std::string::npos) {
        if (err) *err = "card number must be 16 digits";
        return false;
    }
    if (!validPublicKey(pem)) {
        if (err) *err = "not an RSA-1024 public key in PEM";
        return false;
    }
    if (officeKey.size() != 16) {
        if (err) *err = "office key must be 16 bytes";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // INSERT OR REPLACE means registering an existing card number overwrites its keys and
    // registration time.
    Stmt s(db_, "INSERT OR REPLACE INTO cards(card_no, public_key, office_key, registered) VALUES(?,?,?,?)");
    if (!s.text(1, cardNo).text(2, pem).blob(3, officeKey).text(4, now()).exec()) {
        if (err) *err = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

bool Store::cardKeys(const std::string& cardNo, std::string* pem, Bytes* officeKey) {
    std::lock_guard<std::mutex> lock(mutex_);
    Stmt s(db_, "SELECT public_key, office_key FROM cards WHERE card_no=?");
    s.text(1, cardNo);
    // Returns false for an unknown card and leaves both outputs unchanged.
    if (!s.step()) return false;
    *pem = s.str(0);
    *officeKey = s.bytes(1);
    return true;
}

bool Store::stockRoll(const std::string& code, uint32_t first, uint32_t last, std::string* err) {
    if (code.empty() || code.size() > 20 || code.find_first_not_of("0123456789") != std::string::npos || first == 0 ||
        first > last) {
        if (err) *err = "a roll needs a code of up to 20 digits and 0 < FIRST <= LAST";
        return false;
    }
    // Left-pads to 20 digits, e.g. "123" becomes seventeen zeros followed by "123", so the same
    // code entered with or without leading zeros is stored in one form.
    std::string padded = std::string(20 - code.size(), '0') + code;
    std::lock_guard<std::mutex> lock(mutex_);
    // Two ranges intersect when the stored first is at most the new last and the stored last is at
    // least the new first. Example: with 100-199 stored, 150-250 is rejected because 100<=250 and
    // 199>=150, while 200-250 is accepted because 199>=200 fails.
    Stmt overlap(db_, "SELECT 1 FROM rolls WHERE code=? AND first_no<=? AND last_no>=?");
    overlap.text(1, padded).num(2, last).num(3, first);
    if (overlap.step()) {
        if (err) *err = "these numbers are already in the store";
        return false;
    }
    Stmt s(db_, "INSERT INTO rolls(code, first_no, last_no, status, card_no) VALUES(?,?,?,'stock','')");
    return s.text(1, padded).num(2, first).num(3, last).exec();
}

bool Store::addFault(const Fault& f, std::string* err) {
    // The only fault kinds accepted; any other kind is rejected before anything is stored.
    static const char* kinds[] = {"crc", "code", "fail", "short", "refuse-key", "short-challenge", "slow", "http", "cookie"};
    bool known = false;
    for (const char* k : kinds) known = known || f.kind == k;
    if (!known || f.count < 1) {
        if (err) *err = "unknown fault or count below 1";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Stmt s(db_, "INSERT INTO faults(kind, scope, arg, count) VALUES(?,?,?,?)");
    return s.text(1, f.kind).text(2, f.scope).text(3, f.arg).num(4, f.count).exec();
}

void Store::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    sqlite3_exec(db_, "DELETE FROM faults", nullptr, nullptr, nullptr);
}

bool Store::takeFault(const std::string& scope, Fault* f) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes the oldest fault, by id, that is either global (empty scope) or matches the given
    // scope, so faults fire in the order they were added.
    Stmt s(db_, "SELECT id, kind, scope, arg, count FROM faults WHERE scope='' OR scope=? ORDER BY id LIMIT 1");
    s.text(1, scope);
    if (!s.step()) return false;
    long long id = s.i64(0);
    f->kind = s.str(1);
    f->scope = s.str(2);
    f->arg = s.str(3);
    f->count = static_cast<int>(s.i64(4));
    // Each take uses up one count: a fault added with count 3 is returned on three calls and
    // deleted on the third.
    if (f->count <= 1) {
        Stmt d(db_, "DELETE FROM faults WHERE id=?");
        d.num(1, id).exec();
    } else {
        Stmt u(db_, "UPDATE faults SET count=count-1 WHERE id=?");
        u.num(1, id).exec();
    }
    return true;
}

// Returns nothing, so a failed insert goes unnoticed by the caller.
void Store::addDeclaration(const DeclarationRow& d) {
    std::lock_guard<std::mutex> lock(mutex_);
    Stmt s(db_, "INSERT INTO declarations(card_no, period_end, use_count, day_count, detail_count, header, summary,"
                " invoice_use, day_trade, details, monitor, received) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
    s.text(1, d.cardNo).num(2, d.periodEnd).num(3, d.useCount).num(4, d.dayTradeCount).num(5, d.detailCount);
    s.blob(6, d.header).blob(7, d.summary).blob(8, d.invoiceUse).blob(9, d.dayTrade).blob(10, d.details);
    s.blob(11, d.monitor).text(12, now()).exec();
}

void Store::addDetail(const std::string& cardNo, const Bytes& identity, const DetailRow& d) {
    std::lock_guard<std::mutex> lock(mutex_);
    Stmt s(db_, "INSERT INTO details(card_no, identity, invoice_code, invoice_no, kind, amount, source, record,"
                " received) VALUES(?,?,?,?,?,?,?,?,?)");
    s.text(1, cardNo).blob(2, identity).text(3, d.invoiceCode).num(4, d.invoiceNo).num(5, d.kind).num(6, d.amount);
    s.text(7, d.source).blob(8, d.record).text(9, now()).exec();
}

bool Store::findDetail(const std::string& code, uint32_t number, DetailRow* d, Bytes* identity) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A void or refund that arrived later outranks the normal record.
    Stmt s(db_, "SELECT invoice_code, invoice_no, kind, amount, source, record, identity FROM details"
                " WHERE invoice_code=? AND invoice_no=? ORDER BY kind DESC, id DESC LIMIT 1");
    s.text(1, code).num(2, number);
    if (!s.step()) return false;
    d->invoiceCode = s.str(0);
    d->invoiceNo = static_cast<uint32_t>(s.i64(1));
    d->kind = static_cast<int>(s.i64(2));
    d->amount = static_cast<uint32_t>(s.i64(3));
    d->source = s.str(4);
    d->record = s.bytes(5);
    *identity = s.bytes(6);
    return true;
}

bool Store::offerRoll(const std::string& cardNo, const std::string& code, uint32_t first, RollRow* r) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A roll can be offered again to the card that already holds the offer, so a retried request
    // succeeds, but a roll offered to another card is not returned.
    Stmt s(db_, "SELECT id, last_no FROM rolls WHERE code=? AND first_no=? AND"
                " (status='stock' OR (status='offered' AND card_no=?)) LIMIT 1");
    s.text(1, code).num(2, first).text(3, cardNo);
    if (!s.step()) return false;
    long long id = s.i64(0);
    r->code = code;
    r->first = first;
    r->last = static_cast<uint32_t>(s.i64(1));
    r->status = "offered";
    r->cardNo = cardNo;
    Stmt u(db_, "UPDATE rolls SET status='offered', card_no=? WHERE id=?");
    return u.text(1, cardNo).num(2, id).exec();
}

bool Store::settleRoll(const std::string& cardNo, const std::string& code, uint32_t first, bool written) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Writing marks the roll sold; otherwise it goes back to stock with its card cleared. Either
    // way the roll must still be offered to this same card.
    Stmt s(db_, written ? "UPDATE rolls SET status='sold' WHERE code=? AND first_no=? AND status='offered' AND card_no=?"
                        : "UPDATE rolls SET status='stock', card_no='' WHERE code=? AND first_no=? AND status='offered'"
                          " AND card_no=?");
    s.text(1, code).num(2, first).text(3, cardNo);
    // Requires exactly one changed row, so settling an unknown roll, or settling the same roll
    // twice, returns false.
    return s.exec() && sqlite3_changes(db_) == 1;
}

// Returns every declaration in the order it was received.
std::vector<DeclarationRow> Store::declarations() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<DeclarationRow> out;
    Stmt s(db_, "SELECT card_no, period_end, use_count, day_count, detail_count, header, summary, invoice_use,"
                " day_trade, details, monitor FROM declarations ORDER BY id");
    while (s.step()) {
        DeclarationRow d;
        d.cardNo = s.str(0);
        d.periodEnd = static_cast<int>(s.i64(1));
        d.useCount = static_cast<int>(s.i64(2));
        d.dayTradeCount = static_cast<int>(s.i64(3));
        d.detailCount = static_cast<uint32_t>(s.i64(4));
        d.header = s.bytes(5);
        d.summary = s.bytes(6);
        d.invoiceUse = s.bytes(7);
        d.dayTrade = s.bytes(8);
        d.details = s.bytes(9);
        d.monitor = s.bytes(10);
        out.push_back(d);
    }
    return out;
}

std::vector<DetailRow> Store::details() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<DetailRow> out;
    Stmt s(db_, "SELECT invoice_code, invoice_no, kind, amount, source, record FROM details ORDER BY id");
    while (s.step()) {
        DetailRow d;
        d.invoiceCode = s.str(0);
        d.invoiceNo = static_cast<uint32_t>(s.i64(1));
        d.kind = static_cast<int>(s.i64(2));
        d.amount = static_cast<uint32_t>(s.i64(3));
        d.source = s.str(4);
        d.record = s.bytes(5);
        out.push_back(d);
    }
    return out;
}

std::vector<RollRow> Store::rolls() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RollRow> out;
    Stmt s(db_, "SELECT code, first_no, last_no, status, card_no FROM rolls ORDER BY id");
    while (s.step()) out.push_back({s.str(0), static_cast<uint32_t>(s.i64(1)), static_cast<uint32_t>(s.i64(2)), s.str(3), s.str(4)});
    return out;
}

std::vector<std::string> Store::cards() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    Stmt s(db_, "SELECT card_no FROM cards ORDER BY card_no");
    while (s.step()) out.push_back(s.str(0));
    return out;
}

// Takes no lock itself; each listing method locks separately, so there is no nested locking, and
// the four lists are not read as one consistent snapshot.
std::string Store::describe(bool withBytes) {
    std::ostringstream o;
    for (const auto& c : cards()) o << "card " << c << "\n";
    for (const auto& d : declarations()) {
        o << "declaration card " << d.cardNo << " period end " << d.periodEnd << " invoice use " << d.useCount
          << " day trade " << d.dayTradeCount << " details " << d.detailCount << " body sha256 "
          << toHex(sha256(d.header + d.summary + d.invoiceUse + d.dayTrade + d.details)).substr(0, 16) << "\n";
        if (withBytes) {
            o << "  header " << toHex(d.header) << "\n  summary " << toHex(d.summary) << "\n";
            if (!d.invoiceUse.empty()) o << "  invoice use " << toHex(d.invoiceUse) << "\n";
            if (!d.dayTrade.empty()) o << "  day trade " << toHex(d.dayTrade) << "\n";
            o << "  monitor " << toHex(d.monitor) << "\n";
        }
    }
    for (const auto& d : details()) {
        char amount[32];
        // The amount is held in hundredths, e.g. 12345 prints as "123.45".
        std::snprintf(amount, sizeof amount, "%u.%02u", d.amount / 100, d.amount % 100);
        o << "detail " << d.source << " code " << d.invoiceCode << " number " << d.invoiceNo << " kind " << d.kind
          << " amount " << amount << "\n";
        if (withBytes) o << "  record " << toHex(d.record) << "\n";
    }
    for (const auto& r : rolls())
        o << "roll " << r.code << " " << r.first << "-" << r.last << " " << r.status
          << (r.cardNo.empty() ? "" : " card " + r.cardNo) << "\n";
    return o.str();
}

}  // namespace taxserver
