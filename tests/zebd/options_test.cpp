// SPDX-License-Identifier: MIT
// zebd's command line and its settings file (--config): the file gives the
// listen address and the paths, an option given on the command line wins
// whatever its place, and a bad file is a usage error naming it.
#include "options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Gives each test a fresh temporary folder and a settings path inside it. A test puts text there
// with Write, then calls Parse to run the real option parser in this process, without starting
// zebd.
class ZebdOptions : public ::testing::Test {
 protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base != nullptr ? base : "/tmp") + "/zebd-options-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer; the
        // folder's real name is read back from it.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        dir = buf.data();
        // Only the path is set here. No file exists until Write is called, which lets a test name
        // a missing one.
        file = dir + "/zebd.conf";
    }
    void TearDown() override {
        // The file goes first because rmdir removes only an empty folder.
        std::remove(file.c_str());
        ::rmdir(dir.c_str());
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // following Parse reads it. Earlier content is replaced.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    int Parse(std::vector<std::string> args, zebd::Options& out, std::string& error) {
        // The program name takes the argv[0] place. It is inserted before any pointers are taken,
        // since growing the vector afterwards could leave them dangling.
        args.insert(args.begin(), "zebd");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(&a[0]);
        return zebd::ParseOptions(static_cast<int>(argv.size()), argv.data(), out, error);
    }
    std::string dir, file;
};

TEST_F(ZebdOptions, TheSettingsFileGivesTheAddressAndThePaths) {
    Write(R"({"listen": "[::1]:9001", "store": "/var/lib/zebd/zebd.db", "token-file": "/var/lib/zebd/zebd.token",
              "web": "/usr/share/zebconfig/web", "channels": 2, "rows": {"ZEBCFG_ETH": 8}})");
    zebd::Options opt;
    std::string error;
    ASSERT_EQ(Parse({"--config", file}, opt, error), 0) << error;
    // The brackets only separate the address from the port: "[::1]:9001" yields host "::1" and
    // port 9001.
    EXPECT_EQ(opt.host, "::1");
    EXPECT_EQ(opt.port, 9001);
    EXPECT_EQ(opt.store, "/var/lib/zebd/zebd.db");
    EXPECT_EQ(opt.tokenFile, "/var/lib/zebd/zebd.token");
    EXPECT_TRUE(opt.tokenFileGiven);  // named by the operator, as --token-file is
    EXPECT_EQ(opt.web, "/usr/share/zebconfig/web");
}

TEST_F(ZebdOptions, OptionsOnTheCommandLineWinOverTheFileBeforeOrAfterIt) {
    Write(R"({"listen": "127.0.0.1:9001", "store": "/from/file.db", "web": "/from/file"})");
    for (bool before : {true, false}) {
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--store", "/given.db"};
        if (before) {
            args.insert(args.begin(), {"--config", file});
        } else {
            args.insert(args.end(), {"--config", file});
        }
        zebd::Options opt;
        std::string error;
        ASSERT_EQ(Parse(args, opt, error), 0) << error;
        // Port 0 is a value the command line gave, so it must beat the file's 9001 and not pass
        // for "unset".
        EXPECT_EQ(opt.port, 0) << before;
        EXPECT_EQ(opt.store, "/given.db") << before;
        // Given only in the file, so this shows the file was really read in both orders.
        EXPECT_EQ(opt.web, "/from/file") << before;
        EXPECT_TRUE(opt.tokenFile.empty()) << before;
        EXPECT_FALSE(opt.tokenFileGiven) << before;
    }
}

TEST_F(ZebdOptions, ABadSettingsFileIsAUsageErrorThatNamesIt) {
    const struct {
        const char* text;  // nullptr: no file
        const char* says;
    } cases[] = {
        {nullptr, "cannot read"},
        {"{\"listen\": \"localhost\"}", "\"listen\" wants ADDR:PORT"},
        {"{\"listen\": \"127.0.0.1:70000\"}", "\"listen\" wants ADDR:PORT"},
        {"{\"store\": 5}", "\"store\" wants a text"},
        {"{\"token-file\": \"\"}", "\"token-file\" wants a text"},
        {"{\"store\": \"/a\", \"store\": \"/b\"}", "zebd.conf"},  // duplicate keys: strict JSON
        {"[\"listen\"]", "not a JSON object"},
        {"{\"listen\": \"127.0.0.1:1\", // comment\n}", "zebd.conf"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's file, so a nullptr case truly finds none.
        std::remove(file.c_str());
        if (c.text != nullptr) Write(c.text);
        zebd::Options opt;
        std::string error;
        EXPECT_EQ(Parse({"--config", file}, opt, error), 2) << (c.text ? c.text : "(no file)");
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(file), std::string::npos) << error;
    }
}

}  // namespace
