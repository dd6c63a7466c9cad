// SPDX-License-Identifier: MIT
// zebcfg's commands for one member and for files: normalize into a file or
// in place, the lossless form, get, set, explain and the help of each
// command, with the man page and the shell completion beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "support.h"
#include "tools/run_tool.h"

namespace {

using zebtest::Parse;
using zebtest::ReadTextFile;
using zebtest::RunZebcfg;
using zebtest::TempPath;
using zebtest::ToolResult;
using zebtest::WriteTextFile;

// Gives the permission bits with setuid, setgid and sticky included, and 0 when stat fails, so a
// missing file shows up as a wrong mode in the comparison. stat follows a symbolic link, so the
// mode is that of the file it names.
mode_t Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The path from TempPath holds the process id and a running number, so each call gets a folder of
// its own. The test counts on that when it compares the complete listing of the folder at its end.
std::string Folder() {
    const std::string folder = TempPath("folder");
    mkdir(folder.c_str(), 0700);
    return folder;
}

// readdir promises no order, so the names are sorted and can be compared with a literal list. A
// folder that cannot be opened gives an empty list.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ------------------------------------------------------------------ normalize into files

TEST(ZebcfgNormalize, OutputFileAndInPlaceAreAtomicAndKeepPermissions) {
    const std::string folder = Folder();
    const std::string file = folder + "/sys.json";
    std::ofstream(file) << R"({"Video_std": 9, "hostname": "nvr"})";
    ASSERT_EQ(0, chmod(file.c_str(), 0640));
    // The reference has to be taken now, while the file still holds the raw input: the next run
    // replaces it. It is what the command prints without -o, and both ways of writing the file
    // must produce the same bytes.
    const std::string expected = RunZebcfg({"normalize", "ZEBCFG_SYS", file}).out;

    // Onto its own input: read whole first, then replaced.
    const ToolResult same = RunZebcfg({"normalize", "ZEBCFG_SYS", file, "-o", file});
    EXPECT_EQ(0, same.status) << same.err;
    EXPECT_EQ("", same.out);
    EXPECT_EQ(expected, ReadTextFile(file));
    // The chmod above fixed 0640 whatever the umask is, so a replacement file created with some
    // other mode would be noticed here.
    EXPECT_EQ(0640u, Mode(file));

    // The run before left normalized text in the file. Without putting the raw input back,
    // --in-place could pass by changing nothing. The stream truncates the existing file and leaves
    // its mode alone, so 0640 is still what the run starts from.
    std::ofstream(file) << R"({"Video_std": 9, "hostname": "nvr"})";
    EXPECT_EQ(0, RunZebcfg({"normalize", "ZEBCFG_SYS", "--in-place", file}).status);
    EXPECT_EQ(expected, ReadTextFile(file));
    EXPECT_EQ(0640u, Mode(file));

    // A symbolic link stays one; the file it names is replaced.
    const std::string link = folder + "/link.json";
    // The target is relative, so it is resolved from the folder the link stands in, not from the
    // working directory of the tool.
    ASSERT_EQ(0, symlink("sys.json", link.c_str()));
    EXPECT_EQ(0, RunZebcfg({"set", "ZEBCFG_SYS", "hostname", "nvr-2", link, "-i"}).status);
    struct stat st;
    // lstat describes the link itself. stat would follow it and report a regular file, whether or
    // not the link had survived.
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("nvr-2", Parse(ReadTextFile(file))["hostname"].asString());

    // A new file, from standard input.
    const std::string created = folder + "/new.json";
    EXPECT_EQ(0, RunZebcfg({"normalize", "ZEBINFO_DST", "--output=" + created, "--compact"}, "{}").status);
    // An empty object leaves each member to its default, so normalizing "{}" must give the same
    // bytes as the defaults command.
    EXPECT_EQ(RunZebcfg({"defaults", "ZEBINFO_DST", "--compact"}).out, ReadTextFile(created));

    // Failures leave the target as it was and no temporary file behind.
    const std::string before = ReadTextFile(file);
    // The input contains a // comment, which the strict reader refuses, so the command fails
    // although its target exists and could be written.
    const ToolResult bad = RunZebcfg({"normalize", "ZEBCFG_SYS", "-o", file}, "{\"a\": 1 // x\n}");
    EXPECT_EQ(2, bad.status);
    EXPECT_EQ(before, ReadTextFile(file));
    const ToolResult noFolder = RunZebcfg({"normalize", "ZEBCFG_SYS", "-o", folder + "/none/x.json"}, "{}");
    EXPECT_EQ(2, noFolder.status);
    // find returning 0 means that the message starts with this text. Only the beginning of the
    // system's error text is compared.
    EXPECT_EQ(0u, noFolder.err.find("zebcfg: cannot write '" + folder + "/none/x.json': No such file"));
    // The list is exact: a temporary file left beside the target, by the failed runs or the
    // successful ones, would add a name.
    EXPECT_EQ((std::vector<std::string>{"link.json", "new.json", "sys.json"}), Listing(folder));

    // The "$schema" that names a file's type stays in it.
    std::ofstream(file) << R"({"$schema": "urn:zebconfig:schema:ZEBCFG_SYS", "Video_std": 9})";
    EXPECT_EQ(0, RunZebcfg({"set", "ZEBCFG_SYS", "hostname", "x", file, "-i"}).status);
    EXPECT_EQ("urn:zebconfig:schema:ZEBCFG_SYS", Parse(ReadTextFile(file))["$schema"].asString());
    // Only hostname was set, yet Video_std went from 9 to 7: set normalizes the whole record, not
    // just the member it changes.
    EXPECT_EQ(7, Parse(ReadTextFile(file))["Video_std"].asInt());

    const ToolResult fromStdin = RunZebcfg({"normalize", "ZEBCFG_SYS", "--in-place"}, "{}");
    EXPECT_EQ(2, fromStdin.status);
    EXPECT_EQ("zebcfg: --in-place needs a FILE: standard input cannot be replaced\n", fromStdin.err);
}

// The written form leaves emptied texts out, so a reset device takes their
// defaults back; the lossless form keeps them.
TEST(ZebcfgNormalize, LosslessFormSurvivesAResetDevice) {
    const std::string input = R"({"SNMP12": {"ReadComm": "", "Port": 99999}, "SNMP3": {"ReadName": "x"}})";
    const Json::Value written = Parse(RunZebcfg({"normalize", "ZEBCFG_SNMP"}, input).out);
    EXPECT_FALSE(written["SNMP12"].isMember("ReadComm"));
    const ToolResult lossless = RunZebcfg({"normalize", "ZEBCFG_SNMP", "--lossless"}, input);
    EXPECT_EQ(0, lossless.status);
    const Json::Value kept = Parse(lossless.out);
    EXPECT_EQ("", kept["SNMP12"]["ReadComm"].asString());
    // Read back by a reset device, the lossless form is stable.
    EXPECT_EQ(lossless.out, RunZebcfg({"normalize", "ZEBCFG_SNMP", "--lossless"}, lossless.out).out);
    // If the lossless form had dropped ReadComm, get would answer with the member's default text.
    // The two quotes therefore prove that the empty text was really present in the output.
    EXPECT_EQ("\"\"\n", RunZebcfg({"get", "ZEBCFG_SNMP", "SNMP12.ReadComm"}, lossless.out).out);
    // With a default record whose text is empty, the device holds "" too.
    const std::string def = WriteTextFile(R"({"SNMP12": {"ReadComm": ""}})");
    // The record on standard input is empty, so the answer comes from the --def file. The next
    // check asks for a member which that file does not mention, and there the built-in default
    // still applies.
    EXPECT_EQ("\"\"\n", RunZebcfg({"get", "ZEBCFG_SNMP", "SNMP12.ReadComm", "--def", def}, "{}").out);
    EXPECT_EQ("\"mendora\"\n", RunZebcfg({"get", "ZEBCFG_SNMP", "SNMP12.WriteComm", "--def", def}, "{}").out);
    // The inner run writes the record without the emptied ReadComm, so the outer run finds no such
    // member and reports the default. This is the loss that --lossless avoids.
    EXPECT_EQ("\"tovsek\"\n", RunZebcfg({"get", "ZEBCFG_SNMP", "SNMP12.ReadComm"}, RunZebcfg(
                                            {"normalize", "ZEBCFG_SNMP"}, input).out).out);
}

// ------------------------------------------------------------------ get and set

TEST(ZebcfgGetSet, ReadAndChangeOneValueAsTheDeviceStoresIt) {
    const std::string network = ZEBCFG_EXAMPLES "/network.json";
    // Each row holds the complete argument list and the exact standard output, final newline
    // included. args[1] is the record type, which the loop below uses to choose the input.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } gets[] = {
        {{"get", "ZEBCFG_NETWORK", "EthList[1].Mode", network}, "12\n"},   // 13 clamped
        {{"get", "ZEBCFG_NETWORK", "/EthList/1/Mode", network}, "12\n"},
        {{"get", "ZEBCFG_NETWORK", "BondMode", network}, "6\n"},
        {{"get", "ZEBCFG_NETWORK", "SencondartDNS", network}, "\"8.8.8.8\"\n"},  // the default
        {{"get", "ZEBCFG_NETWORK", "SencondartDNS", network, "--raw"}, "8.8.8.8\n"},
        {{"get", "ZEBCFG_SYS", "dst", "--compact"}, R"({"Mode":0,"Timee":[0,0],"Times":[0,0],"WeekDaye":1,)"
                                                    R"("WeekDays":1,"Weeke":0,"Weeks":0})" "\n"},
        {{"get", "JXTIME_HMS", "[1]"}, "59\n"},
        {{"get", "JXTIME_HMS", "/3"}, "0\n"},
    };
    for (const auto& g : gets) {
        // Rows without a file read this text. For JXTIME_HMS it has two elements: 99 is stored as
        // 59, which "[1]" shows, and "/3" lies past the given elements and reads as 0. The dst row
        // gets "{}" and so shows defaults.
        const ToolResult r = RunZebcfg(g.args, g.args[1] == "JXTIME_HMS" ? "[1, 99]" : "{}");
        EXPECT_EQ(0, r.status) << g.args[2] << ": " << r.err;
        EXPECT_EQ(g.out, r.out) << g.args[2];
    }

