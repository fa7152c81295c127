// Small SQLite helpers of the emulator.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace emu {

// Thin wrappers over the SQLite C API that turn every failed prepare, bind, step or exec into a
// StoreError carrying SQLite's message, plus the SQL text for prepare and exec. A Stmt owns one
// prepared statement and cannot be copied, so its finalize runs once. Callers bind by 1-based
// index, step through rows, read columns by 0-based index, and reset before reuse.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("prepare: ") + sqlite3_errmsg(db) + " in " + sql);
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, long long v) {
        check(sqlite3_bind_int64(st_, i, v));
        return *this;
    }
    Stmt& bind(int i, const std::string& blob) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed right after
        // the call.
        check(sqlite3_bind_blob(st_, i, blob.data(), static_cast<int>(blob.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& bindText(int i, const std::string& s) {
        check(sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // true while a row is available.
    bool step() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("step: ") + sqlite3_errmsg(db_));
    }
    void exec() {
        while (step()) {
        }
    }
    // Clearing the bindings as well puts every parameter back to NULL, so a reused statement never
    // carries a value over from its previous run.
    void reset() {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
    long long i64(int c) { return sqlite3_column_int64(st_, c); }
    bool isNull(int c) { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
    std::string blob(int c) {
        const void* p = sqlite3_column_blob(st_, c);
        int n = sqlite3_column_bytes(st_, c);
        // SQLite returns a null pointer for a zero-length blob, hence the empty-string fallback.
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }
    std::string text(int c) {
        const unsigned char* p = sqlite3_column_text(st_, c);
        // Built from a C string, so the result stops at the first NUL byte in the column.
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw StoreError(std::string("bind: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

inline void execSql(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        std::string m = msg ? msg : "?";
        sqlite3_free(msg);
        throw StoreError(m + " in " + sql);
    }
}

}  // namespace emu
