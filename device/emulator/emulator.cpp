/*
 * Emulates a fiscal tax-control box and its user card in one SQLite file: a meta key/value table,
 * invoice rolls, issued invoices, declarations and one pending card write. The device operations
 * run through runOp. It opens an immediate transaction, consumes injected faults, runs the body
 * against a Ctx over the same connection, and commits only when the body returns 0; a thrown Fail
 * carries a device code and rolls back. Rolls move from the user card ('user') to the card or to
 * fiscal memory, and invoices take their numbers from the current roll. Stream operations gather
 * records inside the transaction and hand them to the Emit callback only after it committed. The
 * tool-side methods manage faults, the clock and office data outside that frame.
 */
#include "device/emulator/emulator.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ctime>
#include <map>
#include <sstream>

#include "device/emulator/crypto.h"
#include "device/emulator/store.h"

namespace emu {

// ---------------------------------------------------------------- byte helpers

Bytes digitsToBcd(const std::string& digits, size_t bytes) {
    // Left-pads to 2*bytes digits, then keeps only the rightmost 2*bytes, so longer input loses
    // its leading digits. Example: "123" with bytes=2 becomes "0123", giving bytes 0x01 0x23. Any
    // non-digit character becomes a zero nibble.
    std::string d = digits;
    if (d.size() < bytes * 2) d.insert(0, bytes * 2 - d.size(), '0');
    d = d.substr(d.size() - bytes * 2);
    Bytes out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        int hi = (d[2 * i] >= '0' && d[2 * i] <= '9') ? d[2 * i] - '0' : 0;
        int lo = (d[2 * i + 1] >= '0' && d[2 * i + 1] <= '9') ? d[2 * i + 1] - '0' : 0;
        out[i] = static_cast<char>((hi << 4) | lo);
    }
    return out;
}

// Writes each nibble as a hex character, so a nibble above 9 shows as A–F and is not dropped. Ten
// bytes give 20 characters, the same width digitsOnlyCode produces, so codes read back from BCD
// compare equal to stored roll codes.
std::string bcdToDigits(const uint8_t* p, size_t bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes; ++i) {
        s += hex[p[i] >> 4];
        s += hex[p[i] & 15];
    }
    return s;
}

// Invoice code as 20 digits: non-digits dropped, left-padded with '0'.
static std::string digitsOnlyCode(const std::string& code) {
    // Keeps only digits, in order. Example: "12-34" gives "1234", padded to 20 characters with
    // leading zeros; a code with more than 20 digits keeps its last 20.
    std::string d;
    for (char ch : code)
        if (ch >= '0' && ch <= '9') d += ch;
    if (d.size() < 20) d.insert(0, 20 - d.size(), '0');
    return d.substr(d.size() - 20);
}

// Packs 0..99 as two BCD digits, so 45 becomes 0x45. Callers reduce their values to 0..99 first,
// because a larger value would spill past the high nibble.
static int bcdByte(int v) { return ((v / 10) << 4) | (v % 10); }
// unBcd does not check its nibbles; where bytes come from the caller, setTime and setTimeoutDays
// test them with validBcd first.
static int unBcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }
static bool validBcd(uint8_t b) { return (b >> 4) < 10 && (b & 15) < 10; }

// Splits a YYYYMMDD integer into four BCD bytes: century, year within the century, month and day.
void putDate(uint8_t* p, int d) {
    p[0] = static_cast<uint8_t>(bcdByte(d / 1000000 % 100));
    p[1] = static_cast<uint8_t>(bcdByte(d / 10000 % 100));
    p[2] = static_cast<uint8_t>(bcdByte(d / 100 % 100));
    p[3] = static_cast<uint8_t>(bcdByte(d % 100));
}
int getDate(const uint8_t* p) {
    return unBcd(p[0]) * 1000000 + unBcd(p[1]) * 10000 + unBcd(p[2]) * 100 + unBcd(p[3]);
}
// Little-endian helpers for the record fields. The big-endian variant is used only for the packed
// issue time and the tax office number.
void putLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t getLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
static void putBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
uint32_t getBE32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
// Raw byte pointer into a Bytes buffer. Writes through it stay in bounds only because each record
// is sized to its full layout before any field is written.
static uint8_t* u8(Bytes& b) { return reinterpret_cast<uint8_t*>(&b[0]); }
static const uint8_t* u8(const Bytes& b) { return reinterpret_cast<const uint8_t*>(b.data()); }

// Takes the first 4 bytes of HMAC-SHA256. The same function both makes and checks every MAC in
// this file: purchase data, monitoring data and declarations.
Bytes mac4(const Bytes& key, const Bytes& data) { return hmacSha256(key, data).substr(0, 4); }

// Zero-fills the whole field, then copies at most `width` bytes. Text that fills the width is
// therefore truncated and has no terminating NUL; cut() reads such fields back.
static void putText(uint8_t* p, size_t width, const Bytes& text) {
    std::memset(p, 0, width);
    std::memcpy(p, text.data(), std::min(width, text.size()));
}

// Checks ranges only: day 31 passes for any month, and the year must lie in 1900..2099.
static bool validDate(int d) {
    int y = d / 10000, m = d / 100 % 100, day = d % 100;
    return y >= 1900 && y <= 2099 && m >= 1 && m <= 12 && day >= 1 && day <= 31;
}

// Lets mktime normalise an out-of-range day, so adding -1 to the first of a month gives the
// previous month's last day. Noon keeps a daylight-saving shift from moving the result into the
// neighbouring day.
static int dateAdd(int d, int days) {
    std::tm t{};
    t.tm_year = d / 10000 - 1900;
    t.tm_mon = d / 100 % 100 - 1;
    t.tm_mday = d % 100 + days;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    std::mktime(&t);
    return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
}

static int lastDayOfMonth(int d) {
    // Builds the first day of the next month, rolling December over into January of the next year,
    // and then steps back one day.
    int firstNext = (d / 100 % 100 == 12) ? (d / 10000 + 1) * 10000 + 101 : d / 100 * 100 + 101;
    return dateAdd(firstNext, -1);
}

// ---------------------------------------------------------------- schema

static const char* kSchema = R"(
CREATE TABLE meta(k TEXT PRIMARY KEY, v);
CREATE TABLE rolls(id INTEGER PRIMARY KEY AUTOINCREMENT, place TEXT NOT NULL,
  code TEXT NOT NULL, first INTEGER NOT NULL, last INTEGER NOT NULL, next INTEGER NOT NULL,
  moved INTEGER);
CREATE TABLE invoices(id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT NOT NULL,
  number INTEGER NOT NULL, kind INTEGER NOT NULL, issued INTEGER NOT NULL,
  amount INTEGER NOT NULL, taxcode BLOB NOT NULL, refunded_no INTEGER NOT NULL DEFAULT 0,
  refunded_by INTEGER NOT NULL DEFAULT 0, household INTEGER NOT NULL DEFAULT 0,
  saler INTEGER NOT NULL DEFAULT 0, payer BLOB, lines BLOB, slots BLOB NOT NULL,
  roll_id INTEGER NOT NULL, UNIQUE(code, number));
CREATE INDEX invoices_number ON invoices(number);
CREATE INDEX invoices_issued ON invoices(issued);
CREATE TABLE declarations(id INTEGER PRIMARY KEY AUTOINCREMENT, via TEXT NOT NULL,
  start INTEGER NOT NULL, end INTEGER NOT NULL, status INTEGER NOT NULL, record BLOB NOT NULL);
CREATE TABLE pending(id INTEGER PRIMARY KEY CHECK(id = 1), op INTEGER NOT NULL,
  a INTEGER NOT NULL, b INTEGER NOT NULL);
)";

// Written to meta 'format' by create() and required by open(); a file without it is refused as not
// a device state file.
static const char* kFormat = "norfell-emulator-1";

// ---------------------------------------------------------------- transaction

struct Device::Tx {
    // BEGIN IMMEDIATE takes the write lock at the start. The destructor rolls back unless commit()
    // ran, so a StoreError thrown out of create() leaves no partial schema behind.
    explicit Tx(sqlite3* db) : db(db) { execSql(db, "BEGIN IMMEDIATE"); }
    ~Tx() {
        if (!done) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        execSql(db, "COMMIT");
        done = true;
    }
    sqlite3* db;
    bool done = false;
};

namespace {

// Operation failure carrying a device code; thrown inside an operation, rolls back.
struct Fail {
    // Device result code returned by the operation; runOp turns a thrown Fail into this return
    // value after rolling back.
    int code;
};

// Stateless helper over one connection. Each accessor prepares a fresh statement that runs inside
// the caller's open transaction, so its reads and writes commit or roll back together with the
// operation.
class Ctx {
public:
    explicit Ctx(sqlite3* db) : db(db) {}
    sqlite3* db;

    bool has(const char* k) {
        Stmt s(db, "SELECT 1 FROM meta WHERE k=?");
        s.bindText(1, k);
        return s.step();
    }
    Bytes blob(const char* k) {
        Stmt s(db, "SELECT v FROM meta WHERE k=?");
        s.bindText(1, k);
        return s.step() ? s.blob(0) : Bytes();
    }
    // A missing key or a NULL value gives `def`, so counters and flags that were never set read as
    // 0.
    long long num(const char* k, long long def = 0) {
        Stmt s(db, "SELECT v FROM meta WHERE k=?");
        s.bindText(1, k);
        return s.step() && !s.isNull(0) ? s.i64(0) : def;
    }
    // INSERT OR REPLACE overwrites any previous value of the key. set and setNum differ only in
    // the type bound to the value.
    void set(const char* k, const Bytes& v) {
        Stmt s(db, "INSERT OR REPLACE INTO meta(k, v) VALUES(?, ?)");
        s.bindText(1, k).bind(2, v).exec();
    }
    void setNum(const char* k, long long v) {
        Stmt s(db, "INSERT OR REPLACE INTO meta(k, v) VALUES(?, ?)");
        s.bindText(1, k).bind(2, v).exec();
    }
    void del(const char* k) {
        Stmt s(db, "DELETE FROM meta WHERE k=?");
        s.bindText(1, k).exec();
    }

    // Device clock.
    std::tm now() {
        // The device clock is the host time plus the stored clock_offset in seconds. setTime and
        // setClock change only that offset and never the host clock.
        time_t t = time(nullptr) + static_cast<time_t>(num("clock_offset"));
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    }
    int today() {
        std::tm t = now();
        return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
    }
    // Returns YYYYMMDDhhmmss as one integer. Dividing by 1000000 gives the day and by 100000000
    // the month, which is how the SQL filters select dates from the issued column.
    long long stamp() {
        std::tm t = now();
        return static_cast<long long>(today()) * 1000000 + t.tm_hour * 10000 + t.tm_min * 100 +
               t.tm_sec;
    }

    // Set by initialise(). Before that, the working keys 'user', 'items' and 'bills' do not exist,
    // and needInit fails operations with kNotInitialised.
    bool initialised() { return num("initialised") != 0; }
    void needInit() {
        if (!initialised()) throw Fail{kNotInitialised};
    }
    Bytes user() {
        // Any size other than kUserSize counts as uninitialised. The throw unwinds to runOp, which
        // rolls the operation back.
        Bytes u = blob("user");
        if (u.size() != static_cast<size_t>(kUserSize)) throw Fail{kNotInitialised};
        return u;
    }

