// SPDX-License-Identifier: MIT
// Statements and error mapping.
#include "store/sql.h"

#include <cerrno>

namespace zebstore {

// A length of -1 makes SQLite read `sql` up to its terminating NUL. A failed prepare leaves m_stmt
// null and its code in m_prepare; Step returns that code, so callers may bind and step without
// testing Ok first.
Stmt::Stmt(sqlite3* db, const char* sql) { m_prepare = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }

Stmt::~Stmt() { sqlite3_finalize(m_stmt); }

Stmt& Stmt::Bind(int index, const std::string& text) {
    // The first failed bind sticks in m_bind: later binds are skipped and Step returns that code
    // rather than running with a parameter left NULL. SQLITE_TRANSIENT makes SQLite copy the
    // bytes, so `text` may be a temporary.
    if (m_stmt != nullptr && m_bind == SQLITE_OK)
        m_bind = sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Stmt& Stmt::Bind(int index, int64_t value) {
    if (m_stmt != nullptr && m_bind == SQLITE_OK) m_bind = sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

int Stmt::Step() {
    // A null statement after a successful prepare means the SQL held nothing to run, such as an
    // empty string; SQLITE_MISUSE keeps that from passing for success.
    if (m_stmt == nullptr) return m_prepare == SQLITE_OK ? SQLITE_MISUSE : m_prepare;
    if (m_bind != SQLITE_OK) return m_bind;
    return sqlite3_step(m_stmt);
}

void Stmt::Reset() {
    if (m_stmt == nullptr) return;
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps bound values, so they are cleared separately; clearing m_bind lets a
    // reused statement bind again after a failure.
    sqlite3_clear_bindings(m_stmt);
    m_bind = SQLITE_OK;
}

std::string Stmt::Text(int column) const {
    // The text is fetched before its size, because fetching may convert the value and the size
    // must be that of the converted text. NULL becomes "".
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

int64_t Stmt::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

ZEBStoreCode CodeOf(int sqliteCode) {
    // The low byte is the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10,
    // SQLITE_IOERR.
    switch (sqliteCode & 0xff) {
        case SQLITE_NOTADB:
            return ZEBSTORE_NOT_DATABASE;
        case SQLITE_CORRUPT:
            return ZEBSTORE_DAMAGED;
        case SQLITE_NOMEM:
            return ZEBSTORE_NO_MEMORY;
        case SQLITE_CANTOPEN:
            return ZEBSTORE_NOT_FOUND;
        default:
            return ZEBSTORE_IO;
    }
}

namespace {

const char* Describe(int code) {
    switch (code & 0xff) {
        case SQLITE_FULL:
            return "disk full";
        case SQLITE_IOERR:
            return "I/O error";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "database locked";
        case SQLITE_CORRUPT:
            return "damaged";
        case SQLITE_NOTADB:
            return "not a database";
        case SQLITE_NOMEM:
            return "out of memory";
        case SQLITE_CANTOPEN:
            return "cannot open";
        case SQLITE_READONLY:
            return "read-only";
        case SQLITE_PERM:
            return "permission denied";
        default:
            return "error";
    }
}

// A file the system would not let SQLite open or write is said to be so,
// not called an I/O error.
const char* Permission(sqlite3* db, int code) {
    const int primary = code & 0xff;
    if (db == nullptr || (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN && primary != SQLITE_READONLY &&
                          primary != SQLITE_PERM))
        return nullptr;
    switch (sqlite3_system_errno(db)) {
        case EACCES:
        case EPERM:
            return "permission denied";
        case EROFS:
            return "read-only file system";
        default:
            return nullptr;
    }
}

}  // namespace

bool SqlFail(ZEBStoreError* error, const std::string& file, const std::string& what, sqlite3* db, int sqliteCode) {
    if (error != nullptr) {
        error->code = CodeOf(sqliteCode);
        const char* denied = Permission(db, sqliteCode);
        // SQLITE_CANTOPEN maps to "not found", which would mislead when the system refused access,
        // so the code becomes an I/O failure.
        if (denied != nullptr && error->code == ZEBSTORE_NOT_FOUND) error->code = ZEBSTORE_IO;
        std::string detail = denied != nullptr ? denied : Describe(sqliteCode);
        const char* msg = db != nullptr ? sqlite3_errmsg(db) : nullptr;
        // SQLite's message is added unless it equals the detail, which avoids "out of memory: out
        // of memory".
        if (msg != nullptr && detail != msg) detail += std::string(": ") + msg;
        error->message = file + ": " + what + ": " + detail;
    }
    return false;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace zebstore
