// SPDX-License-Identifier: MIT
// zebcfg end to end: the built program on small inputs, its standard output,
// standard error and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "schema_validator.h"
#include "support.h"
#include "tools/run_tool.h"

using zebtest::Parse;

namespace {

using Result = zebtest::ToolResult;
using zebtest::TempPath;

std::string WriteFile(const std::string& text, const std::string& name = "input.json") {
    return zebtest::WriteTextFile(text, name);
}
std::string ReadFile(const std::string& path) { return zebtest::ReadTextFile(path); }

// Runs zebcfg with `args`, `input` as its standard input.
Result RunTool(const std::vector<std::string>& args, const std::string& input = "") {
    return zebtest::RunZebcfg(args, input);
}

// ------------------------------------------------------------------ commands

TEST(Zebcfg, HelpVersionAndList) {
    const Result help = RunTool({"--help"});
    EXPECT_EQ(0, help.status);
    EXPECT_EQ(0u, help.out.find("usage: zebcfg"));
    EXPECT_EQ("zebcfg (ZEBConfig) " ZEBCFG_VERSION "\n", RunTool({"--version"}).out);

    const Result list = RunTool({"list"});
    EXPECT_EQ(0, list.status);
    std::size_t width = 0;
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) width = std::max(width, std::strlen(e.Name()));
    std::string expected;
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) {
        std::string name = e.Name();
        expected += name + std::string(width + 2 - name.size(), ' ') + e.Description() + "\n";
    }
    EXPECT_EQ(expected, list.out);
    EXPECT_EQ("", list.err);
}

TEST(Zebcfg, DefaultsWithAndWithoutADefaultRecord) {
    const Result plain = RunTool({"defaults", "ZEBINFO_DST"});
    EXPECT_EQ(0, plain.status);
    EXPECT_JSON_EQ(R"({"Mode": 0, "Weeks": 0, "Weeke": 0, "Times": [0, 0], "Timee": [0, 0], "WeekDays": 1,
                       "WeekDaye": 1})",
                   Parse(plain.out));
    EXPECT_NE(std::string::npos, plain.out.find("\n  \"Mode\" : 0,\n"));  // pretty, two spaces

    const std::string def = WriteFile(R"({"Mode": 3, "WeekDays": 9, "Times": [5, 1]})");
    const Result withDef = RunTool({"--compact", "defaults", "zebinfo_dst", "--def", def});
    EXPECT_EQ(0, withDef.status);
    EXPECT_EQ(R"({"Mode":3,"Timee":[0,0],"Times":[5,1],"WeekDaye":1,"WeekDays":7,"Weeke":0,"Weeks":0})" "\n",
              withDef.out);
}

TEST(Zebcfg, NormalizeReadsAFileOrStandardInput) {
    const std::string text = R"({"Weeks": 9, "Mode": "x", "Other": 1})";
    const std::string file = WriteFile(text);
    const Result fromFile = RunTool({"normalize", "ZEBINFO_DST", file, "--compact"});
    EXPECT_EQ(0, fromFile.status);
    EXPECT_EQ(R"({"Mode":0,"Timee":[0,0],"Times":[0,0],"WeekDaye":1,"WeekDays":1,"Weeke":0,"Weeks":6})" "\n",
              fromFile.out);
    EXPECT_EQ("", fromFile.err);
    EXPECT_EQ(fromFile.out, RunTool({"normalize", "ZEBINFO_DST", "--compact"}, text).out);
    EXPECT_EQ(fromFile.out, RunTool({"normalize", "ZEBINFO_DST", "-", "--compact"}, text).out);

    // A default record fills what the input lacks.
    const std::string def = WriteFile(R"({"WeekDaye": 4})");
    EXPECT_EQ(4, Parse(RunTool({"normalize", "ZEBINFO_DST", file, "--def=" + def}).out)["WeekDaye"].asInt());
}

