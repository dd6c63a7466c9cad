// SPDX-License-Identifier: MIT
// ZEBClient against a real zebd on loopback (a child process), and against
// a fake server that answers badly on purpose.
#include <sys/wait.h>

#include <ZEBCatalog.h>
#include <ZEBClient.h>
#include <ZEBCommands.h>
#include <ZEBNetWired.h>
#include <ZEBSysCfg.h>

#include "harness.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

using zebdtest::Parse;
using zebdtest::TempDir;
using zebdtest::Text;
using zebdtest::Zebd;

namespace {

// The overload is picked by pointer type, so this one deleter serves each kind of handle the
// client library gives out. A unique_ptr does not call its deleter on null, so an empty handle is
// never passed on.
struct Freer {
    void operator()(ZEBClient* c) const { ZEBClient_Free(c); }
    void operator()(ZEBClientTable* t) const { ZEBClientTable_Free(t); }
    void operator()(ZEBClientResult* r) const { ZEBClientResult_Free(r); }
    void operator()(ZEBClientEvents* e) const { ZEBClientEvents_Free(e); }
    void operator()(char* s) const { ZEBClient_FreeText(s); }
};
// The C calls return their objects through raw out-parameters. The tests wrap such a pointer right
// after the call, so that a failing ASSERT, which returns from the test at once, still frees it.
template <class T>
using Owned = std::unique_ptr<T, Freer>;

std::string Url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

// The options hold bare pointers into `url` and `token`, so both strings have to live through the
// ZEBClient_New call. A failure is only recorded by EXPECT_EQ and does not stop the caller, which
// is why SetUp asserts on the returned handle before a test uses it.
Owned<ZEBClient> Connect(const std::string& url, const std::string& token, long timeoutMs = 10000) {
    ZEBClientOptions o;
    ZEBClientOptions_Init(&o);
    o.url = url.c_str();
    o.token = token.c_str();
    o.timeout_ms = timeoutMs;
    ZEBClient* c = nullptr;
    ZEBClientError e{};
    EXPECT_EQ(ZEBClient_New(&o, &c, &e), ZEBCLIENT_OK) << e.message;
    return Owned<ZEBClient>(c);
}

// Each test gets a directory, a service process and a client of its own, so no setting leaks from
// one test to the next. The directory is kept apart from the Zebd object because some tests
// replace that object and start a new service on the same store. Members are destroyed in reverse
// order, so the client goes before the service it talks to.
class ClientTest : public ::testing::Test {
 protected:
    // The order matters: the port and token are asked for only once Start has succeeded. A failed
    // ASSERT here makes googletest skip the test body, so the tests may rely on a running service
    // and a non-null client.
    void SetUp() override {
        m_dir = TempDir();
        m_zebd = std::make_unique<Zebd>(m_dir);
        ASSERT_TRUE(m_zebd->Start({"--command-timeout-ms", "2000"}));
        m_client = Connect(Url(m_zebd->Port()), m_zebd->Token());
        ASSERT_TRUE(m_client);
    }
    // Lends the pointer only. The fixture keeps ownership, so a test must not free it.
    ZEBClient* c() { return m_client.get(); }

