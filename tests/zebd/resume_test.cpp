// SPDX-License-Identifier: MIT
// Event streams that resume with Last-Event-ID: after a reconnect the
// missed events come once each, in order; IDs go on growing across a
// restart, and an ID the history cannot answer for gets a "resync".
#include "harness.h"

using zebdtest::Parse;
using zebdtest::Text;
using zebdtest::Zebd;

namespace {

struct Event {
    std::string kind;  // "commit", "resync"
    std::string id;
    Json::Value data;
};

// Reads a stream sent `lastEventId` (none when empty) until `n` events came
// or `wait` passed; `then`, when given, runs once the stream has begun.
std::vector<Event> Read(const Zebd& zebd, const std::string& lastEventId, std::size_t n,
                        const std::function<void()>& then = nullptr,
                        std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
    auto cli = zebd.Client();
    cli->set_read_timeout(1, 0);  // pings come every few seconds; the deadline below ends the read
    httplib::Headers headers;
    if (!lastEventId.empty()) headers.emplace("Last-Event-ID", lastEventId);
    std::vector<Event> events;
    std::string buffer;
    bool begun = false;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    cli->Get("/api/events", headers, [&](const char* data, size_t len) {
        buffer.append(data, len);
        std::size_t end;
        while ((end = buffer.find("\n\n")) != std::string::npos) {
            const std::string block = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            Event e;
            std::size_t at = 0;
            while (at < block.size()) {
                std::size_t eol = block.find('\n', at);
                if (eol == std::string::npos) eol = block.size();
                const std::string line = block.substr(at, eol - at);
                if (line.rfind("id: ", 0) == 0) e.id = line.substr(4);
                if (line.rfind("event: ", 0) == 0) e.kind = line.substr(7);
                if (line.rfind("data: ", 0) == 0) e.data = Parse(line.substr(6));
                at = eol + 1;
            }
            if (!e.kind.empty()) events.push_back(e);
            if (!begun && block.find(": subscribed") != std::string::npos) {
                begun = true;
                if (then) then();
            }
        }
        return events.size() < n && std::chrono::steady_clock::now() < deadline;
    });
    return events;
}

// Changes a row of ZEBCFG_SYS; returns the ETag of the answer.
std::string Commit(const Zebd& zebd, int n) {
    Json::Value row(Json::objectValue);
    row["hostname"] = "host" + std::to_string(n);
    auto p = zebd.Client()->Put("/api/config/ZEBCFG_SYS/0", Text(row), "application/json");
    return p && p->status == 200 ? p->get_header_value("ETag") : "";
}

unsigned long long Number(const std::string& id) { return std::stoull(id); }

TEST(ZebdResume, AReconnectGetsEveryMissedEventOnceInOrder) {
    const std::string dir = zebdtest::TempDir();
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start()) << zebd.Logs();
    std::vector<std::string> etags;
    const auto seen = Read(zebd, "", 3, [&] {
        for (int i = 0; i < 3; ++i) etags.push_back(Commit(zebd, i));
    });
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, "commit");
        EXPECT_EQ(seen[i].data["etag"], etags[i]);
        EXPECT_EQ(std::to_string(seen[i].data["seq"].asUInt64()), seen[i].id);  // one number, two places
    }
    // Missed while away: five commits, then one more once back.
    for (int i = 3; i < 8; ++i) etags.push_back(Commit(zebd, i));
    const auto resumed = Read(zebd, seen.back().id, 6, [&] { etags.push_back(Commit(zebd, 8)); });
    ASSERT_EQ(resumed.size(), 6u);
    for (std::size_t i = 0; i < resumed.size(); ++i) {
        EXPECT_EQ(resumed[i].kind, "commit");
        EXPECT_EQ(Number(resumed[i].id), Number(seen.back().id) + 1 + i);
        EXPECT_EQ(resumed[i].data["etag"], etags[3 + i]) << i;
    }
    // Resuming at the latest event replays nothing, and nothing twice.
    const auto latest = Read(zebd, resumed.back().id, 2, [&] { etags.push_back(Commit(zebd, 9)); },
                             std::chrono::milliseconds(1500));
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(Number(latest[0].id), Number(resumed.back().id) + 1);
    EXPECT_EQ(latest[0].data["etag"], etags.back());
    EXPECT_EQ(zebd.Stop(), 0);
}

TEST(ZebdResume, IdsGoOnAcrossARestartAndAnIdOfTheLastRunIsToldToResync) {
    const std::string dir = zebdtest::TempDir();
    std::string before;
    for (int run = 0; run < 3; ++run) {
        Zebd zebd(dir);
        ASSERT_TRUE(zebd.Start()) << zebd.Logs();
        if (!before.empty()) {
            // An ID of an earlier run: the events between may be lost with
            // that process, so the client must read the tables again.
            std::string etag;
            const auto events = Read(zebd, before, 2, [&] { etag = Commit(zebd, 100 + run); });
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].kind, "resync");
            EXPECT_TRUE(events[0].data["reason"].isString());
            EXPECT_EQ(events[1].kind, "commit");
            EXPECT_GT(Number(events[1].id), Number(before));
            EXPECT_EQ(Number(events[1].id), Number(events[0].id) + 1);  // resume from the resync's ID
            EXPECT_EQ(events[1].data["etag"], etag);
        }
        const auto events = Read(zebd, "", 1, [&] { Commit(zebd, run); });
        ASSERT_EQ(events.size(), 1u);
        if (!before.empty()) {
            EXPECT_GT(Number(events[0].id), Number(before));
        }
        before = events[0].id;
        // A clean stop and a kill both leave the next run numbering beyond this one.
        if (run == 0) {
            EXPECT_EQ(zebd.Stop(), 0);
        } else {
            zebd.Kill();
        }
    }
    struct stat st;
    ASSERT_EQ(::stat((dir + "/zebd.db.events").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ZebdResume, AnIdTheHistoryNoLongerReachesIsToldToResync) {
    const std::string dir = zebdtest::TempDir();
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--event-history", "4"})) << zebd.Logs();
    const auto first = Read(zebd, "", 1, [&] { Commit(zebd, 0); });
    ASSERT_EQ(first.size(), 1u);
    std::vector<std::string> etags;
    for (int i = 1; i <= 10; ++i) etags.push_back(Commit(zebd, i));
    const unsigned long long last = Number(first[0].id) + 10;

    // Ten missed, four kept: a resync that names the latest ID.
    auto events = Read(zebd, first[0].id, 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "resync");
    EXPECT_EQ(Number(events[0].id), last);
    // Four missed, four kept: exactly what came after; five missed: a resync.
    events = Read(zebd, std::to_string(last - 4), 4);
    ASSERT_EQ(events.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].kind, "commit");
        EXPECT_EQ(events[i].data["etag"], etags[6 + i]);
    }
    events = Read(zebd, std::to_string(last - 5), 1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "resync");
    // IDs that are none of this service's, or not given yet.
    for (const std::string& id : {std::string("abc"), std::string("-1"), std::to_string(last + 5),
                                  std::string(40, '9')}) {
        events = Read(zebd, id, 1);
        ASSERT_EQ(events.size(), 1u) << id;
        EXPECT_EQ(events[0].kind, "resync") << id;
    }
    EXPECT_EQ(zebd.Stop(), 0);
}

}  // namespace
