// SPDX-License-Identifier: MIT
// Damaged files: bytes flipped at random places and inside a row's JSON
// text, truncated files, an empty file, a text file, another program's
// database, a newer format. Opening gives a clear error naming the file (or
// opens, and every table it serves holds exactly its stored rows), never
// crashes and never changes the file; recovery keeps the damaged file aside.
//
// ZEB_STOREFAULT_FLIPS sets the number of random flips (default 300).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "storefault_support.h"
#include "storefault_tables.h"

using namespace storefault;

namespace {

const char kMarker[] = "storefault-marker.example";

class StoreFaultDamage : public ::testing::Test {
 protected:
    void SetUp() override {
        std::string why;
        if (!StoreWorks(&why)) GTEST_SKIP() << "the store cannot open a file in this build: " << why;
        m_db = m_dir.Path("store.db");
        ZEBStoreError error;
        auto store = OpenStore(m_db, "", &error);
        ASSERT_TRUE(store) << error.message;
        Writer writer(*store);
        ASSERT_TRUE(writer.Attach(&why)) << why;
        std::mt19937_64 random(11);
        for (int i = 0; i < 10; ++i) writer.Step(random, [](const std::vector<std::pair<size_t, std::string>>&) {}, &why);
        // A text of its own in a row, to find it in the file's bytes.
        IZEBCatalogTable& email = *writer.tables[3];
        Json::Value rows;
        email.GetTable(rows);
        rows[0]["SMTP"] = kMarker;
        email.SetTable(rows);
        ASSERT_FALSE(email.Commit(-1, 0) & ZEBCFG_TABLE_NOTSTORED);
        m_digests = writer.Digests();
        ASSERT_TRUE(store->Export(m_profile, false, &error)) << error.message;
        store.reset();
        for (const char* suffix : {"-wal", "-shm"}) ::unlink((m_db + suffix).c_str());
        m_bytes = ReadFile(m_db);
        ASSERT_NE(std::string::npos, m_bytes.find(kMarker));
    }

    // Puts `bytes` in the store's place and opens it. Returns "" when every
    // table it serves holds its stored rows, or when it refuses the file
    // clearly; else what went wrong. `refused` tells which.
    std::string Try(const std::string& bytes, bool* refused, ZEBStoreCode* code = nullptr) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal", "-walmark"}) ::unlink((m_db + suffix).c_str());
        WriteFile(m_db, bytes);
        *refused = false;
        std::string wrong;
        {
            ZEBStoreError error;
            auto store = OpenStore(m_db, "", &error, false);
            if (!store) {
                *refused = true;
                if (code) *code = error.code;
                if (error.message.find("store.db") == std::string::npos)
                    wrong = "the error does not name the file: " + error.message;
                if (error.code != ZEBSTORE_NOT_DATABASE && error.code != ZEBSTORE_DAMAGED &&
                    error.code != ZEBSTORE_NEWER_FORMAT)
                    wrong += " unexpected code " + std::to_string(error.code) + ": " + error.message;
            } else {
                for (size_t t = 0; t < kTableCount; ++t) {
                    const TableShape& shape = kTables[t];
                    ZEBStoreError e;
                    IZEBCatalogTable* table = store->Attach(EntryOf(shape), shape.id, shape.count, nullptr, &e);
                    if (!table) {
                        *refused = true;
                        if (code) *code = e.code;
                        if (e.code != ZEBSTORE_DAMAGED)
                            wrong += std::string(shape.type) + ": code " + std::to_string(e.code) + ": " + e.message + "; ";
                    } else if (CommittedDigest(*table) != m_digests[t]) {
                        wrong += std::string(shape.type) + " served other rows" +
                                 (CommittedDigest(*table) == DefaultDigest(shape) ? " (its defaults)" : "") + "; ";
                    }
                }
                std::vector<std::string> problems;
                if (!store->Verify(&problems, &error)) *refused = true;
            }
        }
        if (ReadFile(m_db) != bytes) wrong += " the file changed";
        return wrong;
    }

    // Recovery of the damaged file in the store's place: moved aside
    // unchanged, a new store from the profile in its place.
    void Recover(const std::string& damaged) {
        std::string moved;
        ZEBStoreError error;
        Json::Value findings;
        auto store = IZEBStore::Recover(m_db, IZEBStore::Options(), &m_profile, &moved, &findings, &error);
        ASSERT_TRUE(store) << error.message;
        ASSERT_FALSE(moved.empty());
        EXPECT_TRUE(ReadFile(moved) == damaged) << "the file moved aside is not the damaged file";
        std::string why;
        EXPECT_EQ(m_digests, StoredDigests(*store, &why)) << why;
        store.reset();
        ::unlink(moved.c_str());
    }

    TempDir m_dir;
    std::string m_db;
    std::string m_bytes;
    std::vector<std::string> m_digests;
    Json::Value m_profile;
};