    // A text takes VALUE as it is; anything else takes it as JSON.
    const std::string sys = R"({"hostname": "nvr", "Video_std": 2, "Unknown": 1})";
    // hostname is a text, so the argument [1] is stored as those three characters and not parsed
    // into an array. The members of the input that the record knows keep their values, while
    // Unknown is dropped.
    const ToolResult text = RunZebcfg({"set", "ZEBCFG_SYS", "hostname", "[1]", "--compact"}, sys);
    EXPECT_EQ(0, text.status);
    EXPECT_EQ("[1]", Parse(text.out)["hostname"].asString());
    EXPECT_EQ(2, Parse(text.out)["Video_std"].asInt());
    EXPECT_FALSE(Parse(text.out).isMember("Unknown"));
    EXPECT_EQ("", text.err);
    const ToolResult number = RunZebcfg({"set", "ZEBCFG_SYS", "/Video_std", "9"}, sys);
    EXPECT_EQ(0, number.status);
    EXPECT_EQ(7, Parse(number.out)["Video_std"].asInt());
    EXPECT_EQ("zebcfg: note: Video_std: 9 is stored as 7\n", number.err);
    // VALUE begins with a dash here and must still be taken as the value, not as an option.
    const ToolResult negative = RunZebcfg({"set", "ZEBCFG_SYS", "time_zone", "-1"}, sys);
    EXPECT_EQ("zebcfg: note: time_zone: -1 is stored as 32\n", negative.err);
    // 7 is the last valid index, as EthList holds at most 8 elements. The input has no EthList at
    // all, so set has to supply the elements before it too.
    const ToolResult nested = RunZebcfg({"set", "ZEBCFG_NETWORK", "EthList[7]", R"({"Mode": 3, "MAC": "aa"})"}, "{}");
    EXPECT_EQ(0, nested.status);
    EXPECT_EQ(3, Parse(nested.out)["EthList"][7]["Mode"].asInt());
    EXPECT_EQ("aa", Parse(nested.out)["EthList"][7]["MAC"].asString());