    // Tax item indexes of the device, in table order (slot 0..5).
    std::vector<int> itemIndexes() {
        // Area layout: byte 0 holds the count, and entries of kTaxItemSize start at offset 2 with
        // the item index in their first byte. The count is capped at 6 and entries past the blob's
        // end are skipped. A position in the result is the slot number that invoice amounts are
        // summed under.
        Bytes a = blob("items");
        std::vector<int> out;
        if (a.size() < 2) return out;
        int n = std::min<int>(static_cast<uint8_t>(a[0]), 6);
        for (int i = 0; i < n; ++i) {
            size_t off = 2 + static_cast<size_t>(i) * kTaxItemSize;
            if (off + kTaxItemSize <= a.size()) out.push_back(static_cast<uint8_t>(a[off]));
        }
        return out;
    }
    std::vector<int> households(const char* key) {
        // Layout: an LE16 count, then two BCD bytes per household. Example: 0x12 0x34 reads as
        // 1234. At most 100 entries are read, and the loop stops at the blob's end.
        Bytes b = blob(key);
        std::vector<int> out;
        if (b.size() < 2) return out;
        int n = std::min<int>(getLE16(u8(b)), 100);
        for (int i = 0; i < n && 2 + 2 * i + 1 < static_cast<int>(b.size()); ++i)
            out.push_back(unBcd(static_cast<uint8_t>(b[2 + 2 * i])) * 100 +
                          unBcd(static_cast<uint8_t>(b[3 + 2 * i])));
        return out;
    }

    // Faults consumed at the start of every operation.
    int takeFault() {
        // The read-fail counter drops by one on each operation until it reaches 0. A refusal code
        // fires once and is then deleted. Read-fail wins when both are set.
        long long rf = num("fault_read_fail");
        if (rf > 0) {
            setNum("fault_read_fail", rf - 1);
            return kReadFail;
        }
        long long rc = num("fault_refuse");
        if (rc > 0) {
            del("fault_refuse");
            return static_cast<int>(rc);
        }
        return 0;
    }
    bool takeCardFull() {
        // Counts down like fault_read_fail, but only the card-writing operations consume it.
        long long n = num("fault_card_full");
        if (n <= 0) return false;
        setNum("fault_card_full", n - 1);
        return true;
    }
    // The code a card fault answers with, or `own` when the fault names none.
    int cardFaultCode(int own) {
        long long code = num("fault_card_code");
        return code > 0 ? static_cast<int>(code) : own;
    }

    bool userRollsLeft() {
        // True while some roll still on the user card has unused numbers, i.e. next<=last.
        Stmt s(db, "SELECT 1 FROM rolls WHERE place='user' AND next<=last LIMIT 1");
        return s.step();
    }
    // The roll the next number comes from: the tax-control card's, then memory in order.
    // The roll the next invoice comes from: card rolls first, then memory.
    struct CurrentRoll {
        long long id;
        std::string code;
        uint32_t next;
    };
    // `place='memory'` sorts false (0) before true, so card rolls come first, then memory rolls;
    // within each place the lowest code and first number win. A roll with next>last is used up and
    // ignored.
    std::optional<CurrentRoll> currentRoll() {
        Stmt s(db,
               "SELECT id, code, next FROM rolls WHERE place IN ('card','memory') AND next<=last "
               "ORDER BY place='memory', code, first LIMIT 1");
        if (!s.step()) return std::nullopt;
        return CurrentRoll{s.i64(0), s.text(1), static_cast<uint32_t>(s.i64(2))};
    }
    // kNoDispensed means numbers remain on the user card and only need dispensing; kUsedUp means
    // no unused numbers exist anywhere.
    int noCurrentCode() { return userRollsLeft() ? kNoDispensed : kUsedUp; }

    // Last declared end date (card declarations written, network ones completed).
    int lastDeclaredEnd() {
        // Status 0 rows are network summaries not yet confirmed, so they do not close a period.
        Stmt s(db, "SELECT MAX(end) FROM declarations WHERE status>=1");
        return s.step() && !s.isNull(0) ? static_cast<int>(s.i64(0)) : 0;
    }
    // Returns the day after the last declared end. Before any declaration it uses the
    // initialisation day (19000101 if none is stored), or the earliest invoice day if that is
    // earlier. The result is never later than `end`.
    int periodStart(int end) {
        int last = lastDeclaredEnd();
        int start = last ? dateAdd(last, 1) : static_cast<int>(num("init_date", 19000101));
        if (!last) {
            Stmt s(db, "SELECT MIN(issued)/1000000 FROM invoices");
            if (s.step() && !s.isNull(0)) start = std::min(start, static_cast<int>(s.i64(0)));
        }
        return std::min(start, end);
    }
};

// kRollSize layout: code as 10 BCD bytes, bytes 10–11 left zero, then first at 12 and last at 16
// as LE32.
Bytes rollRecord(const std::string& code, uint32_t first, uint32_t last) {
    Bytes r(kRollSize, '\0');
    Bytes c = digitsToBcd(code, 10);
    std::memcpy(u8(r), c.data(), 10);
    putLE32(u8(r) + 12, first);
    putLE32(u8(r) + 16, last);
    return r;
}

// Bit fields from high to low: year minus 2000 in 12 bits from bit 20, month in 4 bits from bit
// 16, day in 5 bits from bit 11, hour in 5 bits from bit 6, minute in the low 6 bits. Seconds are
// dropped.
uint32_t packedTime(long long stamp) {
    int y = static_cast<int>(stamp / 10000000000LL), mo = stamp / 100000000 % 100,
        d = stamp / 1000000 % 100, h = stamp / 10000 % 100, mi = stamp / 100 % 100;
    return static_cast<uint32_t>((y - 2000) & 0xFFF) << 20 | static_cast<uint32_t>(mo) << 16 |
           static_cast<uint32_t>(d) << 11 | static_cast<uint32_t>(h) << 6 |
           static_cast<uint32_t>(mi);
}

// Writes the four BCD date bytes of putDate, then hour, minute and second as one BCD byte each,
// seven bytes in all.
void putStamp7(uint8_t* p, long long stamp) {
    putDate(p, static_cast<int>(stamp / 1000000));
    p[4] = static_cast<uint8_t>(bcdByte(stamp / 10000 % 100));
    p[5] = static_cast<uint8_t>(bcdByte(stamp / 100 % 100));
    p[6] = static_cast<uint8_t>(bcdByte(stamp % 100));
}

// One invoices row. Kind 1 is issued by makeInvoice, 2 by refundInvoice and 3 by voidInvoice.
// `issued` is a Ctx::stamp value, amounts are whole units, and `slots` holds six LE32 per-slot
// totals.
struct Inv {
    long long id;
    std::string code;
    uint32_t number;
    int kind;
    long long issued;
    uint32_t amount;
    Bytes taxcode;
    uint32_t refundedNo;
    int household, saler;
    Bytes payer, lines, slots;
    long long rollId;
};

// The column order here must match the indexes that readInv reads.
const char* kInvCols =
    "id, code, number, kind, issued, amount, taxcode, refunded_no, household, saler, payer, "
    "lines, slots, roll_id";

Inv readInv(Stmt& s) {
    Inv v;
    v.id = s.i64(0);
    v.code = s.text(1);
    v.number = static_cast<uint32_t>(s.i64(2));
    v.kind = static_cast<int>(s.i64(3));
    v.issued = s.i64(4);
    v.amount = static_cast<uint32_t>(s.i64(5));
    v.taxcode = s.blob(6);
    v.refundedNo = static_cast<uint32_t>(s.i64(7));
    v.household = static_cast<int>(s.i64(8));
    v.saler = static_cast<int>(s.i64(9));
    v.payer = s.blob(10);
    v.lines = s.blob(11);
    v.slots = s.blob(12);
    v.rollId = s.i64(13);
    return v;
}

// `where` must contain exactly two ? placeholders, bound to a and b; rollSummary pads its filter
// with "?>=0" to meet this. Rows come back in id order, which is the order they were issued.
std::vector<Inv> queryInv(sqlite3* db, const std::string& where, long long a, long long b) {
    std::string sql = std::string("SELECT ") + kInvCols + " FROM invoices WHERE " + where +
                      " ORDER BY id";
    Stmt s(db, sql.c_str());
    s.bind(1, a).bind(2, b);
    std::vector<Inv> out;
    while (s.step()) out.push_back(readInv(s));
    return out;
}

Bytes invRecord(const Inv& v) {
    // Layout: packed time BE32 at 0, number at 4, kind at 8, operator at 9, household at 10,
    // amount at 12, tax-control code at 16..23, refunded number at 24.
    Bytes r(kInvRecSize, '\0');
    uint8_t* p = u8(r);
    putBE32(p, packedTime(v.issued));
    putLE32(p + 4, v.number);
    p[8] = static_cast<uint8_t>(v.kind);
    p[9] = static_cast<uint8_t>(v.saler);
    putLE16(p + 10, static_cast<uint16_t>(v.household));
    putLE32(p + 12, v.amount);
    std::memcpy(p + 16, v.taxcode.data(), std::min<size_t>(8, v.taxcode.size()));
    putLE32(p + 24, v.refundedNo);
    return r;
}

Bytes detailRecord(const Inv& v) {
    // The line count comes from the stored bytes, and the header stores it in a single byte at
    // offset 15. The header holds the code at 0, number at 10, kind at 14, stamp at 16, operator
    // at 23, amount at 24, tax-control code at 28, refunded number at 36, household at 40 and
    // payer at 42; the raw lines follow the header.
    int n = static_cast<int>(v.lines.size() / kLineSize);
    Bytes r(static_cast<size_t>(kDetailHeadSize + n * kLineSize), '\0');
    uint8_t* p = u8(r);
    Bytes c = digitsToBcd(v.code, 10);
    std::memcpy(p, c.data(), 10);
    putLE32(p + 10, v.number);
    p[14] = static_cast<uint8_t>(v.kind);
    p[15] = static_cast<uint8_t>(n);
    putStamp7(p + 16, v.issued);
    p[23] = static_cast<uint8_t>(v.saler);
    putLE32(p + 24, v.amount);
    std::memcpy(p + 28, v.taxcode.data(), std::min<size_t>(8, v.taxcode.size()));
    putLE32(p + 36, v.refundedNo);
    putLE16(p + 40, static_cast<uint16_t>(v.household));
    putText(p + 42, 200, v.payer);
    if (n) std::memcpy(p + kDetailHeadSize, v.lines.data(), static_cast<size_t>(n) * kLineSize);
    return r;
}

// Per-day trade totals.
struct Day {
    // Counts per kind; the amount arrays hold per-slot sums in 64 bits, so large totals do not
    // wrap until the record writes them as 32 bits.
    int normal = 0, refund = 0, voided = 0;
    uint64_t normalAmt[6] = {}, refundAmt[6] = {};
};

void addToDay(Day& d, const Inv& v) {
    // A void invoice is only counted. For normal and refund invoices each whole 4-byte slot entry
    // is added, so a slots blob shorter than 24 bytes adds only the slots it holds.
    if (v.kind == 3) {
        ++d.voided;
        return;
    }
    (v.kind == 1 ? d.normal : d.refund)++;
    for (int k = 0; k < 6 && static_cast<size_t>(4 * k + 4) <= v.slots.size(); ++k)
        (v.kind == 1 ? d.normalAmt : d.refundAmt)[k] += getLE32(u8(v.slots) + 4 * k);
}

Bytes dayRecord(int day, const Day& d) {
    Bytes r(kDayTradeSize, '\0');
    uint8_t* p = u8(r);
    putDate(p, day);
    // Counts are clamped to 65535 and amounts are cut to their low 32 bits. Amounts start at
    // offset 16 (normal) and 40 (refund).
    putLE16(p + 4, static_cast<uint16_t>(std::min(d.normal, 65535)));
    putLE16(p + 6, static_cast<uint16_t>(std::min(d.refund, 65535)));
    putLE16(p + 8, static_cast<uint16_t>(std::min(d.voided, 65535)));
    for (int k = 0; k < 6; ++k) {
        putLE32(p + 16 + 4 * k, static_cast<uint32_t>(d.normalAmt[k]));
        putLE32(p + 40 + 4 * k, static_cast<uint32_t>(d.refundAmt[k]));
    }
    return r;
}

std::vector<std::pair<int, Day>> daysOf(const std::vector<Inv>& invs) {
    // std::map keeps days in ascending order, so the records come out oldest day first.
    std::map<int, Day> m;
    for (const Inv& v : invs) addToDay(m[static_cast<int>(v.issued / 1000000)], v);
    return {m.begin(), m.end()};
}

// 40-byte roll summary over the given invoices of one roll.
Bytes gatherRecord(const std::string& code, uint32_t first, uint32_t last,
                   const std::vector<Inv>& invs) {
    // Per-kind counts clamped to 255 go at 20..22, normal and refund sums at 24 and 28, and the
    // first and last invoice days at 32 and 36. A day of 0 means there were no invoices, and those
    // date fields stay zero.
    Bytes r(kGatherSize, '\0');
    uint8_t* p = u8(r);
    Bytes c = digitsToBcd(code, 10);
    std::memcpy(p, c.data(), 10);
    putLE32(p + 12, first);
    putLE32(p + 16, last);
    int cnt[4] = {};
    uint64_t normal = 0, refund = 0;
    int firstDay = 0, lastDay = 0;
    for (const Inv& v : invs) {
        if (v.kind >= 1 && v.kind <= 3) ++cnt[v.kind];
        if (v.kind == 1) normal += v.amount;
        if (v.kind == 2) refund += v.amount;
        int day = static_cast<int>(v.issued / 1000000);
        if (!firstDay || day < firstDay) firstDay = day;
        if (day > lastDay) lastDay = day;
    }
    p[20] = static_cast<uint8_t>(std::min(cnt[1], 255));
    p[21] = static_cast<uint8_t>(std::min(cnt[2], 255));
    p[22] = static_cast<uint8_t>(std::min(cnt[3], 255));
    putLE32(p + 24, static_cast<uint32_t>(normal));
    putLE32(p + 28, static_cast<uint32_t>(refund));
    if (firstDay) putDate(p + 32, firstDay);
    if (lastDay) putDate(p + 36, lastDay);
    return r;
}

}  // namespace

