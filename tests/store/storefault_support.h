// Helpers shared by the store's fault tests: a scratch folder, whole-file
// reads and writes, and one-value SQLite queries.
#ifndef ZEB_TESTS_STORE_STOREFAULT_SUPPORT_H
#define ZEB_TESTS_STORE_STOREFAULT_SUPPORT_H

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