    // Secrets stay hidden in notes; an emptied text is noted unless kept.
    const ToolResult secret = RunZebcfg({"set", "ZEBCFG_SNMP", "SNMP12.ReadComm", ""}, "{}");
    // Emptying the member makes its default come back on the next read, but the note may only say
    // that the text is left out and must not print that default.
    EXPECT_EQ(std::string::npos, secret.err.find("tovsek"));
    EXPECT_NE(std::string::npos, secret.err.find("SNMP12.ReadComm: an empty text is left out"));
    // With --lossless the empty text is written as given, so there is nothing to note and standard
    // error stays empty.
    EXPECT_EQ("", RunZebcfg({"set", "ZEBCFG_SNMP", "SNMP12.ReadComm", "", "--lossless"}, "{}").err);
    // A text the device does not keep as given is told by its length, never
    // shown: a URL may carry a password.
    const ToolResult schedule = RunZebcfg({"set", "ZEBCFG_NETSCHE", "Sche", "rtsp://u:pw@h/", "--compact"}, "{}");
    EXPECT_EQ(0, schedule.status);
    EXPECT_EQ(376u, Parse(schedule.out)["Sche"].asString().size());
    // The argument has 14 bytes, and the stored text has the 376 measured in the check above. The
    // whole of standard error is compared, so the URL cannot appear in it anywhere.
    EXPECT_EQ("zebcfg: note: Sche: a text of 14 bytes is stored as one of 376\n", schedule.err);
}