TEST(Zebcfg, CheckReportsEveryChangeAndUnknownMember) {
    const Result r = RunTool({"check", "zebcfg_sys", "-"}, R"({
        "Video_std": 9, "time_zone": 300, "RecFull": 2.5, "dst_enable": true, "device_num": -1,
        "Language_mask": [1, 2, 3], "Flag": null, "hostname": 5,
        "dst": {"WeekDays": 9, "Extra": 1}, "info": {"Name": null, "Model": 7, "Version": ""},
        "a.b": 1, "Password": "hunter2", "Stream": "rtsp://admin:pw@10.0.0.5/live"})");
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(
        "Flag: null (taken as missing), stored as 0\n"
        "Language_mask[2]: element 3 beyond the 2 that are kept, ignored\n"
        "Password: unknown member (hidden), ignored\n"
        "RecFull: 2.5 is not a whole number, stored as 0\n"
        "Stream: unknown member \"rtsp://admin:(hidden)@10.0.0.5/live\", ignored\n"
        "Video_std: 9 is outside 0..7, stored as 7\n"
        "[\"a.b\"]: unknown member 1, ignored\n"
        "device_num: -1 is outside 0..4294967295, stored as 4294967295\n"
        "dst.Extra: unknown member 1, ignored\n"
        "dst.WeekDays: 9 is outside 1..7, stored as 7\n"
        "dst_enable: wrong type (boolean true), stored as 0\n"
        "hostname: wrong type (number 5), stored as \"LocalHost\"\n"
        "info.Model: wrong type (number 7), discarded\n"
        "info.Name: null (taken as missing), discarded\n"
        "time_zone: 300 is outside 0..32, stored as 32\n",
        r.out);
    EXPECT_EQ("", r.err);

    const Result time = RunTool({"check", "JXTIME_HMS", "-"}, "[25, 61, 30, 1000, 5]");
    EXPECT_EQ(1, time.status);
    EXPECT_EQ(
        "[1]: 61 is outside 0..59, stored as 59\n"
        "[3]: 1000 is outside 0..999, stored as 999\n"
        "[4]: element 5 beyond the 4 that are kept, ignored\n",
        time.out);
}

// What a device writes, it reads back unchanged: no record's own forms
// give a finding.
TEST(Zebcfg, CheckFindsNothingInWrittenForms) {
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) {
        const Result defaults = RunTool({"defaults", e.Name()});
        const Result check = RunTool({"check", e.Name(), "-"}, defaults.out);
        EXPECT_EQ(0, check.status) << e.Name();
        EXPECT_EQ("", check.out) << e.Name();
    }
    const Result partial = RunTool({"check", "ZEBCFG_SYS", "-"}, R"({"Video_std": 3, "info": {"Name": "nvr"}})");
    EXPECT_EQ(0, partial.status);  // missing members are no finding
    EXPECT_EQ("", partial.out);
}