// ---------------------------------------------------------------- open / create

Device::Device(sqlite3* db) : db_(db) {}
// The Device owns the connection; create() relies on this when it resets its Device before
// unlinking the file.
Device::~Device() { sqlite3_close(db_); }

static sqlite3* openDb(const std::string& path, int flags, std::string* err) {
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can return a handle even when it fails, so it is closed on that path as
    // well.
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (err) *err = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 10 s for another connection's lock. WAL with synchronous=FULL makes each
    // committed operation durable before the call returns.
    sqlite3_busy_timeout(db, 10000);
    try {
        execSql(db, "PRAGMA journal_mode=WAL");
        execSql(db, "PRAGMA synchronous=FULL");
    } catch (const StoreError& e) {
        if (err) *err = e.what();
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

std::unique_ptr<Device> Device::open(const std::string& path, std::string* err) {
    struct stat st {};
    // Requires an existing regular file. Opening READWRITE without CREATE never makes a new file,
    // and FULLMUTEX serialises use of the connection from several threads.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        if (err) *err = "no device state file: " + path;
        return nullptr;
    }
    sqlite3* db = openDb(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, err);
    if (!db) return nullptr;
    try {
        Stmt s(db, "SELECT v FROM meta WHERE k='format'");
        if (!s.step() || s.text(0) != kFormat) throw StoreError("not a device state file");
    } catch (const StoreError& e) {
        if (err) *err = path + ": " + e.what();
        sqlite3_close(db);
        return nullptr;
    }
    return std::unique_ptr<Device>(new Device(db));
}

static Bytes itemArea(const std::vector<TaxItem>& items) {
    // kTaxInfoSize layout: count in byte 0, then entries from offset 2 holding index, 4 BCD code
    // bytes at 1, LE16 rate at 6 and two 20-byte names at 8 and 28. describe() and itemIndexes
    // read the same offsets.
    Bytes a(kTaxInfoSize, '\0');
    uint8_t* p = u8(a);
    int n = static_cast<int>(std::min<size_t>(items.size(), 6));
    p[0] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) {
        uint8_t* it = p + 2 + i * kTaxItemSize;
        it[0] = static_cast<uint8_t>(items[static_cast<size_t>(i)].index);
        Bytes code = digitsToBcd(items[static_cast<size_t>(i)].code, 4);
        std::memcpy(it + 1, code.data(), 4);
        putLE16(it + 6, static_cast<uint16_t>(items[static_cast<size_t>(i)].rate));
        putText(it + 8, 20, items[static_cast<size_t>(i)].nameGbk);
        putText(it + 28, 20, items[static_cast<size_t>(i)].nameEn);
    }
    return a;
}

static Bytes billArea(const std::vector<int>& hh) {
    // Household numbers are reduced modulo 10000 and stored as two BCD bytes; the area always has
    // the full kBillIdSize whatever the count.
    Bytes b(2 + kBillIdSize, '\0');
    int n = static_cast<int>(std::min<size_t>(hh.size(), 100));
    putLE16(u8(b), static_cast<uint16_t>(n));
    for (int i = 0; i < n; ++i) {
        int v = hh[static_cast<size_t>(i)] % 10000;
        b[2 + 2 * i] = static_cast<char>(bcdByte(v / 100));
        b[3 + 2 * i] = static_cast<char>(bcdByte(v % 100));
    }
    return b;
}

bool Device::create(const std::string& path, const Provision& p, std::string* err) {
    struct stat st {};
    // All checks and key generation happen before any file exists, so failing input never leaves a
    // file behind.
    if (::stat(path.c_str(), &st) == 0) {
        if (err) *err = "state file exists already: " + path;
        return false;
    }
    if (p.taxpayerId.empty() || p.taxpayerId.size() > 20) {
        if (err) *err = "taxpayer identification number must have 1 to 20 characters";
        return false;
    }
    if (p.taxpayerNameGbk.empty() || p.taxpayerNameGbk.size() > 199) {
        if (err) *err = "taxpayer name must have 1 to 199 bytes";
        return false;
    }
    if (p.items.size() > 6) {
        if (err) *err = "at most 6 tax items";
        return false;
    }
    for (const TaxItem& it : p.items)
        if (it.index < 1 || it.index > 255 || it.nameGbk.size() > 20 || it.nameEn.size() > 20) {
            if (err) *err = "tax item index must be 1..255, names at most 20 bytes";
            return false;
        }
    if (p.households.size() > 100) {
        if (err) *err = "at most 100 households";
        return false;
    }
    if (!validDate(p.deadline) || !validDate(p.appStart) || !validDate(p.appExpiry)) {
        if (err) *err = "invalid date";
        return false;
    }
    if (!p.officeKey.empty() && p.officeKey.size() != 16) {
        if (err) *err = "office key must be 16 bytes";
        return false;
    }
    // An RSA key of rsaBits bits; declarationRecord and esign need 128-byte results, so only a
    // 1024-bit key gives working declarations.
    std::string pem = generateRsaPem(p.rsaBits);
    Bytes taxKey = randomBytes(32);
    Bytes officeKey = p.officeKey.empty() ? randomBytes(16) : p.officeKey;
    if (pem.empty() || taxKey.size() != 32 || officeKey.size() != 16) {
        if (err) *err = "key generation failed";
        return false;
    }
    // The file holds the card's private key: owner-only from the start.
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    // O_EXCL also fails if the file appeared after the stat check above.
    if (fd < 0) {
        if (err) *err = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    // Opens without FULLMUTEX; this connection is used only inside create() and the initialise()
    // call.
    sqlite3* db = openDb(path, SQLITE_OPEN_READWRITE, err);
    if (!db) return false;
    std::unique_ptr<Device> dev(new Device(db));
    try {
        Tx tx(db);
        execSql(db, kSchema);
        Ctx c(db);
        c.set("format", kFormat);
        // Factory area: machine number as 8 BCD bytes, production date at 8, then hardware and
        // software texts of 18 bytes each at 12 and 30.
        Bytes f(kFactorySize, '\0');
        Bytes mn = digitsToBcd(p.machineNo, 8);
        std::memcpy(u8(f), mn.data(), 8);
        putDate(u8(f) + 8, p.productionDate);
        putText(u8(f) + 12, 18, p.hardwareVersion);
        putText(u8(f) + 30, 18, p.softwareVersion);
        c.set("factory", f);

        // User area layout shared with issue, applyMonitor, updateUserInfo and describe: card
        // number 0, password 8, validity dates 16 and 20, name 24 (200 bytes), taxpayer code 224,
        // id 232 (20 bytes), tax office BE32 252, declare method 256, deadline 257, single, month
        // and refund limits at 264, 268 and 272.
        Bytes u(kUserSize, '\0');
        uint8_t* q = u8(u);
        Bytes cn = digitsToBcd(p.cardNo, 8), pw = digitsToBcd(p.cardPassword, 8),
              tc = digitsToBcd(p.taxpayerCode, 8);
        std::memcpy(q, cn.data(), 8);
        std::memcpy(q + 8, pw.data(), 8);
        putDate(q + 16, p.appStart);
        putDate(q + 20, p.appExpiry);
        putText(q + 24, 200, p.taxpayerNameGbk);
        std::memcpy(q + 224, tc.data(), 8);
        putText(q + 232, 20, p.taxpayerId);
        putBE32(q + 252, p.taxOffice);
        q[256] = static_cast<uint8_t>(p.declareMethod);
        putDate(q + 257, p.deadline);
        putLE32(q + 264, p.singleLimit);
        putLE32(q + 268, p.monthLimit);
        putLE32(q + 272, p.refundLimit);
        // The card data go under card_* keys only; initialise() copies them to the working keys.
        c.set("card_user", u);
        c.set("card_items", itemArea(p.items));
        c.set("card_bills", billArea(p.households));
        c.setNum("cycle", p.cycle);
        c.setNum("medium", p.medium);
        c.setNum("timeout_days", p.timeoutDays);
        c.setNum("saler", 0);
        c.setNum("clock_offset", 0);
        c.set("office_key", officeKey);
        c.set("taxcode_key", taxKey);
        c.set("rsa_key", pem);
        c.setNum("initialised", 0);
        // Every roll starts on the user card with next=first. A bad range throws StoreError, which
        // rolls back the transaction and removes the file below.
        for (const Roll& r : p.rolls) {
            if (r.first == 0 || r.first > r.last) throw StoreError("invalid roll range");
            Stmt s(db, "INSERT INTO rolls(place, code, first, last, next) VALUES('user', ?, ?, ?, ?)");
            s.bindText(1, digitsOnlyCode(r.code)).bind(2, r.first).bind(3, r.last).bind(4, r.first).exec();
        }
        tx.commit();
    } catch (const StoreError& e) {
        if (err) *err = e.what();
        dev.reset();
        ::unlink(path.c_str());
        return false;
    }
    // Initialisation runs as its own device operation after the commit, so if it fails the file
    // stays as a valid, uninitialised device.
    if (p.initialise && dev->initialise() != kOk) {
        if (err) *err = "initialisation failed";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- operation frame

template <typename F>
static int runOp(sqlite3* db, F&& body) {
    // Failing to start the transaction, for example on a lock still held after the busy timeout,
    // returns 37, the code the file treats as a fiscal memory error.
    try {
        execSql(db, "BEGIN IMMEDIATE");
    } catch (const StoreError&) {
        return 37;  // fiscal memory error
    }
    bool committed = false;
    auto rollback = [&] {
        if (!committed) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    };
    try {
        Ctx c(db);
        // An injected fault commits so that its counter change persists, and the body never runs.
        if (int f = c.takeFault()) {
            execSql(db, "COMMIT");
            committed = true;
            return f;
        }
        // A non-zero code rolls back everything the body wrote. Bodies that must keep state on
        // failure commit part-way themselves, as writeDeclare does.
        int rc = body(c);
        if (rc == kOk) {
            execSql(db, "COMMIT");
            committed = true;
        } else {
            rollback();
        }
        return rc;
    } catch (const Fail& f) {
        rollback();
        return f.code;
    } catch (const std::exception&) {
        rollback();
        return 37;
    }
}

// ---------------------------------------------------------------- reading

int Device::factoryInfo(uint8_t* out) {
    // Needs no initialisation, so the factory area can be read on a fresh device.
    return runOp(db_, [&](Ctx& c) {
        Bytes f = c.blob("factory");
        if (f.size() != static_cast<size_t>(kFactorySize)) return 37;
        std::memcpy(out, f.data(), kFactorySize);
        return 0;
    });
}

int Device::userInfo(uint8_t* out) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        Bytes u = c.user();
        std::memcpy(out, u.data(), kUserSize);
        return 0;
    });
}

