// SPDX-License-Identifier: MIT
// The event history on its own: which IDs resume, which get a resync, and
// the epoch kept beside the store.
#include "history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zebd::History;

TEST(ZebdHistory, ResumesWhatItHoldsAndResyncsTheRest) {
    History h(3, 5);  // keeps 3 events; epoch 5
    for (std::uint64_t seq = 1; seq <= 6; ++seq) h.Add(seq, "e" + std::to_string(seq));
    EXPECT_EQ(h.Id(6), "5000000000006");
    struct Case {
        std::string id;
        bool resync;
        std::string first;  // the first event replayed, "" for none
        std::size_t count;
    };
    const Case cases[] = {
        {h.Id(6), false, "", 0},             // the latest: nothing missed
        {h.Id(5), false, "e6", 1},
        {h.Id(3), false, "e4", 3},           // exactly as many as are kept
        {h.Id(2), true, "", 0},              // one more than are kept
        {h.Id(0), true, "", 0},
        {h.Id(7), true, "", 0},              // not given yet
        {"4000000000006", true, "", 0},      // an earlier run
        {"6000000000001", true, "", 0},      // a later epoch: not ours
        {"", true, "", 0},
        {"12x", true, "", 0},
        {"-1", true, "", 0},
        {" 5000000000006", true, "", 0},
        {"99999999999999999999", true, "", 0},  // beyond 64 bits
    };
    for (const Case& c : cases) {
        const History::Replay r = h.After(c.id);
        EXPECT_EQ(r.resync, c.resync) << c.id;
        EXPECT_EQ(r.lastSeq, 6u) << c.id;
        EXPECT_EQ(r.events.size(), c.count) << c.id;
        if (!c.first.empty() && !r.events.empty()) {
            EXPECT_EQ(r.events[0].data, c.first) << c.id;
        }
        if (c.resync) {
            EXPECT_FALSE(r.reason.empty()) << c.id;
        }
    }
    // A history of none resumes only at the latest event.
    History none(0, 1);
    none.Add(1, "a");
    none.Add(2, "b");
    EXPECT_FALSE(none.After(none.Id(2)).resync);
    EXPECT_TRUE(none.After(none.Id(1)).resync);
}

TEST(ZebdHistory, EachStartTakesTheNextEpochKeptOwnerOnly) {
    const char* base = std::getenv("TMPDIR");
    std::string dir = std::string(base != nullptr ? base : "/tmp") + "/zebd-history-XXXXXX";
    ASSERT_NE(::mkdtemp(&dir[0]), nullptr);
    const char* tmpl = dir.c_str();
    const std::string file = std::string(tmpl) + "/zebd.db.events";
    std::string error;
    std::uint64_t epoch = 0;
    ASSERT_TRUE(History::NextEpoch(file, epoch, error)) << error;
    EXPECT_EQ(epoch, 1u);
    ASSERT_TRUE(History::NextEpoch(file, epoch, error)) << error;
    EXPECT_EQ(epoch, 2u);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A damaged file is refused, never silently restarted from 1.
    std::ofstream(file) << "not a number\n";
    EXPECT_FALSE(History::NextEpoch(file, epoch, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    ::unlink(file.c_str());
    ::unlink((file + ".new").c_str());
    ::rmdir(tmpl);
}

}  // namespace