TEST(Zebcfg, CheckOfTheShippedSample) {
    const Result r = RunTool({"check", "ZEBCFG_SYS", ZEBCFG_EXAMPLES "/system.json"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE("", r.out);
    EXPECT_EQ(std::string::npos, r.out.find("s3cret"));
}

TEST(Zebcfg, DiffComparesNormalizedForms) {
    const std::string a = WriteFile(R"({"hostname": "nvr-1", "Video_std": 9, "info": {"Name": "x"}})");
    const std::string same = WriteFile(R"({"hostname": "nvr-1", "Video_std": 7, "info": {"Name": "x"},
                                            "Unknown": 1})");
    const std::string b = WriteFile(R"({"hostname": "nvr-2", "dst": {"Times": [1, 0]}})");
    const Result equal = RunTool({"diff", "ZEBCFG_SYS", a, same});
    EXPECT_EQ(0, equal.status);
    EXPECT_EQ("", equal.out);

    const Result differ = RunTool({"diff", "ZEBCFG_SYS", a, "-"}, ReadFile(b));
    EXPECT_EQ(1, differ.status);
    EXPECT_EQ(
        "Video_std: 7 -> 0\n"
        "dst.Times[0]: 0 -> 1\n"
        "hostname: \"nvr-1\" -> \"nvr-2\"\n"
        "info.Name: \"x\" -> (none)\n",
        differ.out);
}

// "schema" gives what a file may hold, "schema --written" what a device
// writes: the library's two schemas of the record, exactly.
TEST(Zebcfg, SchemaGivesTheInputAndTheWrittenForm) {
    for (const char* type : {"ZEBCFG_SYS", "JXTIME_HMS", "JXMASK"}) {
        SCOPED_TRACE(type);
        const IZEBCatalogEntry* entry = IZEBCatalog::Find(type);
        Json::Value input, written;
        ASSERT_TRUE(entry->InputSchema(input) && entry->Schema(written));
        const Result plain = RunTool({"schema", type});
        const Result writtenForm = RunTool({"schema", "--written", type});
        EXPECT_EQ(0, plain.status);
        EXPECT_EQ(0, writtenForm.status);
        EXPECT_EQ(zebtest::Compact(input), zebtest::Compact(Parse(plain.out)));
        EXPECT_EQ(zebtest::Compact(written), zebtest::Compact(Parse(writtenForm.out)));
        const Json::Value defaults = Parse(RunTool({"defaults", type}).out);
        EXPECT_EQ("", zebtest::SchemaValidator::Validate(defaults, written));
        EXPECT_EQ("", zebtest::SchemaValidator::Validate(defaults, input));
    }
    // A partial file is what a device accepts: the input schema takes it,
    // the written form does not.
    const Json::Value partial = Parse(R"({"$schema": "urn:zebconfig:schema:ZEBCFG_SYS", "Video_std": 3})");
    Json::Value input, written;
    IZEBCatalog::Find("ZEBCFG_SYS")->InputSchema(input);
    IZEBCatalog::Find("ZEBCFG_SYS")->Schema(written);
    EXPECT_EQ("", zebtest::SchemaValidator::Validate(partial, input));
    EXPECT_NE("", zebtest::SchemaValidator::Validate(partial, written));
    EXPECT_EQ(2, RunTool({"defaults", "--written", "ZEBCFG_SYS"}).status);
    const Result compact = RunTool({"schema", "ZEBWORK_DAY", "--compact"});
    EXPECT_EQ(1, std::count(compact.out.begin(), compact.out.end(), '\n'));
}

// ------------------------------------------------------------------ formats

// Parses each line of JSON lines output.
std::vector<Json::Value> JsonLines(const std::string& text) {
    std::vector<Json::Value> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(Parse(line));
    return lines;
}

// The same findings as text with places, as JSON lines and as SARIF; the
// column counts characters, so "é" before a value is one.
TEST(ZebcfgFormats, TextJsonAndSarifAgree) {
    const std::string file = WriteFile("{\"info\": {\"Name\": \"\u00e9\"}, \"Video_std\": 9,\n"
                                       "  \"Stream\": \"rtsp://admin:Pa#ss1@10.0.0.5:554/live\"}");
    const Result text = RunTool({"check", "ZEBCFG_SYS", file});
    EXPECT_EQ(1, text.status);
    EXPECT_EQ(file + ":2:13: Stream: unknown member \"rtsp://admin:(hidden)@10.0.0.5:554/live\", ignored\n" +
                  file + ":1:38: Video_std: 9 is outside 0..7, stored as 7\n",
              text.out);
    EXPECT_EQ("", text.err);

    const Result json = RunTool({"check", "--format", "json", "ZEBCFG_SYS", file});
    EXPECT_EQ(1, json.status);
    const std::vector<Json::Value> lines = JsonLines(json.out);
    ASSERT_EQ(2u, lines.size());
    Json::Value expected = Parse(R"({"type": "ZEBCFG_SYS", "pointer": "/Video_std", "path": "Video_std",
        "line": 1, "column": 38, "kind": "out-of-range", "message": "9 is outside 0..7, stored as 7",
        "before": 9, "after": 7, "level": "error"})");
    expected["file"] = file;
    EXPECT_EQ(zebtest::Compact(expected), zebtest::Compact(lines[1]));
    EXPECT_EQ("rtsp://admin:(hidden)@10.0.0.5:554/live", lines[0]["before"].asString());
    EXPECT_EQ(std::string::npos, json.out.find("Pa#ss1"));

    const Result sarif = RunTool({"check", "--format=sarif", "ZEBCFG_SYS", file});
    EXPECT_EQ(1, sarif.status);
    const Json::Value log = Parse(sarif.out);
    EXPECT_EQ("2.1.0", log["version"].asString());
    const Json::Value& run = log["runs"][0];
    EXPECT_EQ("zebcfg", run["tool"]["driver"]["name"].asString());
    EXPECT_EQ("unicodeCodePoints", run["columnKind"].asString());
    const Json::Value& rules = run["tool"]["driver"]["rules"];
    std::vector<std::string> ids;
    for (const Json::Value& rule : rules) {
        ids.push_back(rule["id"].asString());
        EXPECT_NE("", rule["shortDescription"]["text"].asString());
    }
    EXPECT_EQ(ids.size(), std::set<std::string>(ids.begin(), ids.end()).size());  // one rule per kind
    ASSERT_EQ(2u, run["results"].size());
    const Json::Value& result = run["results"][1];
    EXPECT_EQ("out-of-range", result["ruleId"].asString());
    EXPECT_EQ("out-of-range", rules[result["ruleIndex"].asUInt()]["id"].asString());
    const Json::Value& physical = result["locations"][0]["physicalLocation"];
    EXPECT_EQ(file.substr(1), physical["artifactLocation"]["uri"].asString().substr(8));  // file:///...
    EXPECT_EQ(1, physical["region"]["startLine"].asInt());
    EXPECT_EQ(38, physical["region"]["startColumn"].asInt());
    EXPECT_EQ("Video_std: 9 is outside 0..7, stored as 7", result["message"]["text"].asString());
    EXPECT_TRUE(run["invocations"][0]["executionSuccessful"].asBool());

    // From standard input there is no file to name.
    const Result piped = RunTool({"check", "ZEBCFG_SYS", "-", "--format", "json"}, "{\"Video_std\": 9}");
    EXPECT_EQ(1, piped.status);
    EXPECT_EQ("-", Parse(piped.out)["file"].asString());
    EXPECT_EQ(15, Parse(piped.out)["column"].asInt());
    const Result clean = RunTool({"check", "ZEBCFG_SYS", "-", "--format", "sarif"}, "{}");
    EXPECT_EQ(0, clean.status);
    EXPECT_EQ(0u, Parse(clean.out)["runs"][0]["results"].size());

    const Result bad = RunTool({"check", "--format", "xml", "ZEBCFG_SYS"}, "{}");
    EXPECT_EQ(2, bad.status);
    EXPECT_EQ(0u, bad.err.find("zebcfg: unknown format 'xml'"));
    EXPECT_EQ(0u, RunTool({"list", "--format", "json"}).err.find("zebcfg: list: --format is not an option"));
}