// Each row runs with "{}" as input, which is valid, so the failure can only come from the
// arguments. A refused call must exit with 2, print nothing to standard output and begin standard
// error with the message; what follows the message is left open.
TEST(ZebcfgGetSet, BadPathsAndValuesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"get", "ZEBCFG_NETWORK", "EthList[2].mode"}, "zebcfg: ZEBCFG_NETWORK: no member 'EthList[2].mode' (did you mean 'Mode'?)"},
        {{"get", "ZEBCFG_NETWORK", "EthList[8]"}, "zebcfg: ZEBCFG_NETWORK: EthList has at most 8 elements; [8] is beyond them"},
        {{"get", "ZEBCFG_NETWORK", "BondMode.x"}, "zebcfg: ZEBCFG_NETWORK: BondMode is an integer, without members"},
        {{"get", "ZEBCFG_NETWORK", "EthList.Mode"}, "zebcfg: ZEBCFG_NETWORK: EthList is an array: 'Mode' is not an index"},
        {{"get", "ZEBCFG_NETWORK", "[0]"}, "zebcfg: ZEBCFG_NETWORK: the record is an object: [0] is an index"},
        {{"get", "ZEBCFG_NETWORK", "EthList[x]"}, "zebcfg: bad path 'EthList[x]' at character 8: an index is a whole number"},
        {{"get", "ZEBCFG_NETWORK", "/EthList/~2"}, "zebcfg: '/EthList/~2': '~' must be followed by 0 or 1"},
        {{"set", "ZEBCFG_SYS", "Video_std", "seven"}, "zebcfg: set: VALUE is not JSON, as Video_std (integer) needs"},
        {{"set", "ZEBCFG_SYS", "Video_std"}, "zebcfg: set: missing VALUE"},
        {{"get", "ZEBCFG_SYS"}, "zebcfg: get: missing PATH"},
        {{"get", "ZEBCFG_SYS", "x", "-o", "f"}, "zebcfg: get: -o is not an option of this command"},
        {{"set", "ZEBCFG_SYS", "x", "1", "-o", "f", "-i"}, "zebcfg: set: -o and --in-place exclude each other"},
        {{"check", "ZEBCFG_SYS", "--lossless"}, "zebcfg: check: --lossless is not an option of this command"},
        {{"normalize", "ZEBCFG_SYS", "--output="}, "zebcfg: -o needs a FILE"},
    };
    for (const auto& c : cases) {
        const ToolResult r = RunZebcfg(c.args, "{}");
        EXPECT_EQ(2, r.status) << c.message;
        EXPECT_EQ("", r.out) << c.message;
        EXPECT_EQ(0u, r.err.find(c.message)) << c.message << "\n  got: " << r.err;
    }
}

