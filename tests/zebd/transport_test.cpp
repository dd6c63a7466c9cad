// SPDX-License-Identifier: MIT
// zebd's transport as a client on the wire sees it: framing, the head
// checked before the body, one owner per port, private files, TLS, logging
// and a prompt stop.
#include "harness.h"
#include "wire.h"

using zebdtest::Parse;
using zebdtest::Raw;
using zebdtest::Zebd;
using namespace zebdtest::wire;

namespace {

// Fixture for tests that speak to the service at the level of bytes. SetUp starts it with the
// options from Extra and then builds the host and auth header lines from its port and token; Get
// and Put join these into complete requests that a test sends whole, cut up or several at a time
// over a Wire. Hostname and Serving use connections of their own to see what was stored and
// whether others are still served. A test that restarts zebd and uses the helpers again must
// rebuild host and auth first.
class ZebdTransport : public ::testing::Test {
 protected:
    void SetUp() override {
        dir = zebdtest::TempDir();
        zebd = std::make_unique<Zebd>(dir);
        ASSERT_TRUE(zebd->Start(Extra())) << zebd->Logs();
        // Port and token are read from the running service, so these lines cannot be built before
        // Start has succeeded.
        host = "Host: 127.0.0.1:" + std::to_string(zebd->Port()) + "\r\n";
        auth = "Authorization: Bearer " + zebd->Token() + "\r\n";
    }
    void TearDown() override {
        if (zebd) {
            EXPECT_EQ(zebd->Stop(), 0) << zebd->Logs();
        }
    }
    // A hook for derived fixtures. SetUp runs after the object is fully constructed, so the call
    // there reaches the override.
    virtual std::vector<std::string> Extra() { return {}; }