TEST(ZebcfgFormats, DiffPlacesDifferencesInTheSecondFile) {
    const std::string a = WriteFile(R"({"hostname": "nvr-1", "Video_std": 3})");
    const std::string b = WriteFile("{\n  \"hostname\": \"nvr-2\"\n}");
    const Result text = RunTool({"diff", "ZEBCFG_SYS", a, b});
    EXPECT_EQ(1, text.status);
    EXPECT_EQ(b + ":1:1: Video_std: 3 -> 0\n" + b + ":2:15: hostname: \"nvr-1\" -> \"nvr-2\"\n", text.out);
    const std::vector<Json::Value> lines = JsonLines(RunTool({"diff", "--format", "json", "ZEBCFG_SYS", a, b}).out);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("differs", lines[1]["kind"].asString());
    EXPECT_EQ(b, lines[1]["file"].asString());
    EXPECT_EQ("nvr-1", lines[1]["before"].asString());
    EXPECT_EQ("nvr-2", lines[1]["after"].asString());
    // Without TYPE, the type comes from the files.
    const std::string sa = WriteFile(R"({"$schema": "urn:zebconfig:schema:ZEBINFO_DST", "Mode": 1})");
    const std::string sb = WriteFile(R"({"Mode": 2})");
    EXPECT_EQ(sb + ":1:10: Mode: 1 -> 2\n", RunTool({"diff", sa, sb}).out);
}

// ------------------------------------------------------------------ many inputs

// A folder of files, removed with the object.
struct Tree {
    std::string root;
    explicit Tree(const std::map<std::string, std::string>& files) : root(TempPath("tree")) {
        for (const auto& f : files) {
            const std::filesystem::path path = root + "/" + f.first;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << f.second;
        }
    }
    ~Tree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    std::string operator[](const std::string& name) const { return root + "/" + name; }
};

