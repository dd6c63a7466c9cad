// SPDX-License-Identifier: MIT
// zebcfg when memory runs out: the installed program is run with a heap
// that fails one chosen allocation (or every one from it on), at points
// spread over each command's whole run. Every run either ends as it does
// with memory to spare or says "out of memory" with exit status 2 and no
// result; never a crash, another message, or a half-written file.
//
// ZEB_OOM_POINTS=N sets how many failure points each command is run at
// (0: every point, which takes minutes).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tools/run_tool.h"

namespace {

using zebtest::ReadTextFile;
using zebtest::RunZebcfg;
using zebtest::TempPath;
using zebtest::ToolResult;
using zebtest::WriteTextFile;

#ifdef ZEB_FAILING_MALLOC

using Env = std::vector<std::pair<std::string, std::string>>;

Env Failing(long point, bool persistent, const std::string& mark) {
    Env env{{"LD_PRELOAD", ZEB_FAILING_MALLOC}, {"ZEB_FAIL_ALLOC", std::to_string(point)}, {"ZEB_FAIL_ALLOC_MARK", mark}};
    if (persistent) env.emplace_back("ZEB_FAIL_ALLOC_ALL", "1");
    return env;
}

// The allocations a run makes in main.
long Allocations(const std::vector<std::string>& args, const std::string& input) {
    const std::string count = TempPath("count");
    RunZebcfg(args, input, {{"LD_PRELOAD", ZEB_FAILING_MALLOC}, {"ZEB_ALLOC_COUNT", count}});
    const long n = std::atol(ReadTextFile(count).c_str());
    unlink(count.c_str());
    return n;
}

// The first points one by one, then points spread evenly to the end.
std::vector<long> Points(long total) {
    const char* env = std::getenv("ZEB_OOM_POINTS");
    const long wanted = env != nullptr ? std::atol(env) : 120;
    std::set<long> points;
    if (wanted <= 0 || wanted >= total) {
        for (long k = 0; k < total; ++k) points.insert(k);
    } else {
        for (long k = 0; k < std::min(total, wanted / 4); ++k) points.insert(k);
        const long spread = wanted - static_cast<long>(points.size());
        for (long i = 0; i < spread; ++i) points.insert(total - 1 - i * (total - 1) / std::max(1L, spread));
    }
    return {points.begin(), points.end()};
}

std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ZebcfgOutOfMemory, EveryFailurePointSaysOutOfMemoryOrSucceeds) {
    const std::string network = ZEBCFG_EXAMPLES "/network.json";
    const std::string system = ZEBCFG_EXAMPLES "/system.json";
    const std::string broken = WriteTextFile("{\"hostname\": \"x\", /* no */ \"a\": [1, 2,\n 3 x]}");
    const struct {
        std::vector<std::string> args;
        std::string input;
    } runs[] = {
        {{"normalize", "ZEBCFG_NETWORK", network}, ""},
        {{"normalize", "ZEBCFG_SYS", "--lossless", "--def", system}, "{\"hostname\": \"\", \"Video_std\": 3}"},
        {{"check", "ZEBCFG_SYS", system}, ""},
        {{"check", "ZEBCFG_SYS", broken}, ""},
        {{"diff", "ZEBCFG_NETWORK", network, "-"}, "{\"EthList\": [{\"Mode\": 1}]}"},
        {{"schema", "ZEBEVT_MOTION"}, ""},
        {{"explain", "ZEBCFG_NETWORK", "/EthList/2"}, ""},
        {{"get", "ZEBCFG_NETWORK", "EthList[1].Mode", network}, ""},
        {{"set", "ZEBCFG_SNMP", "SNMP12.ReadComm", "", "--compact"}, "{\"SNMP12\": {\"Port\": 99999}}"},
        // Input errors whose message must not stand in for a failure of memory.
        {{"normalize", "JXTIME_HMS"}, std::string(300, '[') + std::string(300, ']')},
        {{"normalize", "JXTIME_HMS"}, "{\"a\": [1, 2, 3]}"},
        {{"get", "ZEBCFG_SYS", "hostname"}, "{\"hostname\": \"ok\xc3(\", \"Video_std\": 1.5}"},
    };
    const std::string mark = TempPath("failed");
    for (const auto& run : runs) {
        const ToolResult reference = RunZebcfg(run.args, run.input);
        const long total = Allocations(run.args, run.input);
        ASSERT_GT(total, 0) << run.args[0];
        for (const long point : Points(total)) {
            for (const bool persistent : {false, true}) {
                unlink(mark.c_str());
                const ToolResult r = RunZebcfg(run.args, run.input, Failing(point, persistent, mark));
                const bool failed = access(mark.c_str(), F_OK) == 0;
                const bool asWithout = r.status == reference.status && r.out == reference.out && r.err == reference.err;
                const std::string tail = "zebcfg: out of memory\n";
                // check and diff may report each input as they go: what they
                // printed before memory ran out is what they print with memory
                // to spare. Every other command writes its result whole or not at all.
                const bool streams = run.args[0] == "check" || run.args[0] == "diff";
                const std::string before = r.err.size() >= tail.size() ? r.err.substr(0, r.err.size() - tail.size()) : "";
                const bool outOfMemory =
                    r.status == 2 && r.err.size() >= tail.size() && r.err.compare(before.size(), tail.size(), tail) == 0 &&
                    (streams ? reference.out.compare(0, r.out.size(), r.out) == 0 &&
                                   reference.err.compare(0, before.size(), before) == 0
                             : r.out.empty() && before.empty());
                EXPECT_TRUE(asWithout || (failed && outOfMemory))
                    << run.args[0] << " " << run.args[1] << ", allocation " << point << " of " << total
                    << (persistent ? " and after" : "") << " fails: status " << r.status << "\n"
                    << r.err.substr(0, 300) << r.out.substr(0, 300);
            }
        }
    }
}

// A file written with -o is either all new or as it was.
TEST(ZebcfgOutOfMemory, AWrittenFileIsWholeOrUntouched) {
    const std::string folder = TempPath("out");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    const std::string target = folder + "/system.json";
    const std::vector<std::string> args{"normalize", "ZEBCFG_SYS", ZEBCFG_EXAMPLES "/system.json", "-o", target};
    ASSERT_EQ(0, RunZebcfg(args).status);
    const std::string written = ReadTextFile(target);
    const long total = Allocations(args, "");
    const std::string mark = TempPath("failed");
    for (const long point : Points(total)) {
        std::ofstream(target, std::ios::binary) << "old";
        const ToolResult r = RunZebcfg(args, "", Failing(point, false, mark));
        const std::string now = ReadTextFile(target);
        EXPECT_TRUE((r.status == 0 && now == written) || (r.status == 2 && now == "old"))
            << "allocation " << point << ": status " << r.status << " " << r.err;
        EXPECT_EQ(std::vector<std::string>{"system.json"}, Listing(folder)) << "allocation " << point;
    }
}

#else

TEST(ZebcfgOutOfMemory, NeedsTheFailingHeap) { GTEST_SKIP() << "built without the LD_PRELOAD heap (sanitizers)"; }

#endif

}  // namespace