int Device::taxInfo(uint8_t* count, uint8_t* area) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        Bytes a = c.blob("items");
        if (a.size() != static_cast<size_t>(kTaxInfoSize)) return 37;
        std::memcpy(area, a.data(), kTaxInfoSize);
        *count = static_cast<uint8_t>(a[0]);
        return 0;
    });
}

int Device::dateTime(uint8_t* out) {
    return runOp(db_, [&](Ctx& c) {
        // After the seven BCD stamp bytes, byte 7 holds the weekday as tm_wday, where 0 is Sunday.
        std::tm t = c.now();
        putStamp7(out, c.stamp());
        out[7] = static_cast<uint8_t>(t.tm_wday);
        return 0;
    });
}

int Device::status(uint8_t* out) {
    return runOp(db_, [&](Ctx& c) {
        // Codes: 1 uninitialised, 3 locked, 4 when unused numbers exist on the card, in memory or
        // on the user card, 2 when none are left.
        if (!c.initialised())
            *out = 1;
        else if (c.num("locked"))
            *out = 3;
        else
            *out = (c.currentRoll() || c.userRollsLeft()) ? 4 : 2;
        return 0;
    });
}

int Device::currentNumber(uint32_t* out) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        const auto roll = c.currentRoll();
        if (!roll) return c.noCurrentCode();
        *out = roll->next;
        return 0;
    });
}

int Device::invoiceCode(uint8_t* out) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        const auto roll = c.currentRoll();
        if (!roll) return c.noCurrentCode();
        // A 12-byte field: the code's 10 BCD bytes followed by two zero bytes.
        std::memset(out, 0, 12);
        Bytes b = digitsToBcd(roll->code, 10);
        std::memcpy(out, b.data(), 10);
        return 0;
    });
}

int Device::billIds(uint16_t* count, uint8_t* entries) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        Bytes b = c.blob("bills");
        if (b.size() != static_cast<size_t>(2 + kBillIdSize)) return 37;
        *count = getLE16(u8(b));
        std::memcpy(entries, b.data() + 2, kBillIdSize);
        return 0;
    });
}

int Device::declareCycMedia(uint8_t* cycle, uint8_t* medium) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        *cycle = static_cast<uint8_t>(c.num("cycle"));
        *medium = static_cast<uint8_t>(c.num("medium"));
        return 0;
    });
}

int Device::selfCheck(int32_t out[8]) {
    return runOp(db_, [&](Ctx& c) {
        // A clock the box cannot hold shows as a CLOCK failure.
        int clockBad = validDate(c.today()) ? 0 : 1;
        for (int i = 0; i < 8; ++i) out[i] = 0;
        out[4] = clockBad;
        return 0;
    });
}

// ---------------------------------------------------------------- issuing

namespace {

struct Parsed {
    int household = 0;
    Bytes payer, lines, slots;
    uint32_t total = 0;
};

// Invoice layout: household LE16 at 0, payer up to 200 bytes at 2 (ending at the first NUL), line
// count LE16 at 202, lines of kLineSize from 204. In each line, byte 24 is the tax item index and
// offset 28 the LE32 amount. Index 0 goes to slot 0; any other index goes to its position in the
// device item table. Example: items [5,7] and a line with index 7 and amount 1000 add 1000 to slot
// 1.
Parsed parseInvoice(Ctx& c, const uint8_t* rec) {
    Parsed p;
    p.household = getLE16(rec);
    const uint8_t* payer = rec + 2;
    size_t plen = 0;
    while (plen < 200 && payer[plen]) ++plen;
    p.payer.assign(reinterpret_cast<const char*>(payer), plen);
    int n = getLE16(rec + 202);
    // Checked before any line is read, so the record only needs to hold as many lines as it
    // declares.
    if (n > kLineMax) throw Fail{kBadLength};
    if (p.household != 0) {
        std::vector<int> hh = c.households("bills");
        if (std::find(hh.begin(), hh.end(), p.household) == hh.end()) throw Fail{kBadHousehold};
    }
    std::vector<int> idx = c.itemIndexes();
    uint64_t slot[6] = {};
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t* l = rec + 204 + i * kLineSize;
        int sm = l[24];
        uint32_t amt = getLE32(l + 28);
        int k = 0;
        if (sm != 0) {
            auto it = std::find(idx.begin(), idx.end(), sm);
            if (it == idx.end()) throw Fail{kBadTaxItem};
            k = static_cast<int>(it - idx.begin());
        }
        // Sums are kept in 64 bits so that an overflow is caught below before narrowing to 32
        // bits.
        slot[k] += amt;
        total += amt;
    }
    if (total > 0xFFFFFFFFull) throw Fail{kOverflow};
    if (total == 0) throw Fail{kZeroAmount};
    p.total = static_cast<uint32_t>(total);
    p.lines.assign(reinterpret_cast<const char*>(rec + 204), static_cast<size_t>(n) * kLineSize);
    p.slots.assign(24, '\0');
    for (int k = 0; k < 6; ++k) putLE32(u8(p.slots) + 4 * k, static_cast<uint32_t>(slot[k]));
    return p;
}

uint64_t monthSum(Ctx& c, int kind, long long stamp) {
    // issued/100000000 is YYYYMM, so this sums one kind's amounts over the calendar month of
    // `stamp`.
    Stmt s(c.db, "SELECT COALESCE(SUM(amount),0) FROM invoices WHERE kind=? AND issued/100000000=?");
    s.bind(1, kind).bind(2, stamp / 100000000);
    s.step();
    return static_cast<uint64_t>(s.i64(0));
}

Bytes taxControlCode(Ctx& c, const std::string& code, uint32_t number, long long stamp,
                     uint32_t amount, int kind) {
    // The message is the code text, then 13 bytes (number and amount LE32, kind, and LE32 of the
    // stamp's last 8 digits, DDhhmmss), then the stamp in decimal. The HMAC with taxcode_key is
    // cut to 8 bytes, so anyone holding the key can recompute it from the stored fields.
    Bytes msg = code;
    uint8_t buf[13];
    putLE32(buf, number);
    putLE32(buf + 4, amount);
    buf[8] = static_cast<uint8_t>(kind);
    putLE32(buf + 9, static_cast<uint32_t>(stamp % 100000000));
    msg.append(reinterpret_cast<char*>(buf), sizeof buf);
    msg += std::to_string(stamp);
    Bytes h = hmacSha256(c.blob("taxcode_key"), msg);
    if (h.size() < 8) throw Fail{37};
    return h.substr(0, 8);
}

}  // namespace

