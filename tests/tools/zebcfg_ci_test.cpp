// SPDX-License-Identifier: MIT
// zebcfg as a CI step: the type of a file agreed or nothing written, every
// fault a finding, scoping of folders and kinds, SARIF for code scanning
// and workflow annotations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "tools/run_tool.h"

namespace {

using zebtest::Parse;
using zebtest::ReadTextFile;
using zebtest::RunZebcfg;
using zebtest::TempPath;
using zebtest::ToolResult;

// A folder of files below the test's folder.
struct Tree {
    std::string root;
    explicit Tree(const std::map<std::string, std::string>& files) : root(TempPath("tree")) {
        for (const auto& f : files) {
            const std::filesystem::path path = root + "/" + f.first;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << f.second;
        }
    }
    std::string operator[](const std::string& name) const { return root + "/" + name; }
};

const char* const kNetwork = R"({"$schema": "urn:zebconfig:schema:ZEBCFG_NETWORK", "BondMode": 3})";

// Every command that reads a file takes its type from TYPE, "$schema" and
// folder; where two disagree it refuses with both names and writes nothing.
TEST(ZebcfgTypes, SourcesMustAgreeOrNothingIsWritten) {
    const Tree tree({{"net.json", kNetwork}, {"ZEBCFG_NETWORK/a.json", R"({"BondMode": 3})"},
                     {"ZEBCFG_SYS/b.json", kNetwork}});
    const struct {
        std::vector<std::string> args;
        std::string file;
        std::string message;  // after "zebcfg: FILE: the types disagree: "
    } refused[] = {
        {{"set", "ZEBCFG_SYS", "hostname", "x", tree["net.json"], "--in-place"}, "net.json",
         "ZEBCFG_SYS given, ZEBCFG_NETWORK by its \"$schema\""},
        {{"normalize", "ZEBCFG_SYS", tree["ZEBCFG_NETWORK/a.json"], "-i"}, "ZEBCFG_NETWORK/a.json",
         "ZEBCFG_SYS given, ZEBCFG_NETWORK by its folder"},
        {{"normalize", "--type", "zebcfg_sys", tree["net.json"], "-o", tree["net.json"]}, "net.json",
         "ZEBCFG_SYS given, ZEBCFG_NETWORK by its \"$schema\""},
        {{"get", "ZEBCFG_SYS", "hostname", tree["net.json"]}, "net.json", "ZEBCFG_SYS given"},
        {{"normalize", tree["ZEBCFG_SYS/b.json"], "-i"}, "ZEBCFG_SYS/b.json",
         "ZEBCFG_NETWORK by its \"$schema\", ZEBCFG_SYS by its folder"},
        {{"diff", "ZEBCFG_SYS", tree["net.json"], tree["net.json"]}, "net.json", "ZEBCFG_SYS given"},
    };
    for (const auto& c : refused) {
        const std::string before = ReadTextFile(tree[c.file]);
        const ToolResult r = RunZebcfg(c.args);
        EXPECT_EQ(2, r.status) << c.args[0] << " " << c.file;
        EXPECT_EQ("", r.out) << c.file;
        EXPECT_EQ(0u, r.err.find("zebcfg: " + tree[c.file] + ": the types disagree: " + c.message)) << r.err;
        EXPECT_EQ(before, ReadTextFile(tree[c.file])) << c.file;
    }
    // check refuses the file too: a finding, and exit 2.
    const ToolResult check = RunZebcfg({"check", "--format", "json", "ZEBCFG_SYS", tree["net.json"]});
    EXPECT_EQ(2, check.status);
    EXPECT_EQ("schema-mismatch", Parse(check.out)["kind"].asString());

    // Where the file names its type, TYPE may be left out.
    EXPECT_EQ("3\n", RunZebcfg({"get", "BondMode", tree["net.json"]}).out);
    EXPECT_EQ("3\n", RunZebcfg({"get", "BondMode"}, kNetwork).out);
    EXPECT_EQ(0, RunZebcfg({"set", "BondMode", "4", tree["ZEBCFG_NETWORK/a.json"], "-i"}).status);
    EXPECT_EQ(4, Parse(ReadTextFile(tree["ZEBCFG_NETWORK/a.json"]))["BondMode"].asInt());
    const ToolResult normalized = RunZebcfg({"normalize", tree["net.json"]});
    EXPECT_EQ(0, normalized.status) << normalized.err;
    EXPECT_EQ("urn:zebconfig:schema:ZEBCFG_NETWORK", Parse(normalized.out)["$schema"].asString());
    const ToolResult untyped = RunZebcfg({"normalize"}, "{}");
    EXPECT_EQ(2, untyped.status);
    EXPECT_EQ(0u, untyped.err.find("zebcfg: (standard input): no record type: give TYPE"));
}

// An object VALUE is told member by member, as check tells a file.
TEST(ZebcfgTypes, SetTellsWhatAnObjectValueLoses) {
    const ToolResult r = RunZebcfg({"set", "ZEBINFO_DST", "", R"({"Mode": 9, "bogus": 1, "Times": [1, 2, 3]})"}, "{}");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(5, Parse(r.out)["Mode"].asInt());
    EXPECT_EQ(
        "zebcfg: note: Mode: 9 is outside 0..5, stored as 5\n"
        "zebcfg: note: Times[2]: element 3 beyond the 2 that are kept, ignored\n"
        "zebcfg: note: bogus: unknown member 1, ignored\n",
        r.err);
    const ToolResult nested = RunZebcfg({"set", "ZEBCFG_SYS", "dst", R"({"WeekDays": 9})"}, "{}");
    EXPECT_EQ("zebcfg: note: dst.WeekDays: 9 is outside 1..7, stored as 7\n", nested.err);
}

// Parses each line of JSON lines output.
std::vector<Json::Value> JsonLines(const std::string& text) {
    std::vector<Json::Value> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(Parse(line));
    return lines;
}

// Faults are findings in every format; hidden folders and node_modules are
// skipped unless named; --exclude, --ignore, --severity and --quiet scope a run.
TEST(ZebcfgScope, FaultsAreFindingsAndRunsCanBeScoped) {
    const Tree tree({
        {"ZEBCFG_SYS/a.json", "{\"Video_std\": 9, \"bogus\": 1}"},
        {"broken.json", "{\n  \"Mode\": }"},
        {"untyped.json", "{}"},
        {".vscode/settings.json", "{}"},
        {"node_modules/pkg/package.json", "{}"},
        {"vendor/x.json", "{}"},
    });
    const std::vector<Json::Value> lines = JsonLines(RunZebcfg({"check", "--format", "json", tree.root}).out);
    std::multiset<std::string> kinds;
    for (const Json::Value& l : lines) kinds.insert(l["kind"].asString() + "/" + l["level"].asString());
    EXPECT_EQ((std::multiset<std::string>{"syntax-error/error", "no-type/error", "no-type/error",
                                          "out-of-range/error", "unknown-member/warning"}),
              kinds);
    for (const Json::Value& l : lines)
        if (l["kind"] == "syntax-error") {
            EXPECT_EQ(tree["broken.json"], l["file"].asString());
            EXPECT_EQ(2, l["line"].asInt());
            EXPECT_EQ(11, l["column"].asInt());
            EXPECT_EQ("Syntax error: value, object or array expected.", l["message"].asString());
        }

    const struct {
        std::vector<std::string> options;
        int status;
        std::string out;  // text findings, the tree's folder left out
    } runs[] = {
        {{"--exclude", "vendor", "--exclude=untyped.json", "--ignore", "syntax-error"}, 1,
         "/ZEBCFG_SYS/a.json:1:15: Video_std: 9 is outside 0..7, stored as 7\n"
         "/ZEBCFG_SYS/a.json:1:27: bogus: unknown member 1, ignored\n"},
        {{"--exclude", "*/vendor/*", "--exclude", "untyped.*", "--exclude", "broken.json", "--ignore",
          "unknown-member", "--ignore", "out-of-range"},
         0, ""},
        {{"--ignore", "no-type", "--ignore", "syntax-error", "--quiet"}, 1, ""},
    };
    for (const auto& run : runs) {
        std::vector<std::string> args{"check", "--no-summary"};
        args.insert(args.end(), run.options.begin(), run.options.end());
        args.push_back(tree.root);
        const ToolResult r = RunZebcfg(args);
        std::string out = r.out;
        for (std::size_t at; (at = out.find(tree.root)) != std::string::npos;) out.erase(at, tree.root.size());
        EXPECT_EQ(run.status, r.status) << run.options[0];
        EXPECT_EQ(run.out, out) << run.options[0];
        EXPECT_EQ("", r.err) << run.options[0];
    }
    // A hidden folder is checked when named.
    EXPECT_EQ(2, RunZebcfg({"check", "--quiet", tree[".vscode"]}).status);

    const ToolResult severity = RunZebcfg({"check", "--format=json", "--severity", "unknown-member=error",
                                           "--severity=out-of-range=note", tree["ZEBCFG_SYS"]});
    const std::vector<Json::Value> levels = JsonLines(severity.out);
    ASSERT_EQ(2u, levels.size());
    EXPECT_EQ("note", levels[0]["level"].asString());
    EXPECT_EQ("error", levels[1]["level"].asString());
    for (const auto& bad : {std::vector<std::string>{"--severity", "frob=error"},
                            std::vector<std::string>{"--severity", "cut=loud"},
                            std::vector<std::string>{"--ignore", "frob"}}) {
        const ToolResult r = RunZebcfg({"check", bad[0], bad[1], tree.root});
        EXPECT_EQ(2, r.status) << bad[1];
        EXPECT_EQ("", r.out) << bad[1];
    }
    EXPECT_EQ(0u, RunZebcfg({"get", "--exclude", "x", "ZEBCFG_SYS", "hostname"}, "{}")
                      .err.find("zebcfg: get: --exclude is not an option of this command"));
}

TEST(ZebcfgScope, SarifForCodeScanningAndWorkflowAnnotations) {
    const Tree tree({{"configs/ZEBCFG_SYS/a b.json", "{\"Video_std\": 9,\n \"x\": 1}"}, {"configs/bad.json", "["}});
    const std::vector<std::string> args{"check", "--base", tree.root, tree["configs"]};
    std::vector<std::string> sarifArgs = args;
    sarifArgs.insert(sarifArgs.begin() + 1, "--format=sarif");
    const ToolResult first = RunZebcfg(sarifArgs);
    EXPECT_EQ(2, first.status);
    EXPECT_EQ(first.out, RunZebcfg(sarifArgs).out);  // the same bytes every run
    const Json::Value run = Parse(first.out)["runs"][0];
    EXPECT_EQ("file://" + tree.root + "/", run["originalUriBaseIds"]["%SRCROOT%"]["uri"].asString());
    const Json::Value& driver = run["tool"]["driver"];
    EXPECT_NE("", driver["informationUri"].asString());
    std::set<std::string> ids;
    for (const Json::Value& rule : driver["rules"]) {
        const std::string id = rule["id"].asString();
        ids.insert(id);
        for (const char* key : {"shortDescription", "fullDescription"})
            EXPECT_NE("", rule[key]["text"].asString()) << id << " " << key;
        EXPECT_NE("", rule["help"]["text"].asString()) << id;
        EXPECT_NE("", rule["help"]["markdown"].asString()) << id;
        EXPECT_EQ(0u, rule["helpUri"].asString().find("file:///usr/share/doc/zebconfig-tools/zebcfg.md#" + id));
    }
    for (const char* id : {"syntax-error", "unreadable", "no-type", "out-of-range", "unknown-member"})
        EXPECT_EQ(1u, ids.count(id)) << id;
    ASSERT_EQ(3u, run["results"].size());
    std::map<std::string, std::string> levels;
    std::set<std::string> prints;
    for (const Json::Value& r : run["results"]) {
        const Json::Value& artifact = r["locations"][0]["physicalLocation"]["artifactLocation"];
        EXPECT_EQ("%SRCROOT%", artifact["uriBaseId"].asString());
        levels[r["ruleId"].asString() + " " + artifact["uri"].asString()] = r["level"].asString();
        prints.insert(r["partialFingerprints"]["zebcfgFinding/v1"].asString());
    }
    EXPECT_EQ((std::map<std::string, std::string>{{"out-of-range configs/ZEBCFG_SYS/a%20b.json", "error"},
                                                   {"unknown-member configs/ZEBCFG_SYS/a%20b.json", "warning"},
                                                   {"syntax-error configs/bad.json", "error"}}),
              levels);
    EXPECT_EQ(3u, prints.size());

    std::vector<std::string> githubArgs = args;
    githubArgs.insert(githubArgs.begin() + 1, "--format=github");
    const ToolResult github = RunZebcfg(githubArgs);
    EXPECT_EQ(2, github.status);
    EXPECT_EQ(
        "::error file=configs/ZEBCFG_SYS/a b.json,line=1,col=15,title=zebcfg out-of-range::"
        "Video_std: 9 is outside 0..7, stored as 7\n"
        "::warning file=configs/ZEBCFG_SYS/a b.json,line=2,col=7,title=zebcfg unknown-member::"
        "x: unknown member 1, ignored\n"
        "::error file=configs/bad.json,line=1,col=2,title=zebcfg syntax-error::"
        "Syntax error: value, object or array expected.\n",
        github.out);
}

// Standard input named by --stdin-name has a name, a place and a type.
TEST(ZebcfgScope, StandardInputCanBeNamed) {
    const Tree tree(std::map<std::string, std::string>{{"configs/ZEBCFG_SYS/.keep", ""}});
    const std::string name = tree["configs/ZEBCFG_SYS/new.json"];
    const ToolResult sarif =
        RunZebcfg({"check", "--format", "sarif", "--base", tree.root, "--stdin-name", name, "-"}, "{\"Video_std\": 9}");
    EXPECT_EQ(1, sarif.status) << sarif.err;
    const Json::Value log = Parse(sarif.out);
    const Json::Value& location = log["runs"][0]["results"][0]["locations"][0]["physicalLocation"];
    EXPECT_EQ("configs/ZEBCFG_SYS/new.json", location["artifactLocation"]["uri"].asString());
    EXPECT_EQ(15, location["region"]["startColumn"].asInt());
    EXPECT_EQ(name + ":1:15: Video_std: 9 is outside 0..7, stored as 7\n",
              RunZebcfg({"check", "--stdin-name=" + name, "-"}, "{\"Video_std\": 9}").out);
    // Without the name, a result from standard input has no physical place.
    const ToolResult plain = RunZebcfg({"check", "--format", "sarif", "ZEBCFG_SYS", "-"}, "{\"Video_std\": 9}");
    EXPECT_FALSE(Parse(plain.out)["runs"][0]["results"][0]["locations"][0].isMember("physicalLocation"));
}

// No message shows the password of a URL given where a file or path goes.
TEST(ZebcfgScope, MessagesHideUrlPasswords) {
    const std::string url = "rtsp://admin:s3cret@10.0.0.5/x.json";
    for (const auto& args : {std::vector<std::string>{"get", "ZEBCFG_SYS", "hostname", url},
                             std::vector<std::string>{"explain", "ZEBCFG_SYS", url},
                             std::vector<std::string>{"get", "ZEBCFG_SYS", url},
                             std::vector<std::string>{"check", "ZEBCFG_SYS", url},
                             std::vector<std::string>{"check", "--format", "json", "ZEBCFG_SYS", url},
                             std::vector<std::string>{"check", "--format", "sarif", "ZEBCFG_SYS", url},
                             std::vector<std::string>{"check", "--format", "github", "ZEBCFG_SYS", url},
                             std::vector<std::string>{"normalize", "ZEBCFG_SYS", url, "-o", url + "/y"}}) {
        const ToolResult r = RunZebcfg(args, "{}");
        EXPECT_EQ(2, r.status) << args[0];
        EXPECT_EQ(std::string::npos, (r.out + r.err).find("s3cret")) << args[0] << ": " << r.out << r.err;
        EXPECT_NE(std::string::npos, (r.out + r.err).find("(hidden)")) << args[0];
    }
}

}  // namespace