    std::string m_dir;
    std::unique_ptr<Zebd> m_zebd;
    Owned<ZEBClient> m_client;
};

// The steps build on each other. The first read gives an ETag, the write made with it gives a
// newer one, and the old one then causes the conflict. The later update and the typed read work on
// the row these writes left behind.
TEST_F(ClientTest, TypedGetAndPutWithFindingsAndConflict) {
    ZEBCFG_NETWORK net[2];
    std::memset(net, 0, sizeof net);
    ZEBClientTable* raw = nullptr;
    ZEBClientError e{};
    // The type name is given in lower case here and in upper case in the calls below; this call
    // accepts both spellings. The command catalogue, in contrast, finds a command only by its
    // exact case.
    ASSERT_EQ(ZEBClient_Get(c(), "zebcfg_network", &raw, &e), ZEBCLIENT_OK) << e.message;
    Owned<ZEBClientTable> t(raw);
    ASSERT_EQ(ZEBClientTable_Count(t.get()), 1u);
    ASSERT_EQ(ZEBClientTable_Record(t.get(), 0, &net[0], sizeof net[0], &e), ZEBCLIENT_OK) << e.message;
    // The caller passes the size of its structure, and a buffer one byte too short is turned down
    // as a bad argument. This guards against a caller built with another layout of the record.
    EXPECT_EQ(ZEBClientTable_Record(t.get(), 0, &net[1], sizeof net[1] - 1, &e), ZEBCLIENT_BAD_ARGUMENT);
    const std::string etag = ZEBClientTable_ETag(t.get());
    ASSERT_FALSE(etag.empty());

    // A value out of range: stored clamped, with its finding.
    net[0].BondMode = 7;
    ZEBClientResult* put = nullptr;
    ASSERT_EQ(ZEBClient_PutRecords(c(), "ZEBCFG_NETWORK", &net[0], 1, sizeof net[0], etag.c_str(), &put, &e),
              ZEBCLIENT_OK)
        << e.message;
    Owned<ZEBClientResult> r(put);
    // All other fields go back just as they were read, so the one finding can only come from
    // BondMode: 7 was sent and 6 is stored. The call itself still returns ZEBCLIENT_OK, so a
    // caller who cares about clamping must look at the findings.
    ASSERT_EQ(ZEBClientResult_FindingCount(r.get()), 1u);
    const ZEBClientFinding* f = ZEBClientResult_Finding(r.get(), 0);
    EXPECT_STREQ(f->kind, "out-of-range");
    EXPECT_STREQ(f->pointer, "/BondMode");
    EXPECT_EQ(f->row, 0);
    EXPECT_NE(std::string(f->message).find("stored as 6"), std::string::npos) << f->message;
    ASSERT_NE(ZEBClientResult_Table(r.get()), nullptr);
    const std::string newTag = ZEBClientTable_ETag(ZEBClientResult_Table(r.get()));
    EXPECT_NE(newTag, etag);
    ZEBCFG_NETWORK back;
    std::memset(&back, 0, sizeof back);
    ASSERT_EQ(ZEBClientTable_Record(ZEBClientResult_Table(r.get()), 0, &back, sizeof back, &e), ZEBCLIENT_OK);
    EXPECT_EQ(back.BondMode, 6u);

    // The old ETag is stale now: a conflict that carries the current rows.
    ZEBClientResult* stale = nullptr;
    // Here net[0] still holds 7 and `etag` is the tag from before the first write. The service
    // answers 412, Precondition Failed, which the client turns into ZEBCLIENT_CONFLICT. A result
    // object is handed out despite the error status and has to be freed like the result of a
    // success.
    EXPECT_EQ(ZEBClient_PutRecords(c(), "ZEBCFG_NETWORK", &net[0], 1, sizeof net[0], etag.c_str(), &stale, &e),
              ZEBCLIENT_CONFLICT);
    EXPECT_EQ(e.http, 412);
    Owned<ZEBClientResult> conflict(stale);
    ASSERT_TRUE(ZEBClientResult_Conflict(conflict.get()));
    ASSERT_NE(ZEBClientResult_Table(conflict.get()), nullptr);
    // The table inside the conflict carries the tag of the write that won, so a caller can merge
    // and try again without another read.
    EXPECT_EQ(std::string(ZEBClientTable_ETag(ZEBClientResult_Table(conflict.get()))), newTag);

    // The merge helper makes the change again on what is current.
    struct Merge {
        // The function is static so that it converts to a plain C function pointer, and `user`
        // carries the call counter in its place. The rows arrive as the text of a JSON array, and
        // changing one member of row 0 keeps the others as they are.
        static char* Fn(void* user, const char* rows) {
            ++*static_cast<int*>(user);
            Json::Value v = Parse(rows);
            v[0]["BondMainLan"] = 3;
            const std::string s = Text(v);
            // The string `s` dies when the function returns, so the answer is copied to the heap.
            // The extra byte holds the terminating zero: a text of 20 characters needs 21 bytes.
            char* out = static_cast<char*>(std::malloc(s.size() + 1));
            std::memcpy(out, s.c_str(), s.size() + 1);
            return out;
        }
    };
    int merges = 0;
    ZEBClientResult* updated = nullptr;
    ASSERT_EQ(ZEBClient_Update(c(), "ZEBCFG_NETWORK", Merge::Fn, &merges, 3, &updated, &e), ZEBCLIENT_OK) << e.message;
    ZEBClientResult_Free(updated);
    // Nobody else writes during this update, so the first merge is accepted and the callback runs
    // exactly once.
    EXPECT_EQ(merges, 1);
    // The C++ layer: typed rows in one call.
    ZEBCFG_NETWORK_Clear(&net[0]);
    ZEBCFG_NETWORK_Clear(&back);
    std::memset(&net[0], 0, sizeof net[0]);
    unsigned n = 0;
    std::string tag;
    ZEBClientOptions o;
    ZEBClientOptions_Init(&o);
    const std::string url = Url(m_zebd->Port());
    o.url = url.c_str();
    o.token = m_zebd->Token().c_str();
    zebclient::Client typed(o);
    // The array has room for two rows and `n` reports that one was filled. BondMainLan is 3 from
    // the merge, while BondMode is still the clamped 6, which shows that the update left the rest
    // of the row alone.
    ASSERT_EQ(typed.Get("ZEBCFG_NETWORK", net, 2, &n, &tag), ZEBCLIENT_OK);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(net[0].BondMainLan, 3u);
    EXPECT_EQ(net[0].BondMode, 6u);
    ZEBCFG_NETWORK_Clear(&net[0]);
}

TEST_F(ClientTest, RecordsRowsResetsAndProfiles) {
    ZEBClientError e{};
    // This one variable receives the text of many calls. Each text that is used moves into an
    // Owned<char> before the next call overwrites the pointer, otherwise the earlier text would
    // leak.
    char* text = nullptr;
    ASSERT_EQ(ZEBClient_Records(c(), &text, &e), ZEBCLIENT_OK) << e.message;
    Owned<char> records(text);
    EXPECT_TRUE(Parse(records.get())["records"].isArray());
    ASSERT_EQ(ZEBClient_Schema(c(), "ZEBWORK_DAY", &text, &e), ZEBCLIENT_OK);
    Owned<char> schema(text);
    EXPECT_EQ(Parse(schema.get())["title"].asString().empty(), false);
    // An unknown record name counts as a bad argument, while a row number that does not exist,
    // such as 99 further down, is reported as not found with HTTP status 404.
    EXPECT_EQ(ZEBClient_Schema(c(), "NOT_A_RECORD", &text, &e), ZEBCLIENT_BAD_ARGUMENT);

    // One row, then a reset of the type.
    ZEBClientResult* r = nullptr;
    ASSERT_EQ(ZEBClient_PutRow(c(), "ZEBCFG_SYS", 0, R"({"hostname":"nvr-hall","Video_std":9})", nullptr, &r, &e),
              ZEBCLIENT_OK)
        << e.message;
    Owned<ZEBClientResult> row(r);
    // The JSON names two members, and only Video_std with its 9 draws a finding. The host name in
    // the same row is stored all the same, as the read that follows shows.
    EXPECT_EQ(ZEBClientResult_FindingCount(row.get()), 1u);
    ASSERT_EQ(ZEBClient_GetRow(c(), "ZEBCFG_SYS", 0, &text, &e), ZEBCLIENT_OK);
    Owned<char> value(text);
    EXPECT_EQ(Parse(value.get())["hostname"].asString(), "nvr-hall");
    EXPECT_EQ(ZEBClient_GetRow(c(), "ZEBCFG_SYS", 99, &text, &e), ZEBCLIENT_NOT_FOUND);
    EXPECT_EQ(e.http, 404);

    // A profile taken out and put back; a dry run changes nothing.
    ASSERT_EQ(ZEBClient_ExportProfile(c(), &text, &e), ZEBCLIENT_OK);
    // The profile has to be exported while the host name is still nvr-hall. The reset then changes
    // the name, so finding nvr-hall again at the end can only be the work of the import.
    Owned<char> profile(text);
    ASSERT_EQ(ZEBClient_Reset(c(), "ZEBCFG_SYS", &e), ZEBCLIENT_OK) << e.message;
    ASSERT_EQ(ZEBClient_GetRow(c(), "ZEBCFG_SYS", 0, &text, &e), ZEBCLIENT_OK);
    Owned<char> reset(text);
    EXPECT_NE(Parse(reset.get())["hostname"].asString(), "nvr-hall");
    // The argument after the profile text selects the dry run: 1 here, and 0 in the second call,
    // which applies the profile. Both calls give out a result that must be freed.
    ASSERT_EQ(ZEBClient_ImportProfile(c(), profile.get(), 1, &r, &e), ZEBCLIENT_OK) << e.message;
    ZEBClientResult_Free(r);
    ASSERT_EQ(ZEBClient_ImportProfile(c(), profile.get(), 0, &r, &e), ZEBCLIENT_OK) << e.message;
    ZEBClientResult_Free(r);
    ASSERT_EQ(ZEBClient_GetRow(c(), "ZEBCFG_SYS", 0, &text, &e), ZEBCLIENT_OK);
    Owned<char> restored(text);
    EXPECT_EQ(Parse(restored.get())["hostname"].asString(), "nvr-hall");
    // A profile that is not one: refused, with its findings.
    EXPECT_EQ(ZEBClient_ImportProfile(c(), R"({"format":"zebconfig-profile","version":1,"tables":[{"type":"NOPE","id":0,"rows":[]}]})", 0, &r, &e),
              ZEBCLIENT_REFUSED);
    Owned<ZEBClientResult> bad(r);
    // The refusal comes with a result object, not just a status, because the findings that explain
    // it are stored there.
    ASSERT_NE(bad, nullptr);
    EXPECT_GE(ZEBClientResult_FindingCount(bad.get()), 1u);
    ASSERT_EQ(ZEBClient_Reset(c(), nullptr, &e), ZEBCLIENT_OK) << e.message;
}

// The cases run from a wrong token to a stopped service. Stopping the service has to come last,
// since the calls before it need a live one.
TEST_F(ClientTest, RefusedTokenAndUnreachableServiceAreClearStatuses) {
    auto wrong = Connect(Url(m_zebd->Port()), "not-the-token");
    ZEBClientError e{};
    ZEBClientTable* t = nullptr;
    EXPECT_EQ(ZEBClient_Get(wrong.get(), "ZEBCFG_SYS", &t, &e), ZEBCLIENT_UNAUTHORIZED);
    EXPECT_EQ(t, nullptr);
    // The error text may end up in logs, so it must not repeat the token that was sent. Here npos
    // means that the token does not occur in it.
    EXPECT_EQ(std::string(e.message).find("not-the-token"), std::string::npos) << e.message;
    // The token comes from its file too.
    ZEBClientOptions o;
    ZEBClientOptions_Init(&o);
    const std::string url = Url(m_zebd->Port());
    // The service keeps its token in this file of its directory. The client gets only the path,
    // and the successful read below proves that it took the token from there.
    const std::string file = m_dir + "/token";
    o.url = url.c_str();
    o.token_file = file.c_str();
    ZEBClient* fromFile = nullptr;
    ASSERT_EQ(ZEBClient_New(&o, &fromFile, &e), ZEBCLIENT_OK) << e.message;
    EXPECT_EQ(ZEBClient_Get(fromFile, "ZEBCFG_SYS", &t, &e), ZEBCLIENT_OK) << e.message;
    ZEBClientTable_Free(t);
    ZEBClient_Free(fromFile);
    // URLs with a user, a path, or another scheme are refused at once.
    for (const char* bad : {"ftp://127.0.0.1:1", "http://u:p@127.0.0.1:1", "http://127.0.0.1:1/api", "127.0.0.1:1"}) {
        // The options still carry the token file that worked a moment ago, so the URL alone can
        // cause the refusal. It comes from ZEBClient_New itself, before any request is made, and
        // the handle stays null.
        o.url = bad;
        ZEBClient* none = nullptr;
        EXPECT_EQ(ZEBClient_New(&o, &none, &e), ZEBCLIENT_BAD_ARGUMENT) << bad;
        EXPECT_EQ(none, nullptr);
    }
    m_zebd->Stop();
    // The client was made while the service ran. Losing the service afterwards shows up as a
    // status of the next call, and the handle can still be used and freed.
    EXPECT_EQ(ZEBClient_Get(c(), "ZEBCFG_SYS", &t, &e), ZEBCLIENT_CONNECT);
    // Null is accepted by these four functions, so cleanup code can call them after a failed call
    // without checking the pointer first. The thread test below relies on it.
    ZEBClient_Free(nullptr);
    ZEBClientTable_Free(nullptr);
    ZEBClientResult_Free(nullptr);
    ZEBClientEvents_Free(nullptr);
}

// Commands are reference counted: `new` gives the test one reference, and Release gives it back.
// StartCommand only sets the command going, Wait blocks until it has finished, and GetError then
// tells how it went.
TEST_F(ClientTest, TypedCommandsRunOnTheDeviceAndTimeOut) {
    auto* set = new IZEBCommandSetSYSCfg(5000);
    ZEBCFG_SYS& sys = set->GetParamI();
    Json::Value json = Parse(R"({"hostname":"nvr-lab","device_num":12})");
    Json::Value scratch;
    const IZEBCatalogEntry* sysEntry = IZEBCatalog::Find("ZEBCFG_SYS");
    // The first Exchange, with mode 3 and an empty value, has to run before the second, with mode
    // 1, which takes the JSON members into the record. The && keeps that order and stops if the
    // first one fails.
    ASSERT_TRUE(sysEntry->Exchange(scratch, &sys, 3) && sysEntry->Exchange(json, &sys, 1));
    ASSERT_EQ(zebclient::StartCommand(c(), set, 7), 0);
    // The second start is refused whether the first run is still going or has already finished,
    // because neither state is idle. The refused call must not touch the serial number, which is
    // why 7 and not 8 is expected below.
    EXPECT_EQ(zebclient::StartCommand(c(), set, 8), ZEB_COMMAND_NOT_IDLE);
    ASSERT_EQ(set->Wait(10000), 0);
    EXPECT_EQ(set->GetError(), 0);
    EXPECT_EQ(set->GetSN(), 7u);
    set->Release();

    auto* get = new IZEBCommandGetSYSCfg(5000);
    ASSERT_EQ(zebclient::StartCommand(c(), get, 1), 0);
    ASSERT_EQ(get->Wait(10000), 0);
    EXPECT_EQ(get->GetError(), 0);
    ASSERT_NE(get->GetParamO().hostname, nullptr);
    // The values come back through a separate command object, so they must have travelled to the
    // service and been stored there, not just kept in `set`.
    EXPECT_STREQ(get->GetParamO().hostname, "nvr-lab");
    EXPECT_EQ(get->GetParamO().device_num, 12u);
    get->Release();

    // No such channel: the device's own error comes back.
    auto* osd = new IZEBCommandGetOSDInfo(5000);
    osd->GetParamI() = 99;
    // Starting and waiting both succeed, because the command did run to its end. Only GetError
    // carries the refusal, so a caller who checks Wait alone would miss it.
    ASSERT_EQ(zebclient::StartCommand(c(), osd, 2), 0);
    ASSERT_EQ(osd->Wait(10000), 0);
    EXPECT_EQ(osd->GetError(), -3);
    osd->Release();

    // A device that is slower than the command's time-out.
    m_zebd->Stop();
    // The new service runs on the same directory but may listen on another port, so it needs a
    // client of its own. Each command is held back for 1000 ms against a limit of 200 ms, which
    // makes the expiry certain.
    m_zebd = std::make_unique<Zebd>(m_dir);
    ASSERT_TRUE(m_zebd->Start({"--command-timeout-ms", "200", "--command-delay-ms", "1000"}));
    auto slow = Connect(Url(m_zebd->Port()), m_zebd->Token());
    auto* late = new IZEBCommandGetSYSInfo(200);
    ASSERT_EQ(zebclient::StartCommand(slow.get(), late, 3), 0);
    // A return of 0 means that the command finished, even though it finished by expiring. The 10
    // seconds are just an upper bound that keeps a broken client from hanging the test.
    ASSERT_EQ(late->Wait(10000), 0);
    EXPECT_EQ(late->GetError(), zebclient::ZEBCLIENT_CMD_EXPIRED);
    late->Release();

    // The raw form of the same calls.
    ZEBClientError e{};
    char* answer = nullptr;
    // The space makes this an invalid command name, which is refused as a bad argument.
    EXPECT_EQ(ZEBClient_Call(slow.get(), "Get SYS", nullptr, 0, &answer, &e), ZEBCLIENT_BAD_ARGUMENT);
}

TEST_F(ClientTest, SixteenThreadsShareOneClient) {
    // Failures are counted in an atomic and checked once by the main thread, so the workers need
    // no assertions of their own.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // The 16 threads make 20 reads each, 320 in all. At k = 0, 5, 10 and 15 a thread also writes a
    // row and runs a command, which adds 64 of each. The index is captured by value because the
    // loop goes on changing `i` while the threads run.
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < 20; ++k) {
                ZEBClientError e{};
                ZEBClientTable* t = nullptr;
                if (ZEBClient_Get(c(), i % 2 ? "ZEBCFG_SYS" : "ZEBCFG_NETWORK", &t, &e) != ZEBCLIENT_OK) ++failures;
                ZEBClientTable_Free(t);
                if (k % 5 == 0) {
                    ZEBClientResult* r = nullptr;
                    const std::string row = R"({"device_num":)" + std::to_string(i) + "}";
                    if (ZEBClient_PutRow(c(), "ZEBCFG_SYS", 0, row.c_str(), nullptr, &r, &e) != ZEBCLIENT_OK) ++failures;
                    ZEBClientResult_Free(r);
                    auto* cmd = new IZEBCommandGetSYSCfg(5000);
                    // The chain stops at the first step that fails, so a command that never
                    // started is not waited for, and one bad command adds a single failure.
                    if (zebclient::StartCommand(c(), cmd, static_cast<unsigned>(k)) != 0 || cmd->Wait(10000) != 0 ||
                        cmd->GetError() != 0)
                        ++failures;
                    cmd->Release();
                }
            }
        });
    // All threads must have ended before the counter is read and before the fixture takes away the
    // client they share.
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