// Shared by normal invoices and refunds. Checks run in order: initialisation, lock, deadline,
// invoice body, refund target, limits and then the roll, so a rejected invoice never consumes a
// number.
static int issue(sqlite3* db, int kind, uint32_t refundedNo, const uint8_t* rec, uint8_t* result,
                 bool* crash) {
    return runOp(db, [&](Ctx& c) {
        c.needInit();
        Bytes user = c.user();
        if (c.num("locked")) return static_cast<int>(kCardLocked);
        long long stamp = c.stamp();
        int deadline = getDate(u8(user) + 257);
        // A zero deadline means none. Only the day is compared, so invoices can still be issued on
        // the deadline day itself.
        if (deadline && stamp / 1000000 > deadline) return static_cast<int>(kPastDeadline);
        Parsed p = parseInvoice(c, rec);

        long long refundedId = 0;
        if (kind == 2) {
            // Numbers can repeat under different codes, so the newest row with this number is
            // taken. A void target gives kAlreadyVoid, a refund gives kNoSuchInvoice, an already
            // refunded one kAlreadyRefunded, and a refund larger than the original
            // kOverSingleLimit.
            Stmt s(c.db, "SELECT id, kind, refunded_by, amount FROM invoices WHERE number=? "
                         "ORDER BY id DESC LIMIT 1");
            s.bind(1, refundedNo);
            if (s.step()) {
                int k = static_cast<int>(s.i64(1));
                if (k == 3) return static_cast<int>(kAlreadyVoid);
                if (k == 2) return static_cast<int>(kNoSuchInvoice);
                if (s.i64(2) != 0) return static_cast<int>(kAlreadyRefunded);
                if (p.total > static_cast<uint64_t>(s.i64(3))) return static_cast<int>(kOverSingleLimit);
                refundedId = s.i64(0);
            } else {
                // A number out of one of this box's rolls that was never issued is bogus; a
                // number from elsewhere (old forms, another box) cannot be checked here.
                Stmt r(c.db, "SELECT 1 FROM rolls WHERE place<>'user' AND first<=? AND last>=?");
                r.bind(1, refundedNo).bind(2, refundedNo);
                if (r.step()) return static_cast<int>(kNoSuchInvoice);
            }
        }
        // A zero limit means no limit. The month limits count only invoices of the same kind in
        // the current month.
        uint32_t single = getLE32(u8(user) + 264), month = getLE32(u8(user) + 268),
                 refund = getLE32(u8(user) + 272);
        if (single && p.total > single) return static_cast<int>(kOverSingleLimit);
        if (kind == 1 && month && monthSum(c, 1, stamp) + p.total > month)
            return static_cast<int>(kOverMonthLimit);
        if (kind == 2 && refund && monthSum(c, 2, stamp) + p.total > refund)
            return static_cast<int>(kOverRefundLimit);

        const auto roll = c.currentRoll();
        if (!roll) return c.noCurrentCode();
        // The invoice takes the roll's next number; the roll is used up once next passes last.
        const auto& [rollId, code, number] = *roll;
        Bytes tcc = taxControlCode(c, code, number, stamp, p.total, kind);
        {
            Stmt s(c.db,
                   "INSERT INTO invoices(code, number, kind, issued, amount, taxcode, refunded_no, "
                   "household, saler, payer, lines, slots, roll_id) "
                   "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
            s.bindText(1, code).bind(2, number).bind(3, kind).bind(4, stamp).bind(5, p.total);
            s.bind(6, tcc).bind(7, kind == 2 ? refundedNo : 0).bind(8, p.household);
            s.bind(9, c.num("saler")).bind(10, p.payer).bind(11, p.lines).bind(12, p.slots);
            s.bind(13, rollId).exec();
        }
        {
            Stmt s(c.db, "UPDATE rolls SET next=next+1 WHERE id=?");
            s.bind(1, rollId).exec();
        }
        // Marks the original with the refund's number, so a second refund of it fails with
        // kAlreadyRefunded.
        if (refundedId) {
            Stmt s(c.db, "UPDATE invoices SET refunded_by=? WHERE id=?");
            s.bind(1, number).bind(2, refundedId).exec();
        }
        // The flag is set inside the transaction, which runOp commits because the body returns 0;
        // the caller then ends the process after the invoice is durable.
        if (c.num("fault_crash")) {
            c.del("fault_crash");
            *crash = true;
        }
        // Result layout: number LE32 at 0, machine number at 4..11, taxpayer name at 12..211,
        // taxpayer id at 212..231, tax-control code at 232..239, stamp at 240..246.
        std::memset(result, 0, kResultSize);
        putLE32(result, number);
        Bytes f = c.blob("factory");
        std::memcpy(result + 4, f.data(), 8);
        std::memcpy(result + 12, user.data() + 24, 200);
        std::memcpy(result + 212, user.data() + 232, 20);
        std::memcpy(result + 232, tcc.data(), 8);
        putStamp7(result + 240, stamp);
        return 0;
    });
}

static void powerLoss() {
    // The invoice is committed; the box loses power before answering.
    ::raise(SIGKILL);
    ::_exit(137);
}

int Device::makeInvoice(const uint8_t* invoice, uint8_t* result) {
    // The result is built in a local buffer and copied out only on success, so the caller's buffer
    // is untouched on any error code.
    uint8_t res[kResultSize];
    bool crash = false;
    int rc = issue(db_, 1, 0, invoice, res, &crash);
    if (crash) powerLoss();
    if (rc == kOk) std::memcpy(result, res, kResultSize);
    return rc;
}

int Device::refundInvoice(uint32_t refundedNo, const uint8_t* invoice, uint8_t* result) {
    uint8_t res[kResultSize];
    bool crash = false;
    int rc = issue(db_, 2, refundedNo, invoice, res, &crash);
    if (crash) powerLoss();
    if (rc == kOk) std::memcpy(result, res, kResultSize);
    return rc;
}

int Device::voidInvoice(uint32_t number) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        if (c.num("locked")) return static_cast<int>(kCardLocked);
        const auto roll = c.currentRoll();
        const bool have = roll.has_value();
        // Only the current roll's next number can be voided: the void invoice takes up that
        // number. For any other number the code tells an already void invoice apart from a number
        // that cannot be voided.
        if (!have || number != roll->next) {
            Stmt s(c.db, "SELECT kind FROM invoices WHERE number=? ORDER BY id DESC LIMIT 1");
            s.bind(1, number);
            if (s.step() && s.i64(0) == 3) return static_cast<int>(kAlreadyVoid);
            if (!have && !s.step()) return c.noCurrentCode();
            return static_cast<int>(kBadNumber);
        }
        long long stamp = c.stamp();
        // A void row has amount 0, an 8-byte zero tax-control code, household 0, empty payer and
        // lines, and 24 zero slot bytes, so addToDay counts it and adds no amounts.
        Stmt s(c.db,
               "INSERT INTO invoices(code, number, kind, issued, amount, taxcode, household, saler, "
               "payer, lines, slots, roll_id) VALUES(?,?,3,?,0,?,0,?,'','',?,?)");
        s.bindText(1, roll->code).bind(2, number).bind(3, stamp).bind(4, Bytes(8, '\0'));
        s.bind(5, c.num("saler")).bind(6, Bytes(24, '\0')).bind(7, roll->id).exec();
        Stmt u(c.db, "UPDATE rolls SET next=next+1 WHERE id=?");
        u.bind(1, roll->id).exec();
        return 0;
    });
}

// ---------------------------------------------------------------- distribution

namespace {
bool cardHasUnused(Ctx& c) {
    // True while the card still holds a roll with unused numbers; dispense and dispenseById refuse
    // in that case.
    Stmt s(c.db, "SELECT 1 FROM rolls WHERE place='card' AND next<=last LIMIT 1");
    return s.step();
}
bool firstUserRoll(Ctx& c, long long* id, std::string* code, uint32_t* first, uint32_t* last) {
    // Returns the roll's next number as its first, so only its unused part is handed on.
    Stmt s(c.db, "SELECT id, code, next, last FROM rolls WHERE place='user' AND next<=last "
                 "ORDER BY code, first LIMIT 1");
    if (!s.step()) return false;
    *id = s.i64(0);
    *code = s.text(1);
    *first = static_cast<uint32_t>(s.i64(2));
    *last = static_cast<uint32_t>(s.i64(3));
    return true;
}
void moveRoll(Ctx& c, long long id, const char* place) {
    Stmt s(c.db, "UPDATE rolls SET place=?, moved=? WHERE id=?");
    // Records the device stamp of the move in `moved`.
    s.bindText(1, place).bind(2, c.stamp()).bind(3, id).exec();
}
}  // namespace

int Device::dispense(uint8_t* roll20) {
    return runOp(db_, [&](Ctx& c) {
        // The whole lowest user roll moves to the card, and only when the card has no unused
        // numbers left.
        c.needInit();
        if (cardHasUnused(c)) return static_cast<int>(kCardHasInvoices);
        long long id;
        std::string code;
        uint32_t first, last;
        if (!firstUserRoll(c, &id, &code, &first, &last)) return static_cast<int>(kNoRollOnUserCard);
        moveRoll(c, id, "card");
        Bytes r = rollRecord(code, first, last);
        std::memcpy(roll20, r.data(), kRollSize);
        return 0;
    });
}

int Device::dispenseById(uint8_t* roll20, uint32_t first, uint32_t last) {
    // Takes a user roll that still holds all of first..last unused and splits it. Example: roll
    // 1..100 with request 20..30 leaves user rows 1..19 and 31..100, and the original row becomes
    // card roll 20..30 with next=20.
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        if (first == 0 || first > last) return static_cast<int>(kBadNumber);
        if (cardHasUnused(c)) return static_cast<int>(kCardHasInvoices);
        if (!c.userRollsLeft()) return static_cast<int>(kNoRollOnUserCard);
        Stmt s(c.db, "SELECT id, code, next, last FROM rolls WHERE place='user' AND next<=? "
                     "AND last>=? ORDER BY code, first LIMIT 1");
        s.bind(1, first).bind(2, last);
        if (!s.step()) return static_cast<int>(kBadNumber);
        long long id = s.i64(0);
        std::string code = s.text(1);
        uint32_t rf = static_cast<uint32_t>(s.i64(2)), rl = static_cast<uint32_t>(s.i64(3));
        // The parts before and after the chosen numbers stay on the user card.
        if (rf < first) {
            Stmt i(c.db, "INSERT INTO rolls(place, code, first, last, next) VALUES('user',?,?,?,?)");
            i.bindText(1, code).bind(2, rf).bind(3, first - 1).bind(4, rf).exec();
        }
        if (rl > last) {
            Stmt i(c.db, "INSERT INTO rolls(place, code, first, last, next) VALUES('user',?,?,?,?)");
            i.bindText(1, code).bind(2, last + 1).bind(3, rl).bind(4, last + 1).exec();
        }
        Stmt u(c.db, "UPDATE rolls SET place='card', first=?, last=?, next=?, moved=? WHERE id=?");
        u.bind(1, first).bind(2, last).bind(3, first).bind(4, c.stamp()).bind(5, id).exec();
        Bytes r = rollRecord(code, first, last);
        std::memcpy(roll20, r.data(), kRollSize);
        return 0;
    });
}

int Device::dispenseToStorage(uint8_t* roll20) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        long long id;
        std::string code;
        uint32_t first, last;
        if (!firstUserRoll(c, &id, &code, &first, &last)) return static_cast<int>(kNoRollOnUserCard);
        Stmt s(c.db, "SELECT COUNT(*) FROM rolls WHERE place='memory' AND next<=last");
        s.step();
        // Fiscal memory holds at most 8 rolls with unused numbers. Unlike dispense, this path does
        // not check the card.
        if (s.i64(0) >= 8) return static_cast<int>(kMemoryFull);
        moveRoll(c, id, "memory");
        Bytes r = rollRecord(code, first, last);
        std::memcpy(roll20, r.data(), kRollSize);
        return 0;
    });
}

int Device::buyInvoice(const uint8_t* data, int length) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Purchase layout: code as 10 BCD bytes, first LE32 at 10, last at 14, and a MAC at 18
        // over the card number plus bytes 0..17, made with the office key. makePurchase builds the
        // same layout.
        if (length != kPurchaseSize) return static_cast<int>(kBadLength);
        Bytes user = c.user();
        Bytes signedPart = user.substr(0, 8) + Bytes(reinterpret_cast<const char*>(data), 18);
        if (mac4(c.blob("office_key"), signedPart) != Bytes(reinterpret_cast<const char*>(data) + 18, 4))
            return static_cast<int>(kUserCardMac);
        std::string code = bcdToDigits(data, 10);
        uint32_t first = getLE32(data + 10), last = getLE32(data + 14);
        if (first == 0 || first > last) return static_cast<int>(kBadNumber);
        // Matches any stored roll of the same code whose range overlaps first..last, in any place.
        Stmt s(c.db, "SELECT 1 FROM rolls WHERE code=? AND first<=? AND last>=?");
        s.bindText(1, code).bind(2, last).bind(3, first);
        if (s.step()) return 58;  // these numbers were written to the card before
        Stmt i(c.db, "INSERT INTO rolls(place, code, first, last, next) VALUES('user',?,?,?,?)");
        i.bindText(1, code).bind(2, first).bind(3, last).bind(4, first).exec();
        return 0;
    });
}