    // Leaves the connection open unless extra says otherwise, which lets tests put several
    // requests in a row. Extra needs whole lines ending in CRLF.
    std::string Get(const std::string& path, const std::string& extra = "") {
        return "GET " + path + " HTTP/1.1\r\n" + host + auth + extra + "\r\n";
    }
    // The length is counted from the body, so the framing is right; tests that want it wrong write
    // their head by hand.
    std::string Put(const std::string& path, const std::string& body) {
        return "PUT " + path + " HTTP/1.1\r\n" + host + auth + "Content-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    // The table's hostname as stored.
    std::string Hostname() {
        auto r = zebd->Client()->Get("/api/config/ZEBCFG_SYS/0");
        // A failed request gives a text of its own, so it cannot be taken for an empty hostname.
        return r ? Parse(r->body)["value"]["hostname"].asString() : "<no answer>";
    }
    // A fresh client's /health and an authenticated GET, each within `within`.
    void Serving(const char* when, std::chrono::milliseconds within = std::chrono::milliseconds(1000)) {
        for (const std::string& req : {std::string("GET /health HTTP/1.1\r\n") + host + "Connection: close\r\n\r\n",
                                       Get("/api/config/ZEBCFG_SYS", "Connection: close\r\n")}) {
            // Taken before the connection is made, so a slow accept counts against the limit just
            // as a slow answer does.
            const auto start = std::chrono::steady_clock::now();
            Wire w(zebd->Port());
            ASSERT_TRUE(w.Ok()) << when;
            w.Send(req);
            // Stops reading as soon as one status can be parsed, or when the time is up; the
            // answer may then be empty and the check below fails.
            const std::string answer = w.ReadUntil([](const std::string& t) { return !Statuses(t).empty(); }, within);
            EXPECT_EQ(Status(answer), 200) << when << ": " << req.substr(0, 20);
            EXPECT_LT(std::chrono::steady_clock::now() - start, within) << when;
        }
    }

    std::string dir, host, auth;
    std::unique_ptr<Zebd> zebd;
};

// ---------------------------------------------------------------- framing

TEST_F(ZebdTransport, PipelinedRequestsAreAnsweredInOrderWhateverTheSplit) {
    // The two PUTs write different names to the same row, and a GET follows each. If requests ran
    // out of order or side by side, a GET could return the wrong name.
    const std::string put1 = Put("/api/config/ZEBCFG_SYS/0", "{\"hostname\":\"one\"}");
    const std::string put2 = Put("/api/config/ZEBCFG_SYS/0", "{\"hostname\":\"two\"}");
    const std::string batch = Get("/health") + put1 + Get("/api/config/ZEBCFG_SYS/0") + put2 +
                              Get("/api/config/ZEBCFG_SYS/0") + Get("/api/nothing");
    const std::vector<int> want = {200, 200, 200, 200, 200, 404};
    // Statuses splits the text into answers and fills in their bodies. Index 2 is the GET after
    // the first PUT and index 4 the one after the second; the size check keeps these indexes in
    // range when answers are missing.
    auto check = [&](const std::string& answers, const std::string& how) {
        std::vector<std::string> bodies;
        EXPECT_EQ(Statuses(answers, &bodies), want) << how << "\n" << answers;
        if (bodies.size() == want.size()) {
            EXPECT_EQ(Parse(bodies[2])["value"]["hostname"], "one") << how;
            EXPECT_EQ(Parse(bodies[4])["value"]["hostname"], "two") << how;
        }
    };
    {
        Wire w(zebd->Port());
        w.Send(batch);
        // Reads until six answers are there, because the connection stays open and would not end
        // the read by itself.
        check(w.ReadUntil([&](const std::string& t) { return Statuses(t).size() >= want.size(); }), "one packet");
    }
    // Split in two at every byte: the head, the body and the next request
    // may each end mid-packet.
    const std::string pair = put1 + Get("/api/config/ZEBCFG_SYS/0");
    // Runs from 1 to size - 1, so neither part is ever empty. Each cut gets a new connection, and
    // the ASSERT stops at the first cut that fails.
    for (std::size_t cut = 1; cut < pair.size(); ++cut) {
        Wire w(zebd->Port());
        w.Send(pair.substr(0, cut));
        // A short pause so that the service can read the first part before the second arrives;
        // without it both could be taken in by one read.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        w.Send(pair.substr(cut));
        std::vector<std::string> bodies;
        const std::string answers = w.ReadUntil([](const std::string& t) { return Statuses(t).size() >= 2; });
        ASSERT_EQ(Statuses(answers, &bodies), (std::vector<int>{200, 200})) << "cut at " << cut << "\n" << answers;
        EXPECT_EQ(Parse(bodies[1])["value"]["hostname"], "one") << cut;
    }
}

TEST_F(ZebdTransport, ARequestInsideABodyNeverRuns) {
    // A check whose body carries a PUT: the body is JSON text to the check
    // (malformed), never a request of its own.
    const std::string hidden = Put("/api/config/ZEBCFG_SYS/0", "{\"hostname\":\"hidden\"}");
    std::string body = std::string(4096, ' ') + hidden;
    const std::string req = "POST /api/config/ZEBCFG_SYS/check HTTP/1.1\r\n" + host + auth +
                            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body;
    Wire w(zebd->Port());
    // The length covers the spaces and the whole PUT, so the next request starts at GET /health.
    // Exactly two answers, 400 and 200, show that nothing in between was answered.
    w.Send(req + Get("/health"));
    const std::string answers = w.ReadUntil([](const std::string& t) { return Statuses(t).size() >= 2; });
    EXPECT_EQ(Statuses(answers), (std::vector<int>{400, 200})) << answers;
    EXPECT_NE(Hostname(), "hidden");
    // A refused request's body is not read at all: the connection closes.
    Wire refused(zebd->Port());
    // Here the outer request has no token but the PUT in its body has one. Reading on after the
    // 401 would find a valid request, so the connection must end instead.
    refused.Send("PUT /api/config/ZEBCFG_SYS/0 HTTP/1.1\r\n" + host +
                 "Content-Type: application/json\r\nContent-Length: " + std::to_string(hidden.size()) + "\r\n\r\n" +
                 hidden);
    const std::string one = refused.ReadAll();
    EXPECT_EQ(Statuses(one), std::vector<int>{401}) << one;
    EXPECT_TRUE(refused.Closed());
    EXPECT_NE(Hostname(), "hidden");
}

TEST_F(ZebdTransport, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
    const std::string body = "{\"rows\":[{}]}";  // 13 bytes
    // Ends without the blank line, so that each case can add its own length headers. It already
    // holds one Authorization line, which makes the last case a double one.
    const std::string start = "PUT /api/config/ZEBCFG_SYS HTTP/1.1\r\n" + host + auth + "Content-Type: application/json\r\n";
    struct Case {
        const char* what;
        std::string head;
    };
    // Most entries are lengths that two programs could read differently: one might take the first
    // value, another the last, or accept a sign or hex (0xd is 13). Even the same length twice is
    // refused.
    const Case cases[] = {
        {"two lengths", "Content-Length: 13\r\nContent-Length: 2\r\n"},
        {"the same length twice", "Content-Length: 13\r\nContent-Length: 13\r\n"},
        {"a list", "Content-Length: 13, 13\r\n"},
        {"a sign", "Content-Length: +13\r\n"},
        {"a space inside", "Content-Length: 1 3\r\n"},
        {"hex", "Content-Length: 0xd\r\n"},
        {"negative", "Content-Length: -1\r\n"},
        {"length and chunks", "Content-Length: 13\r\nTransfer-Encoding: chunked\r\n"},
        {"chunks and length", "Transfer-Encoding: chunked\r\nContent-Length: 13\r\n"},
        {"bare CR in a field", "X-A: 1\rContent-Length: 13\r\n"},
        {"two Authorization", "Content-Length: 13\r\n" + auth},
    };
    for (const Case& c : cases) {
        Wire w(zebd->Port());
        // The request for /health at the end is the probe: a second status in the answer would
        // mean that the service went on after framing it could not be sure of.
        w.Send(start + c.head + "\r\n" + body + Get("/health"));
        const std::string answer = w.ReadAll();
        EXPECT_EQ(Statuses(answer), std::vector<int>{400}) << c.what << "\n" << answer;
        EXPECT_TRUE(w.Closed()) << c.what;
    }
    // Bare CR as a line end of the request line.
    Wire w(zebd->Port());
    // The request line ends in CR without LF, so the Host line runs on directly after it.
    w.Send("GET /health HTTP/1.1\r" + host + "\r\n");
    EXPECT_EQ(Statuses(w.ReadAll()), std::vector<int>{400});
    // And one length, given plainly, is served.
    Wire fine(zebd->Port());
    // The same start and body as in the cases above, now with a single plain length. It shows that
    // the refusals come from the framing and not from the rest of the request.
    fine.Send(start + "Content-Length: 13\r\n\r\n" + body);
    EXPECT_EQ(Statuses(fine.ReadUntil([](const std::string& t) { return !Statuses(t).empty(); })),
              std::vector<int>{200});
}

TEST_F(ZebdTransport, AHalfClosedClientStillGetsItsAnswers) {
    Wire w(zebd->Port());
    w.Send(Get("/api/config/ZEBCFG_SYS") + Put("/api/config/ZEBCFG_SYS/0", "{\"hostname\":\"half\"}"));
    // Ends the sending side only. The service sees the end of input while answers are still due
    // and must not treat that as a client that has gone.
    w.HalfClose();
    const std::string answers = w.ReadAll();
    EXPECT_EQ(Statuses(answers), (std::vector<int>{200, 200})) << answers;
    EXPECT_TRUE(w.Closed());
    // The second request was not just answered but carried out.
    EXPECT_EQ(Hostname(), "half");
}

// ---------------------------------------------------------------- the token

TEST_F(ZebdTransport, OneAuthorizationWithTheSchemeInAnyCase) {
    // A header that is valid in form but holds another token. It is sent before and after the
    // right one, so that neither taking the first nor taking the last header passes.
    const std::string wrong = "Authorization: Bearer " + std::string(64, '0') + "\r\n";
    const std::string token = zebd->Token();
    struct Case {
        std::string headers;
        int status;
    };
    // Two Authorization lines give 400 even if both are right. HTTP treats the scheme name as
    // case-insensitive, so its spelling must not matter; the token itself is sent unchanged.
    const Case cases[] = {
        {auth + wrong, 400},
        {wrong + auth, 400},
        {auth + auth, 400},
        {"Authorization: bearer " + token + "\r\n", 200},
        {"Authorization: BEARER " + token + "\r\n", 200},
        {"Authorization: bEaReR " + token + "\r\n", 200},
        {"Authorization: Bearer " + token + "\r\n", 200},
    };
    for (const Case& c : cases) {
        const std::string answer =
            Raw(zebd->Port(), "GET /api/config/ZEBCFG_SYS HTTP/1.1\r\n" + host + c.headers + "Connection: close\r\n\r\n");
        EXPECT_EQ(Status(answer), c.status) << c.headers;
    }
}

// ---------------------------------------------------------------- limits

class ZebdTransportLimits : public ZebdTransport {
 protected:
    // Limits small enough to be passed with little data and little waiting: time-outs of 300 ms,
    // 20 fields, 4096 bytes of head and 2048 bytes for a command's body.
    std::vector<std::string> Extra() override {
        return {"--max-headers", "20", "--max-header-bytes", "4096", "--header-timeout-ms", "300",
                "--body-timeout-ms", "300", "--max-command-body", "2048"};
    }
};

TEST_F(ZebdTransportLimits, HeadsAndBodiesPastTheirLimitsAreRefused) {
    std::string many, large;
    // These 21 fields pass the limit of 20 even before Get adds Host and Authorization.
    for (int i = 0; i < 21; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
    // The value alone has 4096 bytes, so with its name and the other lines the head is over the
    // limit, though it has only three fields.
    large = "X-Large: " + std::string(4096, 'a') + "\r\n";
    // 3000 letters and 8 characters of JSON around them make 3008 bytes, above the 2048 allowed
    // for a command.
    const std::string params = std::string("{\"a\":\"") + std::string(3000, 'b') + "\"}";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // Where a body is not expected, even a few bytes give 413. The last entry is well within the
    // limits and gets 401, since its token is missing.
    const Case cases[] = {
        {"too many fields", Get("/health", many), 431},
        {"too many bytes", Get("/health", large), 431},
        {"a body on GET", "GET /health HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello", 413},
        {"a body on HEAD", "HEAD /api/records HTTP/1.1\r\n" + host + auth + "Content-Length: 5\r\n\r\nhello", 413},
        {"a body on a page", "POST /index.html HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n"
                             "Content-Length: 2\r\n\r\n{}", 413},
        {"a command's body past its limit",
         "POST /api/commands/GetSYSCfg HTTP/1.1\r\n" + host + auth + "Content-Type: application/json\r\n"
         "Content-Length: " + std::to_string(params.size()) + "\r\n\r\n" + params, 413},
        {"a body without the token", "PUT /api/config/ZEBCFG_SYS HTTP/1.1\r\n" + host +
                                     "Content-Type: application/json\r\nContent-Length: 13\r\n\r\n{\"rows\":[{}]}", 401},
    };
    for (const Case& c : cases) {
        Wire w(zebd->Port());
        // The added request must stay unanswered: after a refusal the unread bytes cannot be told
        // from a new request, so the connection is closed.
        w.Send(c.request + Get("/health"));
        const std::string answer = w.ReadAll();
        EXPECT_EQ(Statuses(answer), std::vector<int>{c.status}) << c.what << "\n" << answer;
        // An answer to HEAD has no body, so there is no error text to look for.
        if (c.request.compare(0, 4, "HEAD") != 0) {
            EXPECT_NE(answer.find("\"error\""), std::string::npos) << c.what;
        }
        EXPECT_TRUE(w.Closed()) << c.what;
    }
    // Twenty fields are within the limit.
    many.clear();
    // 17 of these with Connection, Host and Authorization make exactly 20.
    for (int i = 0; i < 17; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(Status(Raw(zebd->Port(), Get("/health", many + "Connection: close\r\n"))), 200);
}

TEST_F(ZebdTransportLimits, SlowHeadsAndSlowBodiesTimeOutAndNeverHoldOthersUp) {
    // Slow clients of every kind at once: a head sent a byte at a time, a
    // body that stalls, with and without the token.
    std::vector<std::unique_ptr<Wire>> slow;
    // Each round adds three connections in a fixed order, 150 in all. The remainder of the index
    // by 3 later tells the kinds apart: 0 is the slow head, 1 the cut PUT with a token, 2 the PUT
    // without one.
    for (int i = 0; i < 50; ++i) {
        slow.push_back(std::make_unique<Wire>(zebd->Port()));
        slow.back()->Send("GET /health HTTP/1.1\r\nX-Slow: ");
        slow.push_back(std::make_unique<Wire>(zebd->Port()));
        // The cut at 200 bytes drops at least part of the body, so the request is never complete.
        slow.back()->Send(Put("/api/config/ZEBCFG_SYS/0", "{\"hostname\":\"slow\"}").substr(0, 200));
        slow.push_back(std::make_unique<Wire>(zebd->Port()));
        slow.back()->Send("PUT /api/config/ZEBCFG_SYS/0 HTTP/1.1\r\n" + host + "Content-Type: application/json\r\n"
                          "Content-Length: 100\r\n\r\n{");
    }
    // Both probes have to be answered within a second while the 150 connections are open, so no
    // slow client may block the handling of others.
    Serving("under slow clients");
    for (int i = 0; i < 3; ++i) {
        for (auto& w : slow) w->Send("a");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Serving("still under slow clients");
    // Past the time-outs every one of them was answered (408, or 401 for
    // the body without a token) and closed.
    for (std::size_t i = 0; i < slow.size(); ++i) {
        // Waits up to 3 s, ten times the time-out of 300 ms, so a busy machine does not fail the
        // test.
        const std::string answer = slow[i]->ReadAll(std::chrono::milliseconds(3000));
        EXPECT_TRUE(slow[i]->Closed()) << i;
        // The kind without a token is refused from its head, before any waiting for the body; the
        // other two run into the time-out.
        EXPECT_EQ(Status(answer), i % 3 == 2 ? 401 : 408) << i << " " << answer.substr(0, 60);
    }
    EXPECT_NE(Hostname(), "slow");
}

TEST(ZebdTransportConnections, PastTheLimitsANewConnectionIsTold503) {
    const std::string dir = zebdtest::TempDir();
    // Every connection here comes from the same address, so the total limit and the limit per peer
    // are reached by the same four clients.
    for (const char* flag : {"--max-connections", "--max-per-peer"}) {
        Zebd zebd(dir);
        ASSERT_TRUE(zebd.Start({flag, "4"})) << zebd.Logs();
        const std::string health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        std::vector<std::unique_ptr<Wire>> held;
        // These send nothing, so a connection counts from the moment it is accepted, not from its
        // first request.
        for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<Wire>(zebd.Port()));
        // A connect can succeed before the service has accepted it; the pause gives it time to
        // count all four.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string refused = Raw(zebd.Port(), health);
        EXPECT_EQ(Status(refused), 503) << flag << " " << refused;
        EXPECT_NE(refused.find("too many connections"), std::string::npos) << flag;
        // One of them leaves: a new client is served.
        held.pop_back();
        // The service has to notice the close before the place is free again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(Status(Raw(zebd.Port(), health)), 200) << flag;
        EXPECT_EQ(zebd.Stop(), 0);
    }
}

// ------------------------------------------------------------- the port and files

TEST_F(ZebdTransport, ASecondServiceOnABusyPortExitsAndFilesArePrivate) {
    const std::string other = zebdtest::TempDir();
    // Has its own store and token file, so the port is the one thing both services want.
    Zebd second(other);
    EXPECT_FALSE(second.Spawn({ZEBD_PROGRAM, "--store", other + "/zebd.db", "--listen",
                               "127.0.0.1:" + std::to_string(zebd->Port()), "--token-file", other + "/token"}));
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.Logs().find("address in use"), std::string::npos) << second.Logs();
    // The word must be missing because a service that announced itself before it owned the port
    // would mislead whoever reads the log.
    EXPECT_EQ(second.Logs().find("listening"), std::string::npos) << second.Logs();
    // The first still answers, with its own store.
    EXPECT_EQ(Status(Raw(zebd->Port(), Get("/api/config/ZEBCFG_SYS", "Connection: close\r\n"))), 200);
    // Its listen backlog (ss shows it as the listener's Send-Q) is the system's largest, at least 128.
    const std::string ss = "ss -Hltn 'sport = :" + std::to_string(zebd->Port()) + "' 2>/dev/null";
    // The check is an extra: if ss is missing or prints nothing, got stays false and the test goes
    // on without it.
    if (FILE* p = ::popen(ss.c_str(), "r")) {
        char line[512] = "";
        const bool got = std::fgets(line, sizeof line, p) != nullptr;
        ::pclose(p);
        unsigned recvq = 0, backlog = 0;
        char state[32];
        // The columns read are the state, Recv-Q and Send-Q. The width 31 leaves room for the
        // closing NUL in the 32 bytes of state.
        if (got && std::sscanf(line, "%31s %u %u", state, &recvq, &backlog) == 3) {
            EXPECT_GE(backlog, 128u) << line;
        }
    }

    // Everything zebd made beside the store is its owner's alone, whatever the umask.
    const mode_t old = ::umask(0);
    const std::string third = zebdtest::TempDir();
    Zebd open(third);
    const bool started = open.Start();
    ::umask(old);
    // Checked only after the umask is back, as a failed ASSERT returns at once and would leave 0
    // in force for the tests that follow.
    ASSERT_TRUE(started) << open.Logs();
    EXPECT_EQ(open.Stop(), 0);
    for (const char* name : {"/token", "/zebd.db"}) {
        struct stat st;
        ASSERT_EQ(::stat((third + name).c_str(), &st), 0) << name;
        // 077 picks the bits of group and others, all of which must be clear; the owner's bits are
        // left open.
        EXPECT_EQ(st.st_mode & 077, 0u) << name << " " << std::oct << (st.st_mode & 0777);
    }
}

// ---------------------------------------------------------------- stop

TEST_F(ZebdTransport, SigtermStopsAtOnceWithStreamsAndIdleConnectionsOpen) {
    // Even indexes become event streams, odd ones connect and stay silent, so the stop has to deal
    // with 50 of each.
    std::vector<std::unique_ptr<Wire>> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<Wire>(zebd->Port()));
        if (i % 2 == 0) idle.back()->Send(Get("/api/events"));
    }
    for (int i = 0; i < 100; i += 2)
        idle[i]->ReadUntil([](const std::string& t) { return t.find(": subscribed") != std::string::npos; });
    // The clock starts after every stream has reported its subscription, so that the stop does
    // meet open streams.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(zebd->Stop(), 0) << zebd->Logs();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    // Each stream was ended properly (its last chunk), not cut.
    for (int i = 0; i < 100; i += 2) EXPECT_NE(idle[i]->ReadAll(std::chrono::milliseconds(500)).find("\r\n0\r\n\r\n"),
                                                std::string::npos) << i;
    // The store is free the moment the process is gone.
    zebd = std::make_unique<Zebd>(dir);
    // Starts on the same directory without a pause, which would fail if the store were still held.
    // TearDown stops this instance.
    ASSERT_TRUE(zebd->Start()) << zebd->Logs();
}

// ---------------------------------------------------------------- streams

TEST_F(ZebdTransport, AStreamNotReadIsDroppedAndOthersGetEveryEvent) {
    // The instance from SetUp has the default options, so it is replaced by one with a stream
    // buffer of 8192 bytes, which fills after few events.
    ASSERT_EQ(zebd->Stop(), 0);
    zebd = std::make_unique<Zebd>(dir);
    ASSERT_TRUE(zebd->Start({"--stream-buffer", "8192", "--log-level", "info"})) << zebd->Logs();
    // Get uses these two lines, and the new instance may listen on another port.
    host = "Host: 127.0.0.1:" + std::to_string(zebd->Port()) + "\r\n";
    auth = "Authorization: Bearer " + zebd->Token() + "\r\n";
    // A reader with a small window that never reads.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The receive buffer has to be set before connect, because the TCP window is settled when the
    // connection is made. A small one makes unread events pile up in the service sooner.
    const int small = 2048;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(zebd->Port()));
    addr.sin_addr.s_addr = htonl(0x7f000001);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string subscribe = Get("/api/events");
    ::send(fd, subscribe.data(), subscribe.size(), MSG_NOSIGNAL);
    zebdtest::EventReader reader(*zebd);
    // Opened before the first commit, so the count of commits is also the number of events it must
    // see.
    ASSERT_TRUE(reader.Open());
    auto cli = zebd->Client();
    // Commits until the stalled reader is dropped.
    std::size_t commits = 0;
    bool dropped = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!dropped && std::chrono::steady_clock::now() < end) {
        // The letter alternates, so each PUT really changes the row. Of the 200 letters the first
        // 60 are sent.
        const std::string name = std::string(200, commits % 2 == 0 ? 'a' : 'b');
        auto r = cli->Put("/api/config/ZEBCFG_SYS/0", "{\"hostname\":\"" + name.substr(0, 60) + "\"}", "application/json");
        ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no answer");
        ++commits;
        // Asks without waiting whether the service has ended the connection, and reads nothing,
        // since reading would free the buffer. POLLHUP and POLLERR are reported even when not
        // asked for.
        pollfd p{fd, POLLRDHUP, 0};
        dropped = ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    }
    EXPECT_TRUE(dropped) << commits << " commits";
    EXPECT_NE(zebd->LogsWith("event stream not read").find("event stream not read, dropped"), std::string::npos);
    ::close(fd);
    // The reader that keeps up saw every one, in order.
    const auto events = reader.Wait(commits);
    EXPECT_GE(events.size(), commits);
    // Each seq must be one above the one before, so a lost, doubled or swapped event fails here
    // even if the number of events is right.
    for (std::size_t i = 1; i < events.size(); ++i)
        ASSERT_EQ(events[i]["seq"].asUInt64(), events[i - 1]["seq"].asUInt64() + 1) << i;
    reader.Close();
}