// ------------------------------------------------------------------ explain

TEST(ZebcfgExplain, ShowsKindRangeDefaultAndMembers) {
    const ToolResult member = RunZebcfg({"explain", "ZEBCFG_NETWORK", "EthList[2].Mode"});
    EXPECT_EQ(0, member.status);
    // The page must start with these lines, in this order. The upper end of the range agrees with
    // the get test, where a Mode of 13 is read back as 12.
    EXPECT_EQ(0u, member.out.find("RECORD:      ZEBCFG_NETWORK\n"
                                  "FIELD:       EthList[2].Mode\n"
                                  "KIND:        integer\n"
                                  "RANGE:       0..12\n"
                                  "DEFAULT:     5\n")) << member.out;
    // The type name is accepted in lower case and the path in its slash form. The pages must be
    // identical, so both are printed back in the standard spelling, with the path as
    // EthList[2].Mode.
    EXPECT_EQ(member.out, RunZebcfg({"explain", "zebcfg_network", "/EthList/2/Mode"}).out);

    // A record and an array of records list the members, each with its own line.
    const ToolResult list = RunZebcfg({"explain", "ZEBCFG_NETWORK", "EthList"});
    EXPECT_NE(std::string::npos, list.out.find("KIND:        []object\nELEMENTS:    8\n")) << list.out;
    // Bond follows directly on the FIELDS heading in the searched text, so this also fixes it as
    // the first member listed.
    EXPECT_NE(std::string::npos, list.out.find("\nFIELDS:\n  Bond <integer> (always written)\n      0..6, default 0\n"));
    const ToolResult record = RunZebcfg({"explain", "ZEBCFG_SYS"});
    EXPECT_NE(std::string::npos, record.out.find("  hostname <string>\n      default \"LocalHost\"\n"));
    const ToolResult pair = RunZebcfg({"explain", "ZEBCFG_SYS", "Language_mask"});
    // An array of plain integers is listed by index under ELEMENTS, where records have FIELDS. The
    // upper end, 4294967295, is the largest unsigned 32-bit value.
    EXPECT_NE(std::string::npos, pair.out.find("ELEMENTS:\n  [0] <integer>\n      0..4294967295\n"));

    // Every member of every record explains.
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) {
        Json::Value schema;
        ASSERT_TRUE(e.Schema(schema));
        // For a schema without "properties" JsonCpp yields a null value here, whose list of member
        // names is empty, so such a type passes without a run.
        for (const std::string& key : schema["properties"].getMemberNames()) {
            // In the slash form a dot or bracket inside a key does not split the path. A key
            // containing '/' or '~' would have to be escaped first.
            const ToolResult r = RunZebcfg({"explain", e.Name(), "/" + key});
            EXPECT_EQ(0, r.status) << e.Name() << " " << key << ": " << r.err;
            EXPECT_NE(std::string::npos, r.out.find("FIELD:       ")) << e.Name() << " " << key;
        }
    }
}