// Events: every commit once, in order, across restarts of the service; or a
// resync, after which the tables read afresh are the true state.
TEST_F(ClientTest, EventsResumeAcrossServiceRestarts) {
    ZEBClientEvents* raw = nullptr;
    ZEBClientError e{};
    ASSERT_EQ(ZEBClient_Subscribe(c(), nullptr, nullptr, &raw, &e), ZEBCLIENT_OK);
    Owned<ZEBClientEvents> events(raw);
    ZEBClientEvent ev{};
    // Waiting for this first event makes sure that the subscription stands before the first write.
    // Otherwise early commits could go by unseen and upset the count at the end.
    ASSERT_EQ(ZEBClientEvents_Poll(events.get(), &ev, 10000, &e), ZEBCLIENT_OK) << e.message;
    EXPECT_STREQ(ev.kind, "connected");

    // The port is remembered because m_zebd is replaced on each restart. The client and the event
    // stream keep the URL they were made with, so each new service must listen on the same port.
    const int port = m_zebd->Port();
    // ZEB_CLIENT_EVENT_COMMITS sets a longer run (scripts run 10,000).
    const char* env = std::getenv("ZEB_CLIENT_EVENT_COMMITS");
    // A value below 3, or text that atoi reads as 0, falls back to 300, so each of the three
    // rounds has at least one commit. The division drops a remainder: 10 gives 3 commits a round
    // and 9 in all, which is why `committed` is counted and not taken from here.
    const int kCommits = env != nullptr && std::atoi(env) >= 3 ? std::atoi(env) : 300;
    int committed = 0;
    std::vector<unsigned long long> seen;
    int resyncs = 0;
    // The caller's wait applies to the first event. After that 50 ms of silence are enough to end
    // the loop, as is any status other than ZEBCLIENT_OK.
    auto drain = [&](long waitMs) {
        while (ZEBClientEvents_Poll(events.get(), &ev, waitMs, &e) == ZEBCLIENT_OK) {
            if (std::strcmp(ev.kind, "commit") == 0) seen.push_back(ev.id);
            if (std::strcmp(ev.kind, "resync") == 0) ++resyncs;
            if (std::getenv("ZEB_CLIENT_DEBUG")) fprintf(stderr, "%s %llu %s\n", ev.kind, ev.id, ev.data);
            waitMs = 50;
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kCommits / 3; ++i) {
            ZEBClientResult* r = nullptr;
            // The number written is the running count of commits, so the last row tells how many
            // writes were stored. The final check of device_num relies on this.
            const std::string row = R"({"device_num":)" + std::to_string(++committed) + "}";
            ASSERT_EQ(ZEBClient_PutRow(c(), "ZEBCFG_SYS", 0, row.c_str(), nullptr, &r, &e), ZEBCLIENT_OK) << e.message;
            ZEBClientResult_Free(r);
        }
        drain(2000);
        m_zebd->Kill();
        m_zebd = std::make_unique<Zebd>(m_dir);
        // The command line is spelled out here to fix the port. The store and the token file are
        // the ones from before, so both the data and the client's token stay valid over the
        // restart.
        ASSERT_TRUE(m_zebd->Spawn({ZEBD_PROGRAM, "--store", m_dir + "/zebd.db", "--listen",
                                   "127.0.0.1:" + std::to_string(port), "--token-file", m_dir + "/token"}))
            << m_zebd->Logs();
    }
    drain(3000);
    // Between two resyncs the numbers follow on one by one; without any,
    // every commit was seen exactly once.
    if (resyncs == 0) {
        EXPECT_EQ(static_cast<int>(seen.size()), committed);
    }
    // A resync can stand in for commits that were not delivered one by one, so a smaller number is
    // fine here. A larger one would mean that some commits were reported twice.
    EXPECT_LE(static_cast<int>(seen.size()), committed);
    RecordProperty("resyncs", resyncs);
    RecordProperty("events", static_cast<int>(seen.size()));
    // What the client reports after the last resync is the true state.
    char* text = nullptr;
    ASSERT_EQ(ZEBClient_GetRow(c(), "ZEBCFG_SYS", 0, &text, &e), ZEBCLIENT_OK) << e.message;
    Owned<char> row(text);
    EXPECT_EQ(Parse(row.get())["device_num"].asInt(), committed);
}