// Files and folders in one run: the type from --type, "$schema" or the
// folder; every file is checked even when another cannot be read.
TEST(ZebcfgMany, FilesAndFoldersWithTheirTypes) {
    const Tree tree({
        {"ZEBCFG_SYS/clean.json", "{\"Video_std\": 1}"},
        {"ZEBCFG_SYS/site/b.json", "{\"Video_std\": 9}"},
        {"ZEBCFG_SYS/notes.txt", "not json"},
        {"other/dst.json", R"({"$schema": "urn:zebconfig:schema:ZEBINFO_DST", "Mode": 9})"},
        {"other/unknown.json", "{}"},
        {"other/broken.json", "{\"Mode\": }"},
        {"other/typo.json", R"({"$schema": "urn:zebconfig:schema:ZEBINFO_DTS"})"},
    });
    const Result all = RunTool({"check", tree.root});
    EXPECT_EQ(2, all.status);
    EXPECT_EQ(tree["ZEBCFG_SYS/site/b.json"] + ":1:15: Video_std: 9 is outside 0..7, stored as 7\n" +
                  tree["other/dst.json"] + ":1:57: Mode: 9 is outside 0..5, stored as 5\n",
              all.out);
    EXPECT_EQ("zebcfg: " + tree["other/broken.json"] + ":1:10: Syntax error: value, object or array expected.\n" +
                  "zebcfg: " + tree["other/typo.json"] +
                  ": \"$schema\" names an unknown record type 'ZEBINFO_DTS' (see 'zebcfg list'); did you mean "
                  "ZEBINFO_DST?\n" +
                  "zebcfg: " + tree["other/unknown.json"] +
                  ": no record type: give TYPE, a \"$schema\" of \"urn:zebconfig:schema:TYPE\" or a folder named "
                  "after the type\n" +
                  "zebcfg: check: 6 files, 2 with findings (2 findings), 3 not checked\n",
              all.err);

    // With --type every file is of that type; clean files exit 0.
    const Result typed = RunTool({"check", "--type", "zebcfg_sys", tree["ZEBCFG_SYS/clean.json"],
                                  tree["other/unknown.json"]});
    EXPECT_EQ(0, typed.status);
    EXPECT_EQ("", typed.out);
    EXPECT_EQ("zebcfg: check: 2 files, 0 with findings (0 findings)\n", typed.err);
    const Result found = RunTool({"check", "--type=ZEBCFG_SYS", tree["ZEBCFG_SYS"]});
    EXPECT_EQ(1, found.status);

    // SARIF still comes out whole, the files that could not be checked
    // among its results as errors, a syntax error at its place.
    const Result sarif = RunTool({"check", "--format", "sarif", tree["other"]});
    EXPECT_EQ(2, sarif.status);
    const Json::Value run = Parse(sarif.out)["runs"][0];
    ASSERT_EQ(4u, run["results"].size());
    EXPECT_FALSE(run["invocations"][0]["executionSuccessful"].asBool());
    std::map<std::string, std::string> kinds;  // file name -> kind
    for (const Json::Value& r : run["results"]) {
        const std::string uri = r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].asString();
        kinds[uri.substr(uri.rfind('/') + 1)] = r["ruleId"].asString() + "/" + r["level"].asString();
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"broken.json", "syntax-error/error"},
                                                   {"dst.json", "out-of-range/error"},
                                                   {"typo.json", "no-type/error"},
                                                   {"unknown.json", "no-type/error"}}),
              kinds);
    const Json::Value& broken = run["results"][0];
    EXPECT_EQ("Syntax error: value, object or array expected.", broken["message"]["text"].asString());
    EXPECT_EQ(1, broken["locations"][0]["physicalLocation"]["region"]["startLine"].asInt());
    EXPECT_EQ(10, broken["locations"][0]["physicalLocation"]["region"]["startColumn"].asInt());

    const Result empty = RunTool({"check", tree["ZEBCFG_SYS/site/b.json"], TempPath("missing.json")});
    EXPECT_EQ(2, empty.status);
    EXPECT_NE(std::string::npos, empty.out.find("Video_std"));
    EXPECT_NE(std::string::npos, empty.err.find("cannot open"));
}