// ---------------------------------------------------------------- streams

namespace {
// Delivers a stream operation's records, numbered from 1, once it succeeded.
template <typename Items, typename ToRecord>
int emitRecords(int rc, const Items& items, const Emit& emit, ToRecord toRecord) {
    // Runs after runOp has committed, so records reach the callback outside the transaction; a
    // failing code emits nothing.
    if (rc == kOk)
        for (size_t i = 0; i < items.size(); ++i) emit(i + 1, toRecord(items[i]));
    return rc;
}
}  // namespace

namespace {
// The issued invoices numbered first..last; noneCode when there are none.
int invoiceRange(sqlite3* db, uint32_t first, uint32_t last, int noneCode, std::vector<Inv>& invs) {
    // Numbers are matched across all codes, so one range can return invoices from several rolls.
    return runOp(db, [&](Ctx& c) {
        c.needInit();
        if (first > last) return static_cast<int>(kBadNumber);
        invs = queryInv(c.db, "number BETWEEN ? AND ?", first, last);
        return invs.empty() ? noneCode : 0;
    });
}
}  // namespace

int Device::invoicesByNumber(uint32_t first, uint32_t last, const Emit& emit) {
    std::vector<Inv> invs;
    const int rc = invoiceRange(db_, first, last, kNoSuchInvoice, invs);
    return emitRecords(rc, invs, emit, [&](const auto& r) { return invRecord(r); });
}

int Device::invoicesByDate(int from, int to, const Emit& emit) {
    std::vector<Inv> invs;
    int rc = runOp(db_, [&](Ctx& c) {
        c.needInit();
        // A reversed range reports kOverflow; a range with no invoices reports kNoInvoiceData.
        if (from > to) return static_cast<int>(kOverflow);
        invs = queryInv(c.db, "issued/1000000 BETWEEN ? AND ?", from, to);
        return invs.empty() ? static_cast<int>(kNoInvoiceData) : 0;
    });
    return emitRecords(rc, invs, emit, [&](const auto& r) { return invRecord(r); });
}

int Device::dayTrade(int from, int to, const Emit& emit) {
    std::vector<std::pair<int, Day>> days;
    int rc = runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Unlike the network variants, an empty range succeeds and emits no records.
        if (from > to) return static_cast<int>(kOverflow);
        days = daysOf(queryInv(c.db, "issued/1000000 BETWEEN ? AND ?", from, to));
        return 0;
    });
    return emitRecords(rc, days, emit, [&](const auto& r) { return dayRecord(r.first, r.second); });
}

int Device::rollSummary(uint32_t selector, uint8_t* out40) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // `selector` is an invoice number. The newest dispensed roll whose range contains it is
        // summarised over all of its invoices; "?>=0" with 0 only fills queryInv's second
        // placeholder.
        Stmt s(c.db, "SELECT id, code, first, last FROM rolls WHERE place<>'user' AND first<=? "
                     "AND last>=? ORDER BY id DESC LIMIT 1");
        s.bind(1, selector).bind(2, selector);
        if (!s.step()) return static_cast<int>(kNoSuchInvoice);
        std::vector<Inv> invs = queryInv(c.db, "roll_id=? AND ?>=0", s.i64(0), 0);
        Bytes r = gatherRecord(s.text(1), static_cast<uint32_t>(s.i64(2)),
                               static_cast<uint32_t>(s.i64(3)), invs);
        std::memcpy(out40, r.data(), kGatherSize);
        return 0;
    });
}

int Device::dispensedRolls(const Emit& emit) {
    std::vector<Bytes> recs;
    int rc = runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Each record carries next instead of first, i.e. the unused rest of the roll, in the same
        // order currentRoll uses.
        Stmt s(c.db, "SELECT code, next, last FROM rolls WHERE place IN ('card','memory') AND "
                     "next<=last ORDER BY place='memory', code, first");
        while (s.step())
            recs.push_back(rollRecord(s.text(0), static_cast<uint32_t>(s.i64(1)),
                                      static_cast<uint32_t>(s.i64(2))));
        return recs.empty() ? static_cast<int>(kNoDispensed) : 0;
    });
    return emitRecords(rc, recs, emit, [](const auto& r) { return r; });
}

int Device::detailsByNumber(uint32_t first, uint32_t last, const Emit& emit) {
    std::vector<Inv> invs;
    const int rc = invoiceRange(db_, first, last, kNoValidData, invs);
    return emitRecords(rc, invs, emit, [&](const auto& r) { return detailRecord(r); });
}

int Device::netInvoiceUse(int from, int to, const Emit& emit) {
    std::vector<Bytes> recs;
    int rc = runOp(db_, [&](Ctx& c) {
        c.needInit();
        if (from > to) return static_cast<int>(kOverflow);
        // The start moves back to the beginning of the undeclared period when that is earlier.
        // Each roll with invoices in the range gets one summary over just those invoices.
        int start = std::min(from, c.periodStart(to));
        Stmt s(c.db, "SELECT DISTINCT r.id, r.code, r.first, r.last FROM rolls r JOIN invoices i "
                     "ON i.roll_id=r.id WHERE i.issued/1000000 BETWEEN ? AND ? ORDER BY r.id");
        s.bind(1, start).bind(2, to);
        while (s.step()) {
            Stmt q(c.db, (std::string("SELECT ") + kInvCols +
                          " FROM invoices WHERE roll_id=? AND issued/1000000 BETWEEN ? AND ? "
                          "ORDER BY id").c_str());
            q.bind(1, s.i64(0)).bind(2, start).bind(3, to);
            std::vector<Inv> invs;
            while (q.step()) invs.push_back(readInv(q));
            recs.push_back(gatherRecord(s.text(1), static_cast<uint32_t>(s.i64(2)),
                                        static_cast<uint32_t>(s.i64(3)), invs));
        }
        return recs.empty() ? static_cast<int>(kNoValidData) : 0;
    });
    return emitRecords(rc, recs, emit, [](const auto& r) { return r; });
}

int Device::netDayTrade(int date, const Emit& emit) {
    std::vector<std::pair<int, Day>> days;
    int rc = runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Covers the undeclared period from its start up to `date`.
        days = daysOf(queryInv(c.db, "issued/1000000 BETWEEN ? AND ?", c.periodStart(date), date));
        return days.empty() ? static_cast<int>(kNoValidData) : 0;
    });
    return emitRecords(rc, days, emit, [&](const auto& r) { return dayRecord(r.first, r.second); });
}

int Device::netDetails(int date, uint32_t* count, const Emit& emit) {
    std::vector<Inv> invs;
    int rc = runOp(db_, [&](Ctx& c) {
        c.needInit();
        invs = queryInv(c.db, "issued/1000000 BETWEEN ? AND ?", c.periodStart(date), date);
        return invs.empty() ? static_cast<int>(kNoValidData) : 0;
    });
    // `count` is written only on success, before any record is emitted.
    if (rc == kOk) {
        *count = static_cast<uint32_t>(invs.size());
        for (size_t i = 0; i < invs.size(); ++i) emit(i + 1, detailRecord(invs[i]));
    }
    return rc;
}

// ---------------------------------------------------------------- declaration

namespace {

Bytes declarationRecord(Ctx& c, int start, int end, int status) {
    // Layout: card number 0, start 8, end 12, normal count LE32 16, refund and void counts LE16 20
    // and 22, item indexes 24..29, per-slot normal sums 32 and refund sums 56, totals 80 and 84,
    // status 88. A MAC over 0..88 goes at 89, an RSA signature over 0..92 at 93 (128 bytes), and
    // the XOR of bytes 0..220 at 221.
    Bytes r(kDeclareSize, '\0');
    uint8_t* p = u8(r);
    Bytes user = c.user();
    std::memcpy(p, user.data(), 8);
    putDate(p + 8, start);
    putDate(p + 12, end);
    std::vector<Inv> invs = queryInv(c.db, "issued/1000000 BETWEEN ? AND ?", start, end);
    Day d;
    for (const Inv& v : invs) addToDay(d, v);
    putLE32(p + 16, static_cast<uint32_t>(d.normal));
    putLE16(p + 20, static_cast<uint16_t>(std::min(d.refund, 65535)));
    putLE16(p + 22, static_cast<uint16_t>(std::min(d.voided, 65535)));
    std::vector<int> idx = c.itemIndexes();
    uint64_t tn = 0, tr = 0;
    for (int k = 0; k < 6; ++k) {
        if (k < static_cast<int>(idx.size())) p[24 + k] = static_cast<uint8_t>(idx[static_cast<size_t>(k)]);
        putLE32(p + 32 + 4 * k, static_cast<uint32_t>(d.normalAmt[k]));
        putLE32(p + 56 + 4 * k, static_cast<uint32_t>(d.refundAmt[k]));
        tn += d.normalAmt[k];
        tr += d.refundAmt[k];
    }
    putLE32(p + 80, static_cast<uint32_t>(tn));
    putLE32(p + 84, static_cast<uint32_t>(tr));
    p[88] = static_cast<uint8_t>(status);
    Bytes mac = mac4(c.blob("office_key"), r.substr(0, 89));
    std::memcpy(p + 89, mac.data(), 4);
    Bytes sig = rsaSignSha256(c.blob("rsa_key"), r.substr(0, 93));
    if (sig.size() != 128) throw Fail{37};
    std::memcpy(p + 93, sig.data(), 128);
    uint8_t x = 0;
    for (int i = 0; i < 221; ++i) x ^= p[i];
    p[221] = x;
    return r;
}

// Checks of a new declaration ending at `date`.
void checkDeclareDate(Ctx& c, int date) {
    // Order matters for the code returned. Example: with a monthly cycle (1) the date must be its
    // month's last day and before today, so the current month cannot be declared on its own last
    // day.
    if (!validDate(date)) throw Fail{kOverflow};
    if (date > c.today()) throw Fail{kDeclareAfterToday};
    int last = c.lastDeclaredEnd();
    if (last && date < last) throw Fail{kDeclareBeforeLast};
    if (last && date == last) throw Fail{kAlreadyDeclared};
    if (c.num("cycle") == 1 && (date != lastDayOfMonth(date) || date >= c.today()))
        throw Fail{kMonthNotEnded};
}

void recordDeclaration(Ctx& c, const char* via, int date, int status) {
    // Any unconfirmed status 0 row is dropped first, so at most one network summary waits at a
    // time.
    int start = c.periodStart(date);
    Bytes rec = declarationRecord(c, start, date, status);
    Stmt d(c.db, "DELETE FROM declarations WHERE status=0");
    d.exec();
    Stmt s(c.db, "INSERT INTO declarations(via, start, end, status, record) VALUES(?,?,?,?,?)");
    s.bindText(1, via).bind(2, start).bind(3, date).bind(4, status).bind(5, rec).exec();
}

int cardFullCode(Ctx& c, bool declaration) {
    // Medium 1 reports a USB write error whatever the operation.
    if (c.num("medium") == 1) return kUsbWrite;
    return declaration ? kCardFull : kCardFullRestart;
}

int applyMonitor(Ctx& c, const uint8_t* m) {
    // Monitor layout: card number 0..7, declared end 8, new deadline 12, limits at 16, 20 and 24,
    // flag 28, and a MAC over 0..32 at 33. Zero fields change nothing.
    Bytes user = c.user();
    if (std::memcmp(m, user.data(), 8) != 0) return kBadSupervise;
    if (mac4(c.blob("office_key"), Bytes(reinterpret_cast<const char*>(m), 33)) !=
        Bytes(reinterpret_cast<const char*>(m) + 33, 4))
        return kTaxCardMac;
    int declEnd = getDate(m + 8);
    // The newest status 0 or 1 declaration with this end becomes confirmed (2) and is re-signed.
    // An end that is already confirmed is accepted again; an unknown end gives kBadSupervise.
    if (declEnd) {
        Stmt s(c.db, "SELECT id, start FROM declarations WHERE end=? AND status IN (0,1) "
                     "ORDER BY id DESC LIMIT 1");
        s.bind(1, declEnd);
        if (!s.step()) {
            Stmt done(c.db, "SELECT 1 FROM declarations WHERE end=? AND status=2");
            done.bind(1, declEnd);
            if (!done.step()) return kBadSupervise;
        } else {
            long long id = s.i64(0);
            Bytes rec = declarationRecord(c, static_cast<int>(s.i64(1)), declEnd, 2);
            Stmt u(c.db, "UPDATE declarations SET status=2, record=? WHERE id=?");
            u.bind(1, rec).bind(2, id).exec();
        }
    }
    int deadline = getDate(m + 12);
    // This check runs after the declaration update, but runOp rolls back on the non-zero code, so
    // that update is undone too.
    if (deadline && !validDate(deadline)) return kBadSupervise;
    if (deadline) putDate(u8(user) + 257, deadline);
    for (int k = 0; k < 3; ++k) {
        uint32_t v = getLE32(m + 16 + 4 * k);
        if (v) putLE32(u8(user) + 264 + 4 * k, v);
    }
    c.set("user", user);
    // Clears the lock that blocks issuing and voiding.
    c.del("locked");
    // The tax authority's deadline and limits are now newer than the user card's copy.
    c.setNum("monitor_applied", 1);
    return kOk;
}

}  // namespace