#ifdef ZEBCFG_PROGRAM
// zebcfg --url hands its command line to zebcfg-remote, which reads the
// device; a failure there is zebcfg's message and exit status.
TEST_F(ClientTest, ZebcfgUrlRunsTheCommandOnTheService) {
    const std::string url = Url(m_zebd->Port());
    const std::string out = m_dir + "/zebcfg.out";
    const std::string get = std::string(ZEBCFG_PROGRAM) + " --url " + url + " --token-file " + m_dir +
                            "/token --compact get ZEBCFG_SYS > " + out + " 2>&1";
    // Both output streams go to the file, so a failure shows the program's own message.
    ASSERT_EQ(std::system(get.c_str()), 0) << zebdtest::ReadFile(out);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The later check for the "zebcfg: " message works the same way.
    EXPECT_EQ(zebdtest::ReadFile(out).rfind("[{", 0), 0u) << zebdtest::ReadFile(out);
    EXPECT_NE(zebdtest::ReadFile(out).find("\"hostname\""), std::string::npos) << zebdtest::ReadFile(out);
    const std::string wrong = std::string(ZEBCFG_PROGRAM) + " --url " + url + " get NO_SUCH_TYPE > " + out + " 2>&1";
    // The shell sets ZEB_TOKEN for this one command only. std::system returns a wait status and
    // not the exit code itself, so WIFEXITED has to be asked before WEXITSTATUS means anything.
    const int status = std::system(("ZEB_TOKEN=x " + wrong).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(zebdtest::ReadFile(out).rfind("zebcfg: ", 0), 0u) << zebdtest::ReadFile(out);
}
#endif

// The example programs do what they say against a real service.
TEST_F(ClientTest, ExamplesRun) {
    const std::string url = Url(m_zebd->Port());
    const std::string token = m_dir + "/token";
    const std::string out = m_dir + "/out.txt";
    // follow_events waits for two commits while change_setting makes them.
    const std::string follow = std::string(EXAMPLE_FOLLOW_EVENTS) + " " + url + " " + token + " 2 > " + out + " &";
    // The trailing & puts the program in the background, so a 0 here only says that the shell
    // could launch it. Whether it worked is read from its output file further down.
    ASSERT_EQ(std::system(follow.c_str()), 0);
    // The follower needs time to subscribe before the first change is made, since it must see both
    // commits to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const char* name : {"nvr-one", "nvr-two"}) {
        const std::string cmd = std::string(EXAMPLE_CHANGE_SETTING) + " " + url + " " + token + " " + name + " >/dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    const std::string run = std::string(EXAMPLE_RUN_COMMAND) + " " + url + " " + token + " 0 >/dev/null";
    EXPECT_EQ(std::system(run.c_str()), 0);
    std::string text;
    // The background program writes in its own time, so the file is read again every 50 ms, for up
    // to 100 rounds or about 5 seconds, until it holds two lines.
    for (int i = 0; i < 100 && std::count(text.begin(), text.end(), '\n') < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = zebdtest::ReadFile(out);
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
    EXPECT_EQ(text.rfind("commit ", 0), 0u) << text;
    char* row = nullptr;
    ASSERT_EQ(ZEBClient_GetRow(c(), "ZEBCFG_SYS", 0, &row, nullptr), ZEBCLIENT_OK);
    Owned<char> owned(row);
    EXPECT_EQ(Parse(row)["hostname"].asString(), "nvr-two");
}

// A server that answers each connection with `answer` (raw bytes), slowly
// when `dripMs` is set, or closes at once when `answer` is empty.
class FakeServer {
 public:
    // No port is set in the address, so bind lets the system pick a free one and getsockname reads
    // it back. The socket already listens when the constructor returns, so a client may connect at
    // once. The thread starts last, when all the members it reads are ready.
    FakeServer(std::string answer, int dripMs = 0) : m_answer(std::move(answer)), m_drip(dripMs) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 16);
        m_thread = std::thread([this] { Serve(); });
    }
    // The flag is set first, so a slow answer stops at its next byte. The shutdown wakes a thread
    // blocked in accept, and the join ends before the members that Serve uses are destroyed.
    ~FakeServer() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int Port() const { return m_port; }

 private:
    void Serve() {
        while (!m_stop) {
            // Connections are served one after another, each with a single answer. A failing
            // accept, as after the shutdown in the destructor, ends the thread.
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[65536];
            std::string got;
            // The request is read up to the blank line that ends its headers before anything is
            // sent. Closing a socket with unread input can reset the connection, which would spoil
            // the cases that expect an orderly answer.
            while (got.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            if (m_answer.empty()) {
                linger l{1, 0};  // a reset, not a clean close
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            } else if (m_drip > 0) {
                for (std::size_t i = 0; i < m_answer.size() && !m_stop; ++i) {
                    // With MSG_NOSIGNAL, a client that has already hung up makes send fail instead
                    // of raising SIGPIPE, which would kill the whole test program.
                    if (::send(c, &m_answer[i], 1, MSG_NOSIGNAL) != 1) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_drip));
                }
            } else {
                std::size_t off = 0;
                // One send may take only part of a large answer, so the loop carries on from the
                // offset reached. It gives up when the client closes early, as can happen with the
                // 10 MB body.
                while (off < m_answer.size()) {
                    const ssize_t n = ::send(c, m_answer.data() + off, m_answer.size() - off, MSG_NOSIGNAL);
                    if (n <= 0) break;
                    off += static_cast<std::size_t>(n);
                }
            }
            ::close(c);
        }
    }
    std::string m_answer;
    int m_drip;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The length is computed from the body, so the answer is sound as HTTP and only its content can be