// ------------------------------------------------------------------ help, man page, completion

// The words of `text` listed in its section `heading` ("commands:"): the
// first word of each line indented by two spaces, up to the next blank line.
std::vector<std::string> Listed(const std::string& text, const std::string& heading) {
    std::vector<std::string> words;
    std::istringstream in(text.substr(text.find("\n" + heading + "\n") + heading.size() + 2));
    std::string line;
    while (std::getline(in, line) && !line.empty()) {
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] >= 'a' && line[2] <= 'z')
            words.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return words;
}

// The options a help text names: "--name" and "-x" words.
std::set<std::string> OptionsOf(const std::string& help) {
    std::set<std::string> options;
    for (std::size_t i = 0; i < help.size(); ++i) {
        if (help[i] != '-' || (i > 0 && (std::isalnum(static_cast<unsigned char>(help[i - 1])) || help[i - 1] == '-')))
            continue;
        std::size_t j = i + (i + 1 < help.size() && help[i + 1] == '-' ? 2 : 1);
        if (j >= help.size() || help[j] < 'a' || help[j] > 'z') continue;
        while (j < help.size() && ((help[j] >= 'a' && help[j] <= 'z') || help[j] == '-')) ++j;
        options.insert(help.substr(i, j - i));
        i = j;
    }
    return options;
}

