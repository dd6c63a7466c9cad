// SPDX-License-Identifier: MIT
// zebd started with a settings file that holds both what the options give
// (paths, address) and the row counts: the options on the command line win,
// the row counts apply.
#include "harness.h"

using zebdtest::Parse;
using zebdtest::Zebd;

namespace {

TEST(ZebdLifecycle, OneSettingsFileForPathsAndRowCounts) {
    const std::string dir = zebdtest::TempDir();
    // The harness gives --store, --listen and --token-file, which win over
    // the file's (a folder that does not exist, an address in use by nobody).
    zebdtest::WriteFile(dir + "/zebd.conf", R"({"listen": "127.0.0.1:1", "store": ")" + dir +
                                                R"(/none/zebd.db", "token-file": ")" + dir +
                                                R"(/none/token", "rows": {"ZEBCFG_ETH": 8}})");
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--config", dir + "/zebd.conf"})) << zebd.Logs();
    const Json::Value records = Parse(zebd.Client()->Get("/api/records")->body)["records"];
    int eth = 0;
    for (const auto& rec : records)
        if (rec["name"].asString() == "ZEBCFG_ETH") eth = rec["tables"][0]["count"].asInt();
    EXPECT_EQ(eth, 8);
    EXPECT_EQ(zebd.Stop(), 0);
}

}  // namespace