// at fault. Text in `extra` must consist of whole header lines, each with its own line end,
// because the blank line follows directly.
std::string Http(const std::string& type, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nETag: \"x\"\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// Each case pairs an answer with the status it must lead to. Broken content gives
// ZEBCLIENT_BAD_ANSWER, while a broken transfer gives ZEBCLIENT_CONNECT: the cut body announces
// 100 bytes and sends 7.
TEST(ClientBadAnswers, EachIsAClearStatusAndTheClientStaysUsable) {
    struct Case {
        const char* what;
        std::string answer;
        int drip;
        ZEBClientStatus want;
    };
    const std::string big(10u << 20, 'x');
    const Case cases[] = {
        {"truncated JSON", Http("application/json", R"({"rows": [{"hostname": "a)"), 0, ZEBCLIENT_BAD_ANSWER},
        {"a cut body", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"rows\"", 0,
         ZEBCLIENT_CONNECT},
        {"wrong content type", Http("text/html", R"({"rows": []})"), 0, ZEBCLIENT_BAD_ANSWER},
        {"wrong shape", Http("application/json", R"({"rows": 5})"), 0, ZEBCLIENT_BAD_ANSWER},
        {"10 MB body", Http("application/json", big), 0, ZEBCLIENT_BAD_ANSWER},
        {"slow drip", Http("application/json", R"({"rows": []})"), 100, ZEBCLIENT_TIMEOUT},
        {"reset connection", "", 0, ZEBCLIENT_CONNECT},
    };
    for (const Case& k : cases) {
        FakeServer fake(k.answer, k.drip);
        ZEBClientOptions o;
        ZEBClientOptions_Init(&o);
        const std::string url = Url(fake.Port());
        o.url = url.c_str();
        o.token = "t";
        // The limit covers the answer as a whole, not the gap between two bytes. The slow case
        // sends a byte every 100 ms, so its 17-byte status line alone takes about 1.7 seconds,
        // though no single pause comes near the limit.
        o.timeout_ms = 1000;
        // This allows 4,194,304 bytes, while the large body has 10,485,760, so that case fails on
        // its size.
        o.max_answer_bytes = 4u << 20;
        ZEBClient* raw = nullptr;
        ASSERT_EQ(ZEBClient_New(&o, &raw, nullptr), ZEBCLIENT_OK);
        Owned<ZEBClient> client(raw);
        // The second call goes through the same handle and must end the same way, which shows that
        // a bad answer leaves nothing behind that disturbs the next request.
        for (int again = 0; again < 2; ++again) {
            ZEBClientError e{};
            ZEBClientTable* t = nullptr;
            EXPECT_EQ(ZEBClient_Get(client.get(), "ZEBCFG_SYS", &t, &e), k.want)
                << k.what << ": " << ZEBClient_StatusName(e.status) << " " << e.message;
            EXPECT_EQ(t, nullptr) << k.what;
            EXPECT_NE(e.message[0], '\0') << k.what;
        }
    }
}

// https with a certificate of the test's own CA: the right CA and name
// pass, an unknown CA or another host name is refused.
TEST(ClientTls, UnknownCaAndWrongHostNameAreRefused) {
    const std::string dir = TempDir();
    // The steps are joined with &&, so one failing openssl call makes the assertion below fail.
    // They make a CA, a server certificate signed by it for the name localhost only, and an
    // unrelated self-signed certificate to act as the unknown CA.
    const std::string cmd = "cd " + dir +
                            " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=test-ca -keyout ca.key "
                            "-out ca.pem -addext basicConstraints=critical,CA:TRUE 2>/dev/null"
                            " && openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout key.pem -out req.csr "
                            "2>/dev/null"
                            " && printf 'subjectAltName=DNS:localhost\\n' > ext.cnf"
                            " && openssl x509 -req -in req.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
                            "-extfile ext.cnf -out cert.pem 2>/dev/null"
                            " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=other -keyout other.key "
                            "-out other.pem 2>/dev/null && chmod 600 key.pem";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Zebd zebd(dir);
    ASSERT_TRUE(zebd.Start({"--tls-cert", dir + "/cert.pem", "--tls-key", dir + "/key.pem"})) << zebd.Logs();
    struct Case {
        std::string host;
        std::string ca;
        ZEBClientStatus want;
    };
    const Case cases[] = {
        {"localhost", dir + "/ca.pem", ZEBCLIENT_OK},
        {"localhost", dir + "/other.pem", ZEBCLIENT_TLS},
        {"127.0.0.1", dir + "/ca.pem", ZEBCLIENT_TLS},
    };
    for (const Case& k : cases) {
        const std::string url = "https://" + k.host + ":" + std::to_string(zebd.Port());
        ZEBClientOptions o;
        ZEBClientOptions_Init(&o);
        o.url = url.c_str();
        o.token = zebd.Token().c_str();
        o.ca_file = k.ca.c_str();
        ZEBClient* raw = nullptr;
        // Making the client succeeds even in the cases that must be refused. The certificate is
        // checked when the first request connects, so the TLS status comes from the Get below.
        ASSERT_EQ(ZEBClient_New(&o, &raw, nullptr), ZEBCLIENT_OK);
        Owned<ZEBClient> client(raw);
        ZEBClientError e{};
        ZEBClientTable* t = nullptr;
        EXPECT_EQ(ZEBClient_Get(client.get(), "ZEBCFG_SYS", &t, &e), k.want) << url << " " << k.ca << ": " << e.message;
        ZEBClientTable_Free(t);
    }
}

}  // namespace