int Device::netSummary(int date, uint8_t* result260) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Stores a status 0 declaration; it does not count as declared until monitoring data
        // confirm it.
        checkDeclareDate(c, date);
        recordDeclaration(c, "net", date, 0);
        Stmt s(c.db, "SELECT record FROM declarations WHERE status=0 ORDER BY id DESC LIMIT 1");
        s.step();
        Bytes rec = s.blob(0);
        // A 260-byte reply: LE32 kSummarySize, then that many bytes of the record.
        std::memset(result260, 0, 260);
        putLE32(result260, kSummarySize);
        std::memcpy(result260 + 4, rec.data(), kSummarySize);
        return 0;
    });
}

int Device::declareData(int date, uint8_t* out224) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        if (!validDate(date)) return static_cast<int>(kOverflow);
        // The newest stored record wins, confirmed or written before unconfirmed. Without one, a
        // record is computed over the undeclared period and returned without being stored.
        Stmt s(c.db, "SELECT record FROM declarations WHERE end=? ORDER BY status>0 DESC, id DESC "
                     "LIMIT 1");
        s.bind(1, date);
        Bytes rec;
        if (s.step()) {
            rec = s.blob(0);
        } else {
            if (date > c.today()) return static_cast<int>(kDeclareAfterToday);
            rec = declarationRecord(c, c.periodStart(date), date, 0);
        }
        std::memcpy(out224, rec.data(), kDeclareSize);
        return 0;
    });
}

int Device::writeDeclare(int date) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        checkDeclareDate(c, date);
        // On a card-full fault the pending op 1 with its date and the fault counter are committed
        // part-way, then a new transaction starts, so runOp's rollback on the error code keeps
        // them.
        if (c.takeCardFull()) {
            Stmt s(c.db, "INSERT OR REPLACE INTO pending(id, op, a, b) VALUES(1, 1, ?, 0)");
            s.bind(1, date).exec();
            // The fault counter and the pending write persist; the declaration does not.
            execSql(c.db, "COMMIT");
            execSql(c.db, "BEGIN IMMEDIATE");
            return c.cardFaultCode(cardFullCode(c, true));
        }
        recordDeclaration(c, "card", date, 1);
        return 0;
    });
}

int Device::resumeWrite() {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        Stmt s(c.db, "SELECT op, a, b FROM pending WHERE id=1");
        // With no pending write the call reports kCancelled. The card-full fault can fire again
        // here; otherwise op 1 re-checks the date and writes the declaration, and ops 2 and 3 are
        // only cleared.
        if (!s.step()) return static_cast<int>(kCancelled);
        int op = static_cast<int>(s.i64(0)), a = static_cast<int>(s.i64(1));
        if (c.takeCardFull()) {
            execSql(c.db, "COMMIT");
            execSql(c.db, "BEGIN IMMEDIATE");
            return c.cardFaultCode(c.num("medium") == 1 ? static_cast<int>(kUsbWrite)
                                                        : static_cast<int>(kChangedCardFull));
        }
        if (op == 1) {
            checkDeclareDate(c, a);
            recordDeclaration(c, "card", a, 1);
        }
        execSql(c.db, "DELETE FROM pending");
        return 0;
    });
}

int Device::cancelWrite() {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        execSql(c.db, "DELETE FROM pending");
        return 0;
    });
}

int Device::writeCheck() {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        Stmt s(c.db, "SELECT 1 FROM invoices LIMIT 1");
        // Needs at least one invoice, and writes a pending op 2 only when the card-full fault
        // fires.
        if (!s.step()) return static_cast<int>(kNoValidData);
        if (c.takeCardFull()) {
            execSql(c.db, "INSERT OR REPLACE INTO pending(id, op, a, b) VALUES(1, 2, 0, 0)");
            execSql(c.db, "COMMIT");
            execSql(c.db, "BEGIN IMMEDIATE");
            return c.cardFaultCode(cardFullCode(c, false));
        }
        return 0;
    });
}

int Device::writeCheckByDate(int from, int to) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        if (from > to) return static_cast<int>(kOverflow);
        Stmt s(c.db, "SELECT 1 FROM invoices WHERE issued/1000000 BETWEEN ? AND ? LIMIT 1");
        s.bind(1, from).bind(2, to);
        if (!s.step()) return static_cast<int>(kNoValidData);
        if (c.takeCardFull()) {
            Stmt p(c.db, "INSERT OR REPLACE INTO pending(id, op, a, b) VALUES(1, 3, ?, ?)");
            p.bind(1, from).bind(2, to).exec();
            execSql(c.db, "COMMIT");
            execSql(c.db, "BEGIN IMMEDIATE");
            return c.cardFaultCode(cardFullCode(c, false));
        }
        return 0;
    });
}

int Device::superviseFromCard() {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        Bytes m = c.blob("card_monitor");
        // Monitoring data come from card_monitor, which officeReturn stores; they are removed only
        // when applied with success.
        if (m.size() != static_cast<size_t>(kMonitorSize)) return static_cast<int>(kNotTaxPaid);
        int rc = applyMonitor(c, u8(m));
        if (rc == kOk) c.del("card_monitor");
        return rc;
    });
}

int Device::superviseFromServer(const uint8_t* buffer) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // The server buffer starts with an LE32 length that must equal kMonitorSize.
        if (getLE32(buffer) != static_cast<uint32_t>(kMonitorSize)) return static_cast<int>(kBadSupervise);
        return applyMonitor(c, buffer + 4);
    });
}

int Device::esign(const uint8_t* challenge, int length, uint8_t* out128) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // The challenge is 129 bytes whose first byte is 0. The other 128 go through the bare
        // private-key operation, which fails when they are not below the modulus.
        if (length != 129) return static_cast<int>(kBadLength);
        if (challenge[0] != 0) return static_cast<int>(kBadCheck);
        uint8_t m[128];
        if (!rsaRawPrivate(c.blob("rsa_key"), challenge + 1, m)) return static_cast<int>(kBadCheck);
        std::memcpy(out128, m, 128);
        return 0;
    });
}

// ---------------------------------------------------------------- settings

int Device::setTime(const uint8_t* t) {
    return runOp(db_, [&](Ctx& c) {
        // Works without initialisation. The device date stays, only hour, minute and second
        // change, and the new offset is the target minus host time.
        for (int i = 0; i < 3; ++i)
            if (!validBcd(t[i])) return static_cast<int>(kTimeSetError);
        int h = unBcd(t[0]), mi = unBcd(t[1]), s = unBcd(t[2]);
        if (h > 23 || mi > 59 || s > 59) return static_cast<int>(kTimeSetError);
        std::tm tm = c.now();
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        time_t target = std::mktime(&tm);
        c.setNum("clock_offset", static_cast<long long>(target - time(nullptr)));
        return 0;
    });
}

int Device::setCycle(int cycle) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        if (cycle != 0 && cycle != 1) return static_cast<int>(kOverflow);
        c.setNum("cycle", cycle);
        return 0;
    });
}

int Device::setMedium(int medium) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        if (medium < 0 || medium > 2) return static_cast<int>(kMediaError);
        c.setNum("medium", medium);
        return 0;
    });
}

int Device::setTimeoutDays(uint8_t bcd) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Accepts BCD 01..10; stored as a plain number.
        if (!validBcd(bcd) || unBcd(bcd) < 1 || unBcd(bcd) > 10) return static_cast<int>(kOverflow);
        c.setNum("timeout_days", unBcd(bcd));
        return 0;
    });
}

int Device::setSaler(int op) {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Only the low 8 bits are kept; issue and voidInvoice store this value with each invoice.
        c.setNum("saler", op & 0xFF);
        return 0;
    });
}

int Device::updateBillIds() {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        // Copies the user card's household list over the working one.
        Bytes b = c.blob("card_bills");
        if (b.empty()) return static_cast<int>(kNoSuchUser);
        c.set("bills", b);
        return 0;
    });
}

int Device::updateUserInfo() {
    return runOp(db_, [&](Ctx& c) {
        c.needInit();
        Bytes cu = c.blob("card_user");
        // Codes 4 and 21 are returned as literals; the working user area stays unchanged on
        // either.
        if (cu.size() != static_cast<size_t>(kUserSize)) return 4;  // no user card
        Bytes u = c.user();
        if (std::memcmp(cu.data(), u.data(), 8) != 0) return 21;  // card of another registration
        // Registration data come from the user card; the deadline and the limits that a
        // monitoring write-back set stay, the card's older copy never undoes them.
        if (c.num("monitor_applied")) {
            std::memcpy(u8(cu) + 257, u.data() + 257, 4);
            std::memcpy(u8(cu) + 264, u.data() + 264, 12);
        }
        c.set("user", cu);
        return 0;
    });
}