// A word as the man page writes it: every '-' escaped.
std::string Roff(const std::string& word) {
    std::string out;
    for (char c : word) out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// Runs the completion in bash on `line`; the candidates, one a line, sorted.
std::string Complete(const std::string& line);

// The commands, their options and the store's subcommands are read from the
// help texts, and each must be in the man page and offered by completion;
// every kind of finding is in the man page and in the guide.
TEST(ZebcfgHelp, HelpManPageAndCompletionAgree) {
    const std::string man = ReadTextFile(ZEBCFG_SOURCES "/zebcfg.1");
    const std::string guide = ReadTextFile(ZEBCFG_DOCS "/zebcfg.md");
    ASSERT_NE("", man);
    ASSERT_NE("", guide);
    const std::string usage = RunZebcfg({"--help"}).out;
    const std::vector<std::string> commands = Listed(usage, "commands:");
    ASSERT_GE(commands.size(), 10u);
    const bool bash = access("/bin/bash", X_OK) == 0;
    std::string all;
    for (const std::string& c : std::set<std::string>(commands.begin(), commands.end())) all += c + "\n";
    if (bash) {
        EXPECT_EQ(all, Complete("zebcfg "));
    }

    for (const std::string& command : std::set<std::string>(commands.begin(), commands.end())) {
        const ToolResult help = RunZebcfg({"help", command});
        EXPECT_EQ(0, help.status) << command;
        EXPECT_EQ(0u, help.out.find("usage: zebcfg ")) << command;
        EXPECT_NE(std::string::npos, help.out.find(command)) << command;
        EXPECT_EQ(help.out, RunZebcfg({command, "--help"}).out) << command;
        EXPECT_NE(std::string::npos, man.find(".B " + command)) << command;
        const std::set<std::string> options = OptionsOf(help.out);
        const std::string offered = bash ? Complete("zebcfg " + command + " -") : std::string();
        for (const std::string& option : options) {
            if (bash) {
                EXPECT_NE(std::string::npos, offered.find(option + "\n")) << command << " " << option;
            }
            // The store's options are in its own help, which the man page points to.
            if (command != "store") {
                EXPECT_NE(std::string::npos, man.find(Roff(option))) << command << " " << option;
            }
        }
    }

    // Every subcommand of store.
    const std::string store = RunZebcfg({"help", "store"}).out;
    const std::vector<std::string> subcommands = Listed(store, "subcommands:");
    ASSERT_GE(subcommands.size(), 8u);
    const std::string offered = bash ? Complete("zebcfg store ") : std::string();
    const std::string synopsis = man.substr(man.find(".B zebcfg store"), 200);
    for (const std::string& sub : subcommands) {
        EXPECT_NE(std::string::npos, synopsis.find(sub)) << sub;
        EXPECT_NE(std::string::npos, man.find(".B " + sub + "\n")) << sub;
        if (bash) {
            EXPECT_NE(std::string::npos, offered.find(sub + "\n")) << sub;
        }
    }

    // Every kind of finding, as the SARIF rules name them.
    const Json::Value rules = Parse(RunZebcfg({"check", "--format", "sarif", "ZEBCFG_SYS", "-"}, "{}").out)
                                  ["runs"][0]["tool"]["driver"]["rules"];
    ASSERT_GE(rules.size(), 15u);
    for (const Json::Value& rule : rules) {
        const std::string kind = rule["id"].asString();
        EXPECT_NE(std::string::npos, man.find(".BR " + Roff(kind) + " \" (")) << kind;
        EXPECT_NE(std::string::npos, guide.find("<a id=\"" + kind + "\"></a>")) << kind;
    }

    const ToolResult unknown = RunZebcfg({"help", "frob"});
    EXPECT_EQ(2, unknown.status);
    EXPECT_EQ(0u, unknown.err.find("zebcfg: help: unknown command 'frob'"));
}

std::string Complete(const std::string& line) {
    const std::string script = WriteTextFile(
        "source '" ZEBCFG_SOURCES "/zebcfg.bash-completion'\n"
        "PATH='" + std::string(ZEBCFG_PROGRAM).substr(0, std::string(ZEBCFG_PROGRAM).rfind('/')) + "':$PATH\n"
        "COMP_LINE='" + line + "'; read -r -a COMP_WORDS <<< \"$COMP_LINE\"\n"
        "[[ \"$COMP_LINE\" == *' ' ]] && COMP_WORDS+=('')\n"
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMP_POINT=${#COMP_LINE}\n"
        "_zebcfg zebcfg \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n",
        "complete.sh");
    const std::string out = TempPath("completion");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execl("/bin/bash", "bash", "--norc", "--noprofile", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return ReadTextFile(out);
}

// The completion, run by bash as it completes a command line.
TEST(ZebcfgHelp, BashCompletesCommandsTypesAndOptions) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash";
    const auto complete = Complete;
    EXPECT_EQ("explain\n", complete("zebcfg exp"));
    EXPECT_EQ("ZEBCFG_NETPORT\nZEBCFG_NETSCHE\nZEBCFG_NETWORK\n", complete("zebcfg check ZEBCFG_NET"));
    EXPECT_EQ("ZEBCFG_NETWORK\n", complete("zebcfg --compact normalize zebcfg_netw"));
    EXPECT_EQ("--in-place\n", complete("zebcfg normalize ZEBCFG_SYS --in"));
    EXPECT_NE(std::string::npos, complete("zebcfg store ").find("init\n"));
    EXPECT_NE(std::string::npos, complete("zebcfg store ").find("recover\n"));
    EXPECT_EQ("--salvage\n", complete("zebcfg store export dev.db --sal"));
    EXPECT_EQ("dst\ndst_enable\n", complete("zebcfg explain ZEBCFG_SYS ds"));
    EXPECT_EQ("dst.WeekDaye\ndst.WeekDays\ndst.Weeke\ndst.Weeks\n", complete("zebcfg get ZEBCFG_SYS dst.Wee"));
    EXPECT_EQ("EthList[2].MAC\nEthList[2].Miimon\nEthList[2].Mode\n", complete("zebcfg set zebcfg_network EthList[2].M"));
}

}  // namespace
