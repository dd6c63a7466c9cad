// SPDX-License-Identifier: MIT
// zebcfg's input is strict JSON wherever it is read, within a bounded size,
// and its pretty output ends no line in a space.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZEBConfig.h"
#include "tools/run_tool.h"

namespace {

using zebtest::RunZebcfg;
using zebtest::ToolResult;
using zebtest::WriteTextFile;

// Each fault is reported at its line and column (bytes, from 1), wherever
// it stands, and whichever input it is found in.
TEST(ZebcfgInput, WhatJsonForbidsIsRefusedWithItsPlace) {
    const struct {
        std::string input;
        std::string message;  // after "zebcfg: (standard input):"
    } cases[] = {
        {"{\"Video_std\": 1 /* ok? */}", "1:17: comments are not allowed in JSON"},
        {"{\"Language_mask\": [1, // one\n 2]}", "1:23: comments are not allowed in JSON"},
        {"{\"dst\": {\"Mode\": 1,\n  /**/ \"Weeks\": 2}}", "2:3: comments are not allowed in JSON"},
        {"// header\n{}", "1:1: comments are not allowed in JSON"},
        {"{\"hostname\": \"not // a comment\", \"a\": 1 /", "1:41: Missing ',' or '}'"},
        {"{\"hostname\":\n \"ok\xc3(\"}", "2:5: invalid UTF-8"},
        {"{\"h\xff\": 1}", "1:4: invalid UTF-8"},
        {"{\"hostname\": \"\xed\xa0\x80\"}", "1:15: invalid UTF-8"},         // an encoded surrogate
        {"{\"hostname\": \"\xc0\xaf\"}", "1:15: invalid UTF-8"},             // overlong "/"
        {"{\"hostname\": \"\xf4\x90\x80\x80\"}", "1:15: invalid UTF-8"},     // above U+10FFFF
        {"{\"hostname\": \"\xe2\x82\"}", "1:15: invalid UTF-8"},             // cut short
        {"{\"hostname\": \"\\udc00\"}", "1:15: \\u escape of half a surrogate pair"},
        {"{\"hostname\": \"\\ud800\\u0041\"}", "1:15: \\u escape of half a surrogate pair"},
        {"{\"hostname\": \"a\tb\"}", "1:16: control character in a text"},
        {"{\"hostname\": \"a\r\nb\"}", "1:16: control character in a text"},
        {"{\"Video_std\": 01}", "1:15: not a JSON number"},
        {"{\"Video_std\": -}", "1:15: not a JSON number"},
        {"{\"Video_std\": 1.}", "1:15: not a JSON number"},
        {"{\"Video_std\": 1e999}", "1:15: number out of range"},
        // The first fault counts: a syntax error before a comment.
        {"{\"a\" 1, /* x */}", "1:6: Missing ':'"},
        // Columns count characters, as the findings of check do: "é" is one.
        {"{\"h\xc3\xa9\xc3\xa9\": 1, x}", "1:12: Missing '}' or object member name"},
        {"{\"h\xc3\xa9\": \"\xc3(\"}", "1:9: invalid UTF-8"},
        {"{\"h\xc3\xa9\": 1 // \xc3\xa9\n}", "1:10: comments are not allowed in JSON"},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunZebcfg({"check", "ZEBCFG_SYS", "-"}, c.input);
        EXPECT_EQ(2, r.status) << c.input;
        EXPECT_EQ("", r.out) << c.input;
        EXPECT_EQ(0u, r.err.find("zebcfg: (standard input):" + c.message)) << c.input << "\n  got: " << r.err;
    }
    // The same in a default record read with --def.
    const std::string def = WriteTextFile("{\"Mode\": 2, // two\n \"Weeks\": 1}");
    const ToolResult withDef = RunZebcfg({"defaults", "ZEBINFO_DST", "--def", def});
    EXPECT_EQ(2, withDef.status);
    EXPECT_EQ("zebcfg: " + def + ":1:13: comments are not allowed in JSON\n", withDef.err);
}

TEST(ZebcfgInput, WellFormedTextsPassUnchanged) {
    // Two-, three- and four-byte characters, escaped and raw, a byte order mark.
    const std::string input = "\xef\xbb\xbf{\"hostname\": \"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 "
                              "\\u00e9\\ud83d\\ude00 // /* \\\" \"}";
    const ToolResult r = RunZebcfg({"get", "ZEBCFG_SYS", "hostname", "--raw"}, input);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc3\xa9\xf0\x9f\x98\x80 // /* \" \n", r.out);
    EXPECT_EQ(0, RunZebcfg({"check", "ZEBCFG_SYS", "-"}, "{\"Video_std\": -0, \"Flag\": 1E+2, \"info\": {}}").status);
}

TEST(ZebcfgInput, InputBeyondTheLimitIsRefused) {
    constexpr std::size_t kLimit = 4u * 1024 * 1024;
    // At the limit: a valid document padded with spaces.
    std::string atLimit = "{\"Video_std\": 1}";
    atLimit += std::string(kLimit - atLimit.size(), ' ');
    const std::string file = WriteTextFile(atLimit);
    EXPECT_EQ(0, RunZebcfg({"check", "ZEBCFG_SYS", file}).status);

    const std::string over = WriteTextFile(atLimit + " ");
    const ToolResult fromFile = RunZebcfg({"check", "ZEBCFG_SYS", over});
    EXPECT_EQ(2, fromFile.status);
    EXPECT_EQ("zebcfg: " + over + ": input larger than 4 MiB (4194304 bytes), refused\n", fromFile.err);
    const ToolResult fromPipe = RunZebcfg({"normalize", "ZEBCFG_SYS"}, atLimit + " ");
    EXPECT_EQ(2, fromPipe.status);
    EXPECT_EQ("zebcfg: (standard input): input larger than 4 MiB (4194304 bytes), refused\n", fromPipe.err);
}

// More values than any record holds are refused before they are parsed,
// which bounds the memory a parse takes; a member counts as two.
TEST(ZebcfgInput, InputWithMoreValuesThanAnyRecordIsRefused) {
    constexpr std::size_t kValues = 229376;
    const auto array = [](std::size_t n) {
        std::string text = "{\"Language_mask\": [1";
        for (std::size_t i = 1; i < n; ++i) text += ",1";
        return text + "]}";
    };
    // The member (its colon) and the array's bracket count, and each comma.
    const ToolResult at = RunZebcfg({"check", "ZEBCFG_SYS", "-", "--format=json"}, array(kValues - 2));
    EXPECT_EQ(1, at.status) << at.err;
    EXPECT_NE(std::string::npos, at.out.find("extra-element"));
    const ToolResult over = RunZebcfg({"check", "ZEBCFG_SYS", "-"}, array(kValues - 1));
    EXPECT_EQ(2, over.status);
    EXPECT_EQ("zebcfg: (standard input): more than 229376 JSON values and members, more than any record holds; "
              "refused\n",
              over.err);
    // Commas, colons and brackets within texts are no values.
    // (A text member that holds no address: a host name would be a format finding.)
    EXPECT_EQ(0, RunZebcfg({"check", "ZEBCFG_SYS", "-"},
                           "{\"info\": {\"Name\": \"" + std::string(kValues, ',') + "\\\"[{:\"}}").status);
}

// JsonCpp ends the line of a member whose value is an object with "key" : .
TEST(ZebcfgOutput, NoLineEndsInASpace) {
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) {
        for (const char* command : {"defaults", "schema", "explain"}) {
            const ToolResult r = RunZebcfg({command, e.Name()});
            ASSERT_EQ(0, r.status) << command << " " << e.Name() << ": " << r.err;
            EXPECT_EQ(std::string::npos, r.out.find(" \n")) << command << " " << e.Name();
        }
    }
    const ToolResult schema = RunZebcfg({"schema", "ZEBWORK_DAY"});
    EXPECT_NE(std::string::npos, schema.out.find("\n  \"properties\" :\n  {\n"));
}

}  // namespace