TEST(ZebcfgMany, UnknownTypesSuggestTheClosest) {
    const Result r = RunTool({"check", "ZEBCFG_NETWRK", ZEBCFG_EXAMPLES "/network.json"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("zebcfg: unknown record type 'ZEBCFG_NETWRK' (see 'zebcfg list'); did you mean ZEBCFG_NETWORK?\n",
              r.err);
    EXPECT_EQ("zebcfg: unknown record type 'QQQ' (see 'zebcfg list')\n", RunTool({"schema", "QQQ"}).err);
    EXPECT_EQ(0u, RunTool({"check", "--type", "ZEBCFG_SY"}, "{}").err.find(
                      "zebcfg: unknown record type 'ZEBCFG_SY' (see 'zebcfg list'); did you mean ZEBCFG_SYS?"));
}

// ------------------------------------------------------------------ errors

TEST(Zebcfg, UsageAndInputErrorsExitWithTwoAndWriteNoResult) {
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string message;  // the start of standard error
    } cases[] = {
        {{"check", "ZEBCFG_SYS", "-"}, "{\"Video_std\": 1,\n  \"Flag\": }", "zebcfg: (standard input):2:11: Syntax error"},
        {{"normalize", "ZEBCFG_SYS"}, "{\"a\": 1} {}", "zebcfg: (standard input):1:10: Extra non-whitespace"},
        {{"normalize", "ZEBCFG_SYS"}, "", "zebcfg: (standard input):1:1: Syntax error"},
        {{"normalize", "ZEBCFG_SYS"}, "{\"a\": 1, \"a\": 2}", "zebcfg: (standard input):1:10: Duplicate key"},
        {{"normalize", "JXTIME_HMS"}, deep, "zebcfg: (standard input): JSON nested deeper than 200 levels"},
        {{"check", "ZEBCFG_SYS", "-"}, "[1]", "zebcfg: (standard input): a ZEBCFG_SYS is a JSON object"},
        {{"check", "NO_SUCH_RECORD", "-"}, "{}", "zebcfg: unknown record type 'NO_SUCH_RECORD'"},
        {{"check", "ZEBCFG_SYS", "/nonexistent/x.json"}, "", "zebcfg: cannot open '/nonexistent/x.json'"},
        {{"defaults", "ZEBCFG_SYS", "--def", "-"}, "{", "zebcfg: (standard input):1:2:"},
        {{}, "", "zebcfg: no command given\nTry 'zebcfg --help'"},
        {{"frob"}, "", "zebcfg: unknown command 'frob'"},
        {{"list", "--frob"}, "", "zebcfg: unknown option '--frob'"},
        {{"check"}, "", "zebcfg: check: no PATH given (\"-\" reads standard input)"},
        {{"check", "ZEBCFG_SYS"}, "{}", "zebcfg: check: no PATH given"},
        {{"diff", "ZEBCFG_SYS", "a.json"}, "", "zebcfg: diff: missing FILE"},
        {{"schema", "ZEBCFG_SYS", "x"}, "", "zebcfg: schema: too many arguments"},
        {{"check", "ZEBCFG_SYS", "--def", "x"}, "", "zebcfg: check: --def is not an option"},
        {{"defaults", "ZEBCFG_SYS", "--def"}, "", "zebcfg: --def needs a FILE"},
        {{"diff", "ZEBCFG_SYS", "-", "-"}, "{}", "zebcfg: standard input (\"-\") can be given only once"},
        {{"diff", "--exclude", "x", "a", "b"}, "", "zebcfg: diff: --exclude is not an option of this command"},
        {{"check", "--base=", "x"}, "", "zebcfg: --base needs a DIR"},
    };
    for (const auto& c : cases) {
        const Result r = RunTool(c.args, c.input);
        const std::string what = c.args.empty() ? "(no arguments)" : c.args[0] + " " + c.message;
        EXPECT_EQ(2, r.status) << what;
        EXPECT_EQ("", r.out) << what;
        EXPECT_EQ(0u, r.err.find(c.message)) << what << "\n  got: " << r.err;
    }
}

}  // namespace
