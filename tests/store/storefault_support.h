// SPDX-License-Identifier: MIT
// Helpers shared by the store's fault tests: a scratch folder, whole-file
// reads and writes, and one-value SQLite queries.
#ifndef ZEB_TESTS_STORE_STOREFAULT_SUPPORT_H
#define ZEB_TESTS_STORE_STOREFAULT_SUPPORT_H

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace storefault {

// A fresh folder under TMPDIR, removed with everything in it.
class TempDir {
 public:
    TempDir() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zebstorefault-XXXXXX";
        if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a scratch folder");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

 private:
    std::string m_path;
};

// A whole number from the environment, or `fallback`.
inline long FromEnvironment(const char* name, long fallback) {
    const char* value = getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

// The seconds a long fault loop may run before it stops early (slow
// builds, the sanitizers, a busy disk): ZEB_STOREFAULT_SECONDS, default 30,
// 0 for none. It never stops before `minimum` rounds.
class Budget {
 public:
    Budget()
        : m_seconds(FromEnvironment("ZEB_STOREFAULT_SECONDS", 30)), m_start(std::chrono::steady_clock::now()) {}
    bool Left(long done, long minimum) const {
        return done < minimum || m_seconds <= 0 ||
               std::chrono::steady_clock::now() - m_start < std::chrono::seconds(m_seconds);
    }

 private:
    long m_seconds;
    std::chrono::steady_clock::time_point m_start;
};

inline bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The first column of the first row of `sql`, as text ("" when none).
inline std::string QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return "error: " + std::string(sqlite3_errmsg(db));
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        result = text ? reinterpret_cast<const char*>(text) : "";
    } else if (rc != SQLITE_DONE) {
        result = "error: " + std::string(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    return result;
}

}  // namespace storefault

#endif  // ZEB_TESTS_STORE_STOREFAULT_SUPPORT_H
