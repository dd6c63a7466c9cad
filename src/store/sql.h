// SPDX-License-Identifier: MIT
// A thin layer over SQLite: statements with bound parameters, and errors
// turned into the store's codes and messages.
#ifndef ZEBSTORE_SQL_H
#define ZEBSTORE_SQL_H

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "ZEBStore.h"

namespace zebstore {

// A prepared statement, finalized with the object. Every value reaches SQL
// through a bound parameter.
class Stmt {
 public:
    Stmt(sqlite3* db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    int PrepareCode() const { return m_prepare; }
    Stmt& Bind(int index, const std::string& text);
    Stmt& Bind(int index, int64_t value);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    void Reset();
    std::string Text(int column) const;
    int64_t Int(int column) const;

 private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_prepare = SQLITE_OK;
    int m_bind = SQLITE_OK;
};

// The store's code for an SQLite result code.
ZEBStoreCode CodeOf(int sqliteCode);
// "FILE: what (SQLite's message)" in `error`, with the code from `sqliteCode`.
bool SqlFail(ZEBStoreError* error, const std::string& file, const std::string& what, sqlite3* db, int sqliteCode);

// Runs SQL text without parameters; the SQLite result code.
int Exec(sqlite3* db, const char* sql);

}  // namespace zebstore

#endif  // ZEBSTORE_SQL_H