// ---------------------------------------------------------------- logging

TEST_F(ZebdTransport, TheDefaultLogHasRefusalsOnlyAndTheAccessLogIsRateLimited) {
    for (int i = 0; i < 20; ++i) Raw(zebd->Port(), Get("/api/records", "Connection: close\r\n"));
    Raw(zebd->Port(), "GET /api/records HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    // The refused request comes after the 20 served ones, so lines for those would already stand
    // before it in the log.
    const std::string logs = zebd->LogsWith("/api/records 401");
    EXPECT_NE(logs.find("GET /api/records 401 from 127.0.0.1"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(" 200"), std::string::npos) << logs;
    EXPECT_EQ(zebd->Stop(), 0);

    zebd = std::make_unique<Zebd>(dir);
    ASSERT_TRUE(zebd->Start({"--access-log", "5"})) << zebd->Logs();
    auto cli = zebd->Client();
    for (int i = 0; i < 50; ++i) cli->Get("/api/records");
    // Longer than the one second over which lines are counted, so the request after it falls in a
    // later second than the 50.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    cli->Get("/health");
    EXPECT_EQ(zebd->Stop(), 0);
    const std::string access = zebd->Logs();
    std::size_t lines = 0;
    // Counts the matches; the step by one after each keeps find from returning the same place
    // again.
    for (std::size_t at = 0; (at = access.find("GET /api/records 200 ", at)) != std::string::npos; ++at) ++lines;
    // If the 50 requests fit in one second, 5 lines are logged; if they run over into the next, up
    // to 10.
    EXPECT_GE(lines, 5u) << access;
    EXPECT_LE(lines, 10u) << access;  // at most 5 in each second the 50 took
    EXPECT_NE(access.find("access log: "), std::string::npos) << access;
    EXPECT_NE(access.find(" lines dropped"), std::string::npos) << access;
    EXPECT_EQ(access.find(zebd->Token()), std::string::npos);
}

}  // namespace

// ---------------------------------------------------------------- TLS

namespace {

// Fixture that makes a new key and a self-signed certificate for each test but starts no service,
// since the tests need it to start under different conditions. A skip in SetUp skips the test body
// as well.
class ZebdTls : public ::testing::Test {
 protected:
    void SetUp() override {
        dir = zebdtest::TempDir();
        const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                                 "-subj /CN=127.0.0.1 -keyout '" + dir + "/key.pem' -out '" + dir +
                                 "/cert.pem' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a certificate";
        ::chmod((dir + "/key.pem").c_str(), 0600);
    }
    std::vector<std::string> Args() const { return {"--tls-cert", dir + "/cert.pem", "--tls-key", dir + "/key.pem"}; }
    std::string dir;
};

TEST_F(ZebdTls, AKeyOthersCanReadIsRefused) {
    ::chmod((dir + "/key.pem").c_str(), 0640);
    // The mode 0640 set above lets the group read the key, and that alone must be enough for a
    // refusal.
    Zebd zebd(dir);
    EXPECT_FALSE(zebd.Start(Args()));
    EXPECT_EQ(zebd.Wait(), 1);
    EXPECT_NE(zebd.Logs().find("readable"), std::string::npos) << zebd.Logs();
}

TEST_F(ZebdTls, PlainHttpIsAnsweredAndStalledHandshakesHoldNothing) {
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start(Args())) << zebd.Logs();
    // Plain text sent to the TLS port. The client gets a readable 400 that names HTTPS instead of
    // a connection that just closes.
    const std::string answer = Raw(zebd.Port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(Status(answer), 400) << answer;
    EXPECT_NE(answer.find("HTTPS"), std::string::npos) << answer;
    // Connections that never begin (or never finish) a handshake.
    std::vector<std::unique_ptr<Wire>> stalled;
    for (int i = 0; i < 200; ++i) {
        stalled.push_back(std::make_unique<Wire>(zebd.Port()));
        // The length 5 is given because the bytes contain a zero, at which a string made from the
        // bare literal would end. What they begin is never continued; the other half of the
        // connections send nothing.
        if (i % 2 == 0) stalled.back()->Send(std::string("\x16\x03\x01\x00\xff", 5));
    }
    httplib::SSLClient tls("127.0.0.1", zebd.Port());
    tls.enable_server_certificate_verification(false);
    tls.set_connection_timeout(1, 0);
    // Together with the check of the elapsed time this makes a handshake that has to queue behind
    // the stalled ones fail the test.
    tls.set_read_timeout(1, 0);
    tls.set_default_headers({{"Authorization", "Bearer " + zebd.Token()}});
    const auto start = std::chrono::steady_clock::now();
    auto r = tls.Get("/api/config/ZEBCFG_SYS");
    ASSERT_TRUE(r);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(r->status, 200);
    // 31536000 seconds are 365 days.
    EXPECT_EQ(r->get_header_value("Strict-Transport-Security"), "max-age=31536000");
    EXPECT_EQ(zebd.Stop(), 0);
}

TEST_F(ZebdTls, OnlyForwardSecretAeadSuitesAndNoVersionBelowTls12) {
    if (std::system("command -v sslscan >/dev/null 2>&1") != 0) GTEST_SKIP() << "sslscan is not installed";
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start(Args())) << zebd.Logs();
    const std::string out = dir + "/scan.txt";
    const std::string scan = "sslscan --no-colour --no-heartbleed 127.0.0.1:" + std::to_string(zebd.Port()) + " > '" +
                             out + "' 2>&1";
    // Run through the shell with the output sent to a file, which is then read line by line.
    ASSERT_EQ(std::system(scan.c_str()), 0);
    const std::string text = zebdtest::ReadFile(out);
    std::istringstream lines(text);
    std::string line;
    int tls12 = 0, tls13 = 0;
    while (std::getline(lines, line)) {
        // The lines about protocols start with the version, so the comparison is made at the first
        // column; each old version that is listed must be marked as disabled.
        for (const char* old : {"SSLv2", "SSLv3", "TLSv1.0", "TLSv1.1"})
            if (line.compare(0, std::strlen(old), old) == 0) {
                EXPECT_NE(line.find("disabled"), std::string::npos) << line;
            }
        // Only lines that begin with one of these words name a suite the service agreed to; the
        // rest of the report is passed over.
        if (line.find("Accepted") != 0 && line.find("Preferred") != 0) continue;
        EXPECT_TRUE(line.find("TLSv1.2") != std::string::npos || line.find("TLSv1.3") != std::string::npos) << line;
        // TLS 1.3 suites are AEAD by definition and their names do not contain the key exchange,
        // so the checks by name below would not fit them.
        if (line.find("TLSv1.3") != std::string::npos) {
            ++tls13;
            continue;
        }
        ++tls12;
        EXPECT_NE(line.find("ECDHE-"), std::string::npos) << "no forward secrecy: " << line;
        EXPECT_TRUE(line.find("GCM") != std::string::npos || line.find("CHACHA20") != std::string::npos)
            << "not AEAD: " << line;
    }
    // Guards against a scan that found nothing: without any suite the loop would have checked
    // nothing and passed. Both versions must be on offer.
    EXPECT_GT(tls12, 0) << text;
    EXPECT_GT(tls13, 0) << text;
    EXPECT_NE(text.find("Server Cipher(s):"), std::string::npos) << text;
    EXPECT_EQ(zebd.Stop(), 0);
}

}  // namespace