int Device::initialise() {
    return runOp(db_, [&](Ctx& c) {
        // Copies the card_* data into the working keys and records the device day as init_date,
        // which periodStart uses before the first declaration.
        if (c.initialised()) return static_cast<int>(kAlreadyInitialised);
        Bytes cu = c.blob("card_user");
        if (cu.size() != static_cast<size_t>(kUserSize)) return 4;  // no user card
        c.set("user", cu);
        c.set("items", c.blob("card_items"));
        c.set("bills", c.blob("card_bills"));
        c.setNum("initialised", 1);
        c.setNum("init_date", c.today());
        return 0;
    });
}

// ---------------------------------------------------------------- tool side

Faults Device::faults() {
    // Reads outside any transaction; an error leaves the remaining fields at their defaults.
    Faults f;
    try {
        Ctx c(db_);
        f.cardFull = static_cast<int>(c.num("fault_card_full"));
        f.cardFaultCode = static_cast<int>(c.num("fault_card_code"));
        f.readFail = static_cast<int>(c.num("fault_read_fail"));
        f.refuseCode = static_cast<int>(c.num("fault_refuse"));
        f.crashAfterIssue = c.num("fault_crash") != 0;
    } catch (const std::exception&) {
    }
    return f;
}

// Runs a tool-side body in one transaction and either commits or rolls back with a message in
// `err`. Fail is caught on its own because it does not derive from std::exception.
template <typename F>
static bool toolTx(sqlite3* db, std::string* err, F&& body) {
    try {
        execSql(db, "BEGIN IMMEDIATE");
        Ctx c(db);
        body(c);
        execSql(db, "COMMIT");
        return true;
    } catch (const std::exception& e) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (err) *err = e.what();
    } catch (const Fail& f) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (err) *err = "device code " + std::to_string(f.code);
    }
    return false;
}

bool Device::setFaults(const Faults& f, std::string* err) {
    if (f.refuseCode < 0 || f.refuseCode > 255) {
        if (err) *err = "refusal code must be 1..255";
        return false;
    }
    return toolTx(db_, err, [&](Ctx& c) {
        c.setNum("fault_card_full", f.cardFull);
        c.setNum("fault_card_code", f.cardFaultCode);
        c.setNum("fault_read_fail", f.readFail);
        // A refusal code of 0 removes the key, so no refusal stays armed.
        if (f.refuseCode) c.setNum("fault_refuse", f.refuseCode);
        else c.del("fault_refuse");
        c.setNum("fault_crash", f.crashAfterIssue ? 1 : 0);
    });
}

bool Device::setClock(long long epochSeconds, std::string* err) {
    return toolTx(db_, err, [&](Ctx& c) {
        // Sets the offset so that Ctx::now() reads `epochSeconds` at this moment and moves on from
        // there.
        c.setNum("clock_offset", epochSeconds - static_cast<long long>(time(nullptr)));
    });
}

bool Device::addUserCardRoll(const Roll& r, std::string* err) {
    if (r.first == 0 || r.first > r.last) {
        if (err) *err = "invalid roll range";
        return false;
    }
    return toolTx(db_, err, [&](Ctx& c) {
        // Rejects any existing roll of the same code whose range overlaps, in any place.
        Stmt s(c.db, "SELECT 1 FROM rolls WHERE code=? AND first<=? AND last>=?");
        s.bindText(1, digitsOnlyCode(r.code)).bind(2, r.last).bind(3, r.first);
        if (s.step()) throw StoreError("numbers overlap an existing roll");
        Stmt i(c.db, "INSERT INTO rolls(place, code, first, last, next) VALUES('user',?,?,?,?)");
        i.bindText(1, digitsOnlyCode(r.code)).bind(2, r.first).bind(3, r.last).bind(4, r.first).exec();
    });
}

// Builds the data applyMonitor checks, with the same office key. The card number comes from the
// working user area, or from the card's copy before initialisation; byte 28 is 1 when a
// declaration end is given.
Bytes Device::makeMonitor(int declEnd, int newDeadline, uint32_t single, uint32_t month,
                          uint32_t refund) {
    Bytes m(kMonitorSize, '\0');
    try {
        Ctx c(db_);
        Bytes user = c.blob("user");
        if (user.size() != static_cast<size_t>(kUserSize)) user = c.blob("card_user");
        std::memcpy(u8(m), user.data(), 8);
        if (declEnd) putDate(u8(m) + 8, declEnd);
        if (newDeadline) putDate(u8(m) + 12, newDeadline);
        putLE32(u8(m) + 16, single);
        putLE32(u8(m) + 20, month);
        putLE32(u8(m) + 24, refund);
        m[28] = declEnd ? 1 : 0;
        Bytes mac = mac4(c.blob("office_key"), m.substr(0, 33));
        std::memcpy(u8(m) + 33, mac.data(), 4);
    } catch (const std::exception&) {
        return {};
    }
    return m;
}

bool Device::officeReturn(int newDeadline, std::string* err) {
    return toolTx(db_, err, [&](Ctx& c) {
        // Confirms the newest card declaration still waiting (status 1) and leaves the limits
        // unchanged by passing zeros.
        Stmt s(c.db, "SELECT end FROM declarations WHERE via='card' AND status=1 ORDER BY id DESC "
                     "LIMIT 1");
        if (!s.step()) throw StoreError("no card declaration waiting for the tax office");
        int end = static_cast<int>(s.i64(0));
        Bytes m = makeMonitor(end, newDeadline, 0, 0, 0);
        if (m.empty()) throw StoreError("cannot build monitoring data");
        c.set("card_monitor", m);
    });
}

Bytes Device::makePurchase(const Roll& r) {
    Bytes d(kPurchaseSize, '\0');
    try {
        Ctx c(db_);
        Bytes user = c.blob("user");
        // Needs an initialised device, because the MAC covers the working card number.
        if (user.size() != static_cast<size_t>(kUserSize)) return {};
        Bytes code = digitsToBcd(digitsOnlyCode(r.code), 10);
        std::memcpy(u8(d), code.data(), 10);
        putLE32(u8(d) + 10, r.first);
        putLE32(u8(d) + 14, r.last);
        Bytes mac = mac4(c.blob("office_key"), user.substr(0, 8) + d.substr(0, 18));
        std::memcpy(u8(d) + 18, mac.data(), 4);
    } catch (const std::exception&) {
        return {};
    }
    return d;
}

std::string Device::publicKeyPem() {
    try {
        Ctx c(db_);
        return publicPemOf(c.blob("rsa_key"));
    } catch (const std::exception&) {
        return {};
    }
}

// Returns a fixed-width text field up to its first NUL, or all of it when the field is full.
static std::string cut(const Bytes& b, size_t off, size_t n) {
    std::string s = b.substr(off, n);
    size_t z = s.find('\0');
    return z == std::string::npos ? s : s.substr(0, z);
}

// Builds a readable dump of the whole state. Before initialisation it shows the card_* copies; any
// exception adds an error line and keeps what was written so far.
std::string Device::describe() {
    std::ostringstream o;
    try {
        Ctx c(db_);
        Bytes f = c.blob("factory");
        o << "machine number: " << bcdToDigits(u8(f), 8) << "\n";
        o << "software: " << cut(f, 30, 18) << ", hardware: " << cut(f, 12, 18) << "\n";
        o << "initialised: " << (c.initialised() ? "yes" : "no");
        if (c.initialised()) o << " (" << c.num("init_date") << ")";
        o << "\nclock: " << c.stamp() << " (offset " << c.num("clock_offset") << " s)\n";
        Bytes u = c.initialised() ? c.blob("user") : c.blob("card_user");
        if (u.size() == static_cast<size_t>(kUserSize)) {
            const uint8_t* p = u8(u);
            o << "card number: " << bcdToDigits(p, 8) << "\n";
            o << "taxpayer: " << cut(u, 24, 200) << "\n";
            o << "taxpayer code: " << bcdToDigits(p + 224, 8) << ", id: " << cut(u, 232, 20) << "\n";
            o << "invoicing deadline: " << getDate(p + 257) << "\n";
            o << "limits (fen): single " << getLE32(p + 264) << ", month " << getLE32(p + 268)
              << ", refund " << getLE32(p + 272) << "\n";
        }
        o << "cycle " << c.num("cycle") << ", medium " << c.num("medium") << ", time limit "
          << c.num("timeout_days") << " days, operator " << c.num("saler") << "\n";
        Bytes items = c.initialised() ? c.blob("items") : c.blob("card_items");
        if (items.size() == static_cast<size_t>(kTaxInfoSize)) {
            int n = static_cast<uint8_t>(items[0]);
            o << "tax items: " << n << "\n";
            for (int i = 0; i < n; ++i) {
                size_t off = 2 + static_cast<size_t>(i) * kTaxItemSize;
                o << "  " << int(static_cast<uint8_t>(items[off])) << " "
                  << bcdToDigits(u8(items) + off + 1, 4) << " rate "
                  << getLE16(u8(items) + off + 6) << " " << cut(items, off + 8, 20) << " / "
                  << cut(items, off + 28, 20) << "\n";
            }
        }
        std::vector<int> hh = c.households(c.initialised() ? "bills" : "card_bills");
        o << "households:";
        for (int h : hh) o << " " << h;
        o << "\nrolls:\n";
        Stmt r(db_, "SELECT place, code, first, last, next FROM rolls ORDER BY id");
        while (r.step())
            o << "  " << r.text(0) << " " << r.text(1) << " " << r.i64(2) << "-" << r.i64(3)
              << " next " << r.i64(4) << "\n";
        Stmt cnt(db_, "SELECT kind, COUNT(*), COALESCE(SUM(amount),0) FROM invoices GROUP BY kind");
        o << "fiscal memory:\n";
        while (cnt.step())
            o << "  kind " << cnt.i64(0) << ": " << cnt.i64(1) << " invoices, " << cnt.i64(2)
              << " fen\n";
        Stmt inv(db_, "SELECT code, number, kind, issued, amount, refunded_no FROM invoices "
                      "ORDER BY id DESC LIMIT 20");
        o << "last invoices:\n";
        while (inv.step())
            o << "  " << inv.text(0) << " " << inv.i64(1) << " kind " << inv.i64(2) << " at "
              << inv.i64(3) << " " << inv.i64(4) << " fen"
              << (inv.i64(5) ? " refunds " + std::to_string(inv.i64(5)) : std::string()) << "\n";
        Stmt d(db_, "SELECT via, start, end, status FROM declarations ORDER BY id");
        o << "declarations:\n";
        while (d.step())
            o << "  " << d.text(0) << " " << d.i64(1) << "-" << d.i64(2) << " status " << d.i64(3)
              << "\n";
        Stmt pw(db_, "SELECT op, a, b FROM pending");
        if (pw.step()) o << "card write pending: op " << pw.i64(0) << "\n";
        Faults fl = faults();
        o << "faults: card-full " << fl.cardFull;
        if (fl.cardFaultCode) o << " (code " << fl.cardFaultCode << ")";
        o << ", read-fail " << fl.readFail << ", refuse "
          << fl.refuseCode << ", crash-after-issue " << (fl.crashAfterIssue ? 1 : 0) << "\n";
    } catch (const std::exception& e) {
        o << "error: " << e.what() << "\n";
    }
    return o.str();
}

}  // namespace emu
