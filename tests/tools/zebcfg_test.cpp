// zebcfg end to end: the built program on small inputs, its standard output,
// standard error and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "schema_validator.h"
#include "support.h"

using zebtest::Parse;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string TempPath(const std::string& name) {
    static int serial = 0;
    return testing::TempDir() + "zebcfg-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + "-" + name;
}

std::string WriteFile(const std::string& text, const std::string& name = "input.json") {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs zebcfg with `args`, `input` as its standard input.
Result RunTool(const std::vector<std::string>& args, const std::string& input = "") {
    const std::string in = WriteFile(input, "stdin");
    const std::string out = TempPath("stdout");
    const std::string err = TempPath("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fds[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                            open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        for (int i = 0; i < 3; ++i)
            if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(126);
        std::vector<char*> argv{const_cast<char*>(ZEBCFG_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZEBCFG_PROGRAM, argv.data());
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    for (const std::string& path : {in, out, err}) unlink(path.c_str());
    return r;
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
    const Result r = RunTool({"check", "zebcfg_sys"}, R"({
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

    const Result time = RunTool({"check", "JXTIME_HMS"}, "[25, 61, 30, 1000, 5]");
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
        const Result check = RunTool({"check", e.Name()}, defaults.out);
        EXPECT_EQ(0, check.status) << e.Name();
        EXPECT_EQ("", check.out) << e.Name();
    }
    const Result partial = RunTool({"check", "ZEBCFG_SYS"}, R"({"Video_std": 3, "info": {"Name": "nvr"}})");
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

TEST(Zebcfg, SchemaDescribesTheWrittenForm) {
    for (const char* type : {"ZEBCFG_SYS", "JXTIME_HMS", "JXMASK"}) {
        const Result schema = RunTool({"schema", type});
        EXPECT_EQ(0, schema.status);
        Json::Value fromLibrary;
        IZEBCatalog::Find(type)->Schema(fromLibrary);
        EXPECT_EQ(zebtest::Compact(fromLibrary), zebtest::Compact(Parse(schema.out))) << type;
        EXPECT_EQ("", zebtest::SchemaValidator::Validate(Parse(RunTool({"defaults", type}).out), fromLibrary)) << type;
    }
    const Result compact = RunTool({"schema", "ZEBWORK_DAY", "--compact"});
    EXPECT_EQ(1, std::count(compact.out.begin(), compact.out.end(), '\n'));
}

// ------------------------------------------------------------------ errors

TEST(Zebcfg, UsageAndInputErrorsExitWithTwoAndWriteNoResult) {
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string message;  // the start of standard error
    } cases[] = {
        {{"check", "ZEBCFG_SYS"}, "{\"Video_std\": 1,\n  \"Flag\": }", "zebcfg: (standard input):2:11: Syntax error"},
        {{"normalize", "ZEBCFG_SYS"}, "{\"a\": 1} {}", "zebcfg: (standard input):1:10: Extra non-whitespace"},
        {{"normalize", "ZEBCFG_SYS"}, "", "zebcfg: (standard input):1:1: Syntax error"},
        {{"normalize", "ZEBCFG_SYS"}, "{\"a\": 1, \"a\": 2}", "zebcfg: (standard input):1:10: Duplicate key"},
        {{"normalize", "JXTIME_HMS"}, deep, "zebcfg: (standard input): JSON nested deeper than 200 levels"},
        {{"check", "ZEBCFG_SYS"}, "[1]", "zebcfg: (standard input): a ZEBCFG_SYS is a JSON object"},
        {{"check", "NO_SUCH_RECORD"}, "{}", "zebcfg: unknown record type 'NO_SUCH_RECORD'"},
        {{"check", "ZEBCFG_SYS", "/nonexistent/x.json"}, "", "zebcfg: cannot open '/nonexistent/x.json'"},
        {{"defaults", "ZEBCFG_SYS", "--def", "-"}, "{", "zebcfg: (standard input):1:2:"},
        {{}, "", "zebcfg: no command given\nTry 'zebcfg --help'"},
        {{"frob"}, "", "zebcfg: unknown command 'frob'"},
        {{"list", "--frob"}, "", "zebcfg: unknown option '--frob'"},
        {{"check"}, "", "zebcfg: check: missing TYPE"},
        {{"diff", "ZEBCFG_SYS", "a.json"}, "", "zebcfg: diff: missing FILE"},
        {{"schema", "ZEBCFG_SYS", "x"}, "", "zebcfg: schema: too many arguments"},
        {{"check", "ZEBCFG_SYS", "--def", "x"}, "", "zebcfg: check: --def is not an option"},
        {{"defaults", "ZEBCFG_SYS", "--def"}, "", "zebcfg: --def needs a FILE"},
        {{"diff", "ZEBCFG_SYS", "-", "-"}, "{}", "zebcfg: standard input (\"-\") can be given only once"},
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
