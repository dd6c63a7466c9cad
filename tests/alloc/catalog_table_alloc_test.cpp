// SPDX-License-Identifier: MIT
// The ready-made table when memory runs out at any allocation of an edit
// and its commit: either the edit is committed whole and told once, or
// nothing is committed, nobody is told, and nothing leaks.
#include <gtest/gtest.h>

#include "ZEBConfig.h"
#include "alloc/failing_alloc.h"
#include "support.h"

namespace {

class Counter : public IZEBCatalogTableListener {
 public:
    void OnTableCommit(IZEBCatalogTable*, int, int*, const u8*) override { ++told; }
    int told = 0;
};

std::string CommittedText(IZEBCatalogTable& table) {
    Json::Value rows;
    EXPECT_TRUE(table.GetCommitted(rows));
    return zebtest::Compact(rows);
}

}  // namespace

TEST(AllocFailure, CatalogTableCommitsAnEditWholeOrNotAtAll) {
    const IZEBCatalogEntry& entry = *IZEBCatalog::Find("ZEBCFG_EMAIL");
    const Json::Value edit = zebtest::Parse(
        R"([{"SMTP": "mail.example", "UserName": "rec", "Receivers": [{"receiver": "a@x"}, null, {"receiver": "b@y"}]},
            {"SMTP": "", "Titie": "x"}])");
    std::string before, after;
    {
        IZEBCatalogTable table(entry, 0, 2, 2);
        before = CommittedText(table);
        Json::Value rows = edit;
        table.SetTable(rows);
        ASSERT_EQ(table.Commit(-1, 0), 0);
        after = CommittedText(table);
    }
    ASSERT_NE(before, after);
    for (bool persistent : {false, true}) {
        for (long k = 0;; ++k) {
            const long live = zebtest::LiveBlocks();
            bool failed;
            {
                Counter counter;
                IZEBCatalogTable table(entry, 0, 2, 2, &counter);
                ASSERT_TRUE(table.IsValid());
                Json::Value rows = edit;
                zebtest::FailAllocation(k, persistent);
                table.SetTable(rows);
                const int result = table.Commit(-1, 0);
                failed = zebtest::StopFailing();
                const std::string committed = CommittedText(table);
                if (result == 0 && counter.told == 1) {
                    EXPECT_EQ(committed, after) << k;
                } else {
                    EXPECT_NE(result & (ZEBCFG_TABLE_INVALID | ZEBCFG_TABLE_NOMEMORY), 0) << k;
                    EXPECT_EQ(counter.told, 0) << k;
                    EXPECT_EQ(committed, before) << k;
                }
            }
            EXPECT_EQ(zebtest::LiveBlocks(), live) << "allocation " << k << (persistent ? " on" : "");
            if (!failed) break;
        }
    }
}