TEST_F(StoreFaultDamage, FilesThatAreNoStoreOrCutShortAreRefusedUnchangedAndRecovered) {
    std::string other;
    {
        const std::string path = m_dir.Path("other.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
        sqlite3_exec(db, "CREATE TABLE photos(name TEXT, data BLOB); INSERT INTO photos VALUES('a', x'00ff');", nullptr,
                     nullptr, nullptr);
        sqlite3_close(db);
        other = ReadFile(path);
    }
    std::string newer;
    {
        const std::string path = m_dir.Path("newer.db");
        WriteFile(path, m_bytes);
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
        int version = std::stoi(QueryText(db, "PRAGMA user_version"));
        std::string sql = "PRAGMA user_version=" + std::to_string(version + 1);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        newer = ReadFile(path);
    }
    const size_t page = 4096;
    struct Case {
        const char* name;
        std::string bytes;
        ZEBStoreCode code;  // ZEBSTORE_OK: damaged or not a database
    } cases[] = {
        {"empty file", "", ZEBSTORE_NOT_DATABASE},
        {"text file", "[general]\nname = recorder\n", ZEBSTORE_NOT_DATABASE},
        {"another program's database", other, ZEBSTORE_NOT_DATABASE},
        {"newer format", newer, ZEBSTORE_NEWER_FORMAT},
        {"the first 50 bytes", m_bytes.substr(0, 50), ZEBSTORE_OK},
        {"the first 100 bytes", m_bytes.substr(0, 100), ZEBSTORE_OK},
        {"the first page", m_bytes.substr(0, page), ZEBSTORE_OK},
        {"half", m_bytes.substr(0, m_bytes.size() / 2), ZEBSTORE_OK},
        {"all but the last page", m_bytes.substr(0, m_bytes.size() - page), ZEBSTORE_OK},
        {"all but the last byte", m_bytes.substr(0, m_bytes.size() - 1), ZEBSTORE_OK},
    };
    for (const Case& c : cases) {
        bool refused = false;
        ZEBStoreCode code = ZEBSTORE_OK;
        EXPECT_EQ("", Try(c.bytes, &refused, &code)) << c.name;
        EXPECT_TRUE(refused) << c.name << ": opened";
        if (c.code != ZEBSTORE_OK) {
            EXPECT_EQ(c.code, code) << c.name;
        } else {
            EXPECT_TRUE(code == ZEBSTORE_DAMAGED || code == ZEBSTORE_NOT_DATABASE) << c.name << ": " << code;
        }
        Recover(c.bytes);
    }
}

TEST_F(StoreFaultDamage, AFlippedByteInARowsTextIsFoundNeverServed) {
    for (size_t at = 0; at < std::strlen(kMarker); at += 5) {
        std::string bytes = m_bytes;
        // Every copy of the text (older versions of the page may linger).
        for (size_t p = bytes.find(kMarker); p != std::string::npos; p = bytes.find(kMarker, p + 1)) bytes[p + at] ^= 0x01;
        bool refused = false;
        ZEBStoreCode code = ZEBSTORE_OK;
        EXPECT_EQ("", Try(bytes, &refused, &code)) << "offset " << at;
        EXPECT_TRUE(refused) << "offset " << at << ": the changed text was served";
        EXPECT_EQ(ZEBSTORE_DAMAGED, code) << "offset " << at;
        if (at == 0) Recover(bytes);
    }
}

// A flipped byte in the text of the store's own schema (a column's name):
// SQLite's checks pass, the file is not the store's any more.
TEST_F(StoreFaultDamage, AFlippedByteInTheSchemaIsFoundAsDamage) {
    std::string bytes = m_bytes;
    size_t at = bytes.find("json TEXT");
    ASSERT_NE(std::string::npos, at);
    bytes[at] ^= 0x01;
    bool refused = false;
    ZEBStoreCode code = ZEBSTORE_OK;
    EXPECT_EQ("", Try(bytes, &refused, &code));
    EXPECT_TRUE(refused);
    EXPECT_EQ(ZEBSTORE_DAMAGED, code);
    Recover(bytes);
}

TEST_F(StoreFaultDamage, RandomFlippedBytesAreFoundOrHarmlessNeverServed) {
    const char* setting = getenv("ZEB_STOREFAULT_FLIPS");
    const long flips = setting && *setting ? std::strtol(setting, nullptr, 10) : 300;
    std::mt19937_64 random(std::random_device{}());
    const uint64_t seed = random();
    random.seed(seed);
    long refusedCount = 0, i = 0;
    for (Budget budget; i < flips && budget.Left(i, 100); ++i) {
        std::string bytes = m_bytes;
        size_t at = random() % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
        bool refused = false;
        ASSERT_EQ("", Try(bytes, &refused)) << "byte " << at << " (seed " << seed << ")";
        if (refused) {
            ++refusedCount;
            if (refusedCount <= 3) Recover(bytes);
        }
    }
    std::cout << i << " random flips (seed " << seed << "): " << refusedCount
              << " found, the others harmless; nothing wrong served\n";
}

}  // namespace
