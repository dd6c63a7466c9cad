// SPDX-License-Identifier: MIT
// Checks from several threads at once: each record's schema is made by the
// first check of that record, whichever thread runs it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ZEBConfig.h"
#include "check.h"
#include "support.h"

namespace {

std::string Checked(const IZEBCatalogEntry& entry, const Json::Value& input) {
    std::vector<zebcheck::Finding> found;
    std::string error;
    if (!zebcheck::CheckRecord(entry, input, found, &error)) return "error: " + error;
    std::string out;
    for (const zebcheck::Finding& f : found) out += zebcheck::Text(f) + "\n";
    return out;
}

TEST(CheckThreads, RecordsCheckedAtOnceGiveTheFindingsOfOneThread) {
    const Json::Value object = zebtest::Parse(R"({"hostname": 5, "x": [1], "Language_mask": [1, 2]})");
    const Json::Value array = zebtest::Parse(R"([{"x": 1}])");
    const IZEBCatalog::Range all = IZEBCatalog::All();
    const std::size_t count = static_cast<std::size_t>(all.end() - all.begin());
    // Every thread checks every record, starting at a different one, so
    // that first checks of one record meet in several threads.
    constexpr int kThreads = 4;
    std::vector<std::vector<std::string>> results(kThreads, std::vector<std::string>(count));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t at = (i + static_cast<std::size_t>(t) * count / kThreads) % count;
                const IZEBCatalogEntry& e = all.begin()[at];
                results[t][at] = Checked(e, Checked(e, object).rfind("error: ", 0) == 0 ? array : object);
            }
        });
    }
    for (std::thread& th : threads) th.join();
    for (std::size_t i = 0; i < count; ++i) {
        const IZEBCatalogEntry& e = all.begin()[i];
        const std::string alone = Checked(e, Checked(e, object).rfind("error: ", 0) == 0 ? array : object);
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(alone, results[t][i]) << e.Name() << " in thread " << t;
    }
}

}  // namespace
