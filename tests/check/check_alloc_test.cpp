// SPDX-License-Identifier: MIT
// Running out of memory at every allocation point of a check: CheckRecord
// and Normalize never throw, report "out of memory" exactly, leak nothing,
// or give what they give with memory to spare.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZEBConfig.h"
#include "alloc/failing_alloc.h"
#include "check.h"
#include "support.h"

namespace {

using zebtest::FailAllocation;
using zebtest::LiveBlocks;
using zebtest::StopFailing;

std::string Lines(const std::vector<zebcheck::Finding>& found) {
    std::string out;
    for (const zebcheck::Finding& f : found) out += zebcheck::Text(f) + "\n";
    return out;
}

TEST(CheckOutOfMemory, EveryAllocationPointReportsOrSucceeds) {
    const IZEBCatalogEntry& net = *IZEBCatalog::Find("ZEBCFG_NETWORK");
    const Json::Value input = zebtest::Parse(R"({"BondMode": 7, "SecondaryDNS": "rtsp://u:p@h",
        "EthList": [{"Bond": 9}, {"Bond": 9}, {"Bond": 9}, {"Bond": 9}, {"Bond": 9}, {"Mode": "x"}, 1, 2, 3],
        "$schema": "urn:zebconfig:schema:ZEBCFG_SYS", "BondName": ""})");
    std::vector<zebcheck::Finding> reference;
    ASSERT_TRUE(zebcheck::CheckRecord(net, input, reference, nullptr));
    const std::string expected = Lines(reference);
    ASSERT_NE("", expected);

    for (const bool persistent : {false, true}) {
        int points = 0;
        for (long k = 0; k < 100000; ++k) {
            const long before = LiveBlocks();
            std::string outcome;
            {
                std::vector<zebcheck::Finding> found;
                std::string error;
                bool ok = false;
                FailAllocation(k, persistent);
                try {
                    ok = zebcheck::CheckRecord(net, input, found, &error);
                } catch (...) {
                    StopFailing();
                    ADD_FAILURE() << "an exception left CheckRecord at allocation " << k;
                    break;
                }
                const bool failed = StopFailing();
                if (!failed) {
                    points = static_cast<int>(k);
                    EXPECT_TRUE(ok);
                    EXPECT_EQ(expected, Lines(found));
                    break;
                }
                if (ok)
                    EXPECT_EQ(expected, Lines(found)) << "allocation " << k;
                else
                    EXPECT_EQ(zebcheck::kOutOfMemory, error) << "allocation " << k;
            }
            EXPECT_EQ(before, LiveBlocks()) << "leak at allocation " << k;
        }
        EXPECT_GT(points, 50);
    }

    // Normalize likewise.
    Json::Value stored;
    ASSERT_TRUE(zebcheck::Normalize(net, input, stored, nullptr));
    for (long k = 0; k < 100000; ++k) {
        Json::Value out;
        std::string error;
        FailAllocation(k);
        const bool ok = zebcheck::Normalize(net, input, out, &error);
        if (!StopFailing()) break;
        if (ok)
            EXPECT_EQ(zebtest::Compact(stored), zebtest::Compact(out)) << "allocation " << k;
        else
            EXPECT_EQ(zebcheck::kOutOfMemory, error) << "allocation " << k;
    }
}

}  // namespace
