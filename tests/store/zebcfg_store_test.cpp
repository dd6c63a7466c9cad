// SPDX-License-Identifier: MIT
// `zebcfg store` end to end: the built program on store files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <thread>

#include "ZEBStore.h"
#include "support.h"

#ifdef ZEBCFG_PROGRAM

#include "tools/run_tool.h"

namespace fs = std::filesystem;

namespace {

using Result = zebtest::ToolResult;

// Owns one fresh directory under the system's temporary folder and deletes it with all its
// contents on destruction. Tests declare it before any store handle, so the handle, destroyed
// first, is closed before its file is removed.
class Folder {
 public:
    Folder() {
        // mkdtemp overwrites the trailing X characters in place, so the template has to be a
        // writable string.
        std::string base = (fs::temp_directory_path() / "zebcfg-store-XXXXXX").string();
        if (mkdtemp(&base[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = base;
    }
    ~Folder() {
        // The overload taking an error_code reports failure without throwing; an exception leaving
        // a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Builds a path and creates nothing, so it also serves for stores that must not exist before
    // 'init'.
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before a child process gets the path.
        std::ofstream(File(name), std::ios::binary) << text;
        return File(name);
    }

 private:
    fs::path m_path;
};

std::string Read(const std::string& path) { return zebtest::ReadTextFile(path); }

// Runs zebcfg with `args` and `input` as its standard input.
Result RunTool(const std::vector<std::string>& args, const std::string& input = "") {
    return zebtest::RunZebcfg(args, input);
}

}  // namespace

// One long session on a single store: each step relies on the state the step before it left, so
// the order of the commands matters.
TEST(StoreTool, ASessionFromInitToVerify) {
    Folder dir;
    const std::string db = dir.File("dev.db");
    Result r = RunTool({"store", "init", db});
    ASSERT_EQ(r.status, 0) << r.err;
    // A second 'init' on the same path has to refuse and leave the existing store alone.
    r = RunTool({"store", "init", db});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;

    // Reading changes the input: findings as 'zebcfg check' prints them, secrets hidden, exit 1.
    r = RunTool({"store", "set", db, "zebcfg_snmp12", "-"},
                R"({"ReadComm": "", "WriteComm": 12345, "Enable": 300, "Foo": 1})");
    // Exit 1 here means stored with findings, not refused: the 'show' further down reads the
    // changed row back.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.out.find("Foo: unknown member"), std::string::npos) << r.out;
    // 300 does not fit a u8: 300 - 256 = 44. The finding is checked here, the stored value below.
    EXPECT_NE(r.out.find("Enable: 300 is outside 0..255, stored as 44"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("WriteComm:"), std::string::npos) << r.out;
    // The finding names the member but must not repeat the value given for it.
    EXPECT_EQ(r.out.find("12345"), std::string::npos) << r.out;
    // The table was named in lower case for 'set' and is named in upper case here; both must reach
    // the same rows.
    r = RunTool({"--compact", "store", "show", db, "ZEBCFG_SNMP12"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json::Value rows = zebtest::Parse(r.out);
    EXPECT_EQ(rows[0]["ReadComm"].asString(), "");  // emptied, not the default back
    EXPECT_EQ(rows[0]["Enable"].asInt(), 44);       // a u8 wraps, as the finding says

    // A clean set is exit 0 with no output.
    r = RunTool({"store", "set", db, "ZEBCFG_NTP"}, R"([{"Domain": "pool.example", "Enable": 1}])");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");

    const std::string profile = dir.File("profile.json");
    r = RunTool({"store", "export", db, "-o", profile});
    ASSERT_EQ(r.status, 0) << r.err;
    // Kept as the reference that the store is compared with after the reset and the import.
    const Json::Value exported = zebtest::Parse(Read(profile));
    EXPECT_EQ(exported["format"].asString(), "zebconfig-profile");

    r = RunTool({"store", "reset", db});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunTool({"--compact", "store", "show", db, "ZEBCFG_SNMP12"});
    // ReadComm was empty before the reset, so seeing its default again proves that the import
    // below has something to restore.
    EXPECT_EQ(zebtest::Parse(r.out)[0]["ReadComm"].asString(), "tovsek");

    r = RunTool({"store", "import", db, profile});
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunTool({"--compact", "store", "show", db});
    // A 'show' without a table name gives the same document as an export. Both texts are parsed
    // and written again, so layout differences do not count.
    EXPECT_EQ(zebtest::Compact(zebtest::Parse(r.out)), zebtest::Compact(exported));

    r = RunTool({"store", "verify", db});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sound"), std::string::npos);
}

TEST(StoreTool, DamagedOrLockedStoresAreExit2AndLeftUntouched) {
    Folder dir;
    // The profile and the row below are harmless input, so that 'import' and 'set' can only fail
    // because of the store.
    const std::string profile = dir.Write("p.json", R"({"format": "zebconfig-profile", "version": 1, "tables": []})");
    const std::string row = dir.Write("row.json", "{}");
    const std::string bad = dir.Write("bad.db", "this is no store\n");
    const std::string locked = dir.File("locked.db");
    ASSERT_EQ(RunTool({"store", "init", locked}).status, 0);
    const std::string lockedBytes = Read(locked);
    // The test process itself becomes the holder that each child process runs into.
    std::unique_ptr<IZEBStore> owner = IZEBStore::Open(locked, IZEBStore::Options());
    ASSERT_TRUE(owner);
    // make_pair turns both literals into plain pointers, which gives the two pairs the same type,
    // as the braced list needs.
    for (const auto& [db, says] : {std::make_pair(bad, "not a database"), std::make_pair(locked, "in use")}) {
        const std::string before = Read(db);
        const std::vector<std::vector<std::string>> commands = {
            {"store", "show", db},   {"store", "show", db, "ZEBCFG_SYS"}, {"store", "set", db, "ZEBCFG_SYS", row},
            {"store", "export", db}, {"store", "import", db, profile},    {"store", "reset", db},
            {"store", "verify", db},
        };
        for (const std::vector<std::string>& args : commands) {
            const Result r = RunTool(args);
            EXPECT_EQ(r.status, 2) << args[1] << " " << db;
            EXPECT_EQ(r.out, "") << args[1];
            EXPECT_NE(r.err.find(says), std::string::npos) << args[1] << ": " << r.err;
            // Compared after each command, so a failure names the command that touched the file.
            EXPECT_EQ(Read(db), before) << args[1];
        }
    }
    // The holder has to let go before the last comparison, which shows that opening and closing
    // the store without a change leaves its bytes as 'init' wrote them.
    owner.reset();
    EXPECT_EQ(Read(locked), lockedBytes);
}

// While zebd holds the store every command is told where to go instead;
// with --wait a command gets the store once its holder lets go.
TEST(StoreTool, ACommandWaitsWhenAskedAndIsSentToTheServiceThatHoldsTheStore) {
    Folder dir;
    const std::string db = dir.File("s.db");
    const std::string row = dir.Write("row.json", R"({"hostname": "waited"})");
    ASSERT_EQ(RunTool({"store", "init", db}).status, 0);
    std::unique_ptr<IZEBStore> owner = IZEBStore::Open(db, IZEBStore::Options());
    ASSERT_TRUE(owner);
    // The name and address given here are what refused commands quote. The pid they quote is that
    // of this process, because it holds the store.
    ASSERT_TRUE(owner->Announce("zebd", "http://127.0.0.1:8750"));
    for (const char* sub : {"show", "set", "verify"}) {
        // The holder does not let go in this loop, so the wait of 0.2 seconds runs out. This is
        // the two-word spelling of the option; the '=' spelling follows below.
        std::vector<std::string> args = {"store", sub, "--wait", "0.2", db};
        if (std::string(sub) == "set") args.insert(args.end(), {"ZEBCFG_SYS", row});
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 2) << sub;
        EXPECT_NE(r.err.find("in use by zebd (pid " + std::to_string(getpid())), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("through the service at http://127.0.0.1:8750"), std::string::npos) << r.err;
    }
    // Lets go after 0.3 seconds, well inside the 20 seconds the next command may wait. Nothing
    // else may touch owner until the join.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        owner.reset();
    });
    const Result r = RunTool({"store", "set", "--wait=20", db, "ZEBCFG_SYS", row});
    release.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(RunTool({"store", "show", db, "ZEBCFG_SYS"}).out.find("\"waited\""), std::string::npos);
    // Empty, negative, not a number, too large and NaN. The store is free by now, so the refusal
    // comes from the option and not from a lock.
    for (const char* bad : {"--wait=", "--wait=-1", "--wait=abc", "--wait=1e9", "--wait=nan"}) {
        const Result u = RunTool({"store", "show", bad, db});
        EXPECT_EQ(u.status, 2) << bad;
        EXPECT_NE(u.err.find("--wait needs a number of seconds"), std::string::npos) << bad << ": " << u.err;
    }
}

TEST(StoreTool, AProfileThatCannotBeAppliedChangesNothing) {
    Folder dir;
    const std::string db = dir.File("dev.db");
    ASSERT_EQ(RunTool({"store", "init", db}).status, 0);
    ASSERT_EQ(RunTool({"store", "set", db, "ZEBCFG_NTP"}, R"({"Domain": "kept.example"})").status, 0);
    // The exported text is the baseline; any table applied from a failing profile would make a
    // later export differ.
    const std::string before = RunTool({"store", "export", db}).out;
    // Left open on purpose: a case has to add the closing brackets itself, and the malformed one
    // does not.
    const std::string head = R"({"format": "zebconfig-profile", "version": 1, "tables": [)";
    // A valid table that would replace kept.example if an import applied tables before it had
    // checked the whole profile.
    const std::string ntp = R"({"type": "ZEBCFG_NTP", "id": 0, "rows": [{"Domain": "lost.example"}]})";
    struct Case {
        const char* name;
        std::string file;
        const char* says;
    };
    // In the last case tables[0] is good and tables[1] is not, so the import must look at both
    // before it changes the store.
    const Case cases[] = {
        {"missing", dir.File("none.json"), "cannot open"},
        {"malformed", dir.Write("m.json", head + ntp), "m.json:1:"},
        {"wrong format", dir.Write("f.json", R"({"format": "x", "version": 1, "tables": []})"), "\"format\""},
        {"one bad table", dir.Write("b.json", head + ntp + R"(, {"type": "ZEBCFG_NOPE", "id": 0, "rows": []}]})"),
         "tables[1].type: unknown record type"},
    };
    for (const Case& c : cases) {
        Result r = RunTool({"store", "import", db, c.file});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("nothing was applied"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(RunTool({"store", "export", db}).out, before) << c.name;
        // Nor does a store get made from it.
        const std::string fresh = dir.File(std::string("fresh-") + std::to_string(&c - cases) + ".db");
        r = RunTool({"store", "init", fresh, "--profile", c.file});
        EXPECT_EQ(r.status, 2) << c.name;
        // A failed 'init' must not leave a partly made store behind, or the next attempt would
        // meet the "exists" refusal.
        EXPECT_FALSE(fs::exists(fresh)) << c.name;
    }
}

TEST(StoreTool, UsageErrors) {
    Folder dir;
    // x.db is never created; each line is wrong in its arguments alone, by a missing or unknown
    // word, one too many, or an option that 'show' does not take.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"store"},
                                               {"store", "frobnicate", "x.db"},
                                               {"store", "show"},
                                               {"store", "set", "x.db"},
                                               {"store", "import", "x.db"},
                                               {"store", "verify", "x.db", "extra"},
                                               {"store", "show", "x.db", "--profile", "p"}}) {
        const Result r = RunTool(args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("zebcfg: store:"), std::string::npos) << r.err;
    }
    // Help that was asked for is a success: exit 0, with the text on standard output and no store
    // named.
    const Result help = RunTool({"store", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: zebcfg [--compact] store SUBCOMMAND DB"), std::string::npos);
}

#endif  // ZEBCFG_PROGRAM
