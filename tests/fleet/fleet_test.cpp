// The fleet end to end: a real 3-member etcd cluster on loopback, zebd
// agents as child processes, and zebfleet as the operator runs it.
#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using zebdtest::Parse;
using zebdtest::TempDir;
using zebdtest::Zebd;

namespace {

using Clock = std::chrono::steady_clock;

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Runs a shell command; its exit status and standard output.
std::pair<int, std::string> Shell(const std::string& cmd) {
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    const int status = p != nullptr ? ::pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class Etcd3 {
 public:
    explicit Etcd3(const std::string& dir) : m_dir(dir) {
        for (int i = 0; i < 3; ++i) {
            m_client.push_back(FreePort());
            m_peer.push_back(FreePort());
        }
        for (int i = 0; i < 3; ++i) Start(i, true);
    }
    ~Etcd3() {
        for (int i = 0; i < 3; ++i) Kill(i);
    }
    std::string Endpoints() const {
        std::string e;
        for (int i = 0; i < 3; ++i) e += (i ? "," : "") + Url(i);
        return e;
    }
    std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(m_client[i]); }
    void Start(int i, bool fresh = false) {
        std::string cluster;
        for (int k = 0; k < 3; ++k)
            cluster += (k ? "," : "") + std::string("m") + std::to_string(k) + "=http://127.0.0.1:" + std::to_string(m_peer[k]);
        const std::string peer = "http://127.0.0.1:" + std::to_string(m_peer[i]);
        m_pid[i] = ::fork();
        if (m_pid[i] == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string name = "m" + std::to_string(i), data = m_dir + "/" + name;
            ::execlp("etcd", "etcd", "--name", name.c_str(), "--data-dir", data.c_str(), "--listen-client-urls",
                     Url(i).c_str(), "--advertise-client-urls", Url(i).c_str(), "--listen-peer-urls", peer.c_str(),
                     "--initial-advertise-peer-urls", peer.c_str(), "--initial-cluster", cluster.c_str(),
                     "--initial-cluster-state", fresh ? "new" : "existing", "--initial-cluster-token", m_dir.c_str(),
                     "--heartbeat-interval", "50", "--election-timeout", "500", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void Kill(int i) {
        if (m_pid[i] > 0) {
            ::kill(m_pid[i], SIGKILL);
            ::waitpid(m_pid[i], nullptr, 0);
            m_pid[i] = -1;
        }
    }
    // Until the cluster answers a read (a leader is elected).
    bool Ready() {
        for (int t = 0; t < 200; ++t) {
            if (Shell(std::string(ZEBFLEET_PROGRAM) + " --etcd " + Endpoints() + " status").first == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

 private:
    std::string m_dir;
    std::vector<int> m_client, m_peer;
    pid_t m_pid[3] = {-1, -1, -1};
};

class FleetTest : public ::testing::Test {
 protected:
    void SetUp() override {
        if (Shell("command -v etcd").first != 0) GTEST_SKIP() << "etcd (etcd-server) is not installed";
        m_dir = TempDir();
        m_etcd = std::make_unique<Etcd3>(m_dir);
        ASSERT_TRUE(m_etcd->Ready());
        m_fleet = std::string(ZEBFLEET_PROGRAM) + " --etcd " + m_etcd->Endpoints();
    }
    void StartAgents(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string dir = m_dir + "/dev" + std::to_string(i);
            ::mkdir(dir.c_str(), 0700);
            m_agents.push_back(std::make_unique<Zebd>(dir));
            ASSERT_TRUE(StartAgent(i)) << m_agents.back()->Logs();
        }
    }
    bool StartAgent(int i) {
        return m_agents[i]->Start({"--fleet", m_etcd->Endpoints(), "--device-id", Id(i), "--fleet-lease-seconds", "3"});
    }
    static std::string Id(int i) { return "dev" + std::to_string(i); }
    std::string Profile(const std::string& name, const std::string& sysRow, bool allow = false) {
        const std::string file = m_dir + "/" + name + ".json";
        zebdtest::WriteFile(file, R"({"format":"zebconfig-profile","version":1,"tables":[{"type":"ZEBCFG_SYS","id":0,"rows":[)" +
                                      sysRow + "]}]}");
        auto r = Shell(m_fleet + " profile put " + name + " " + file + (allow ? " --allow-changes" : ""));
        EXPECT_EQ(r.first, 0) << r.second;
        return file;
    }
    void Group(const std::string& group, int n, const std::string& profiles) {
        auto r = Shell(m_fleet + " group set " + group + " " + profiles);
        ASSERT_EQ(r.first, 0) << r.second;
        for (int i = 0; i < n; ++i) {
            r = Shell(m_fleet + " device set " + Id(i) + " --group " + group);
            ASSERT_EQ(r.first, 0) << r.second;
        }
    }
    // The status lines of every device, by ID.
    std::map<std::string, Json::Value> Status() {
        std::map<std::string, Json::Value> out;
        auto r = Shell(m_fleet + " status --json");
        std::size_t at = 0;
        while (at < r.second.size()) {
            const std::size_t nl = r.second.find('\n', at);
            const Json::Value v = Parse(r.second.substr(at, nl - at));
            if (v.isObject()) out[v["device"].asString()] = v;
            at = nl == std::string::npos ? r.second.size() : nl + 1;
        }
        return out;
    }
    std::string Hostname(int i) {
        auto c = m_agents[i]->Client();
        auto res = c->Get("/api/config/ZEBCFG_SYS/0");
        return res && res->status == 200 ? Parse(res->body)["value"]["hostname"].asString() : "<" + std::to_string(res ? res->status : 0) + ">";
    }

    std::string m_dir, m_fleet;
    std::unique_ptr<Etcd3> m_etcd;
    std::vector<std::unique_ptr<Zebd>> m_agents;
};

TEST_F(FleetTest, GroupChangeConvergesAndCanaryStopsOnRefusal) {
    const int kAgents = 20;
    StartAgents(kAgents);
    Profile("base", R"({"hostname":"site-a","device_num":5})");
    Group("g", kAgents, "base");
    const auto t0 = Clock::now();
    auto r = Shell(m_fleet + " rollout g --canary 2 --timeout 60");
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    ASSERT_EQ(r.first, 0) << r.second;
    RecordProperty("converge_20_seconds", std::to_string(seconds));
    for (int i = 0; i < kAgents; ++i) EXPECT_EQ(Hostname(i), "site-a") << Id(i);
    auto st = Status();
    ASSERT_EQ(st.size(), static_cast<std::size_t>(kAgents));
    const std::string applied = st["dev0"]["applied"].asString();
    for (auto& kv : st) {
        EXPECT_EQ(kv.second["state"].asString(), "applied") << kv.first;
        EXPECT_EQ(kv.second["applied"].asString(), applied) << kv.first;
    }

    // A profile a device would store differently: the canaries refuse, the
    // rollout stops, the other 18 keep what they had and are not asked.
    Profile("bad", R"({"hostname":"site-b","Video_std":9})");
    ASSERT_EQ(Shell(m_fleet + " group set g base bad").first, 0);
    r = Shell(m_fleet + " rollout g --canary 2 --max-refused 1 --timeout 60");
    EXPECT_EQ(r.first, 1) << r.second;
    EXPECT_NE(r.second.find("stopped"), std::string::npos) << r.second;
    st = Status();
    int refused = 0;
    for (int i = 0; i < kAgents; ++i) {
        EXPECT_EQ(Hostname(i), "site-a") << Id(i);
        const Json::Value& s = st[Id(i)];
        if (s["state"].asString() == "refused") ++refused;
        if (i >= 2) {
            EXPECT_EQ(s["desired"].asString(), applied) << Id(i) << ": a device beyond the canaries was asked";
            EXPECT_EQ(s["state"].asString(), "applied") << Id(i);
        }
    }
    EXPECT_GE(refused, 1);
    EXPECT_LE(refused, 2);

    // A local change through the API shows as drift until the next apply.
    auto c = m_agents[5]->Client();
    ASSERT_EQ(c->Put("/api/config/ZEBCFG_SYS/0", R"({"hostname":"by-hand"})", "application/json")->status, 200);
    bool drift = false;
    for (int t = 0; t < 100 && !drift; ++t) {
        drift = Status()["dev5"]["state"].asString() == "drift";
        if (!drift) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(drift);
    r = Shell(m_fleet + " diff dev5");
    EXPECT_EQ(r.first, 1);
    EXPECT_NE(r.second.find("by-hand"), std::string::npos) << r.second;

    // Rolling back is the previous release as a new rollout.
    ASSERT_EQ(Shell(m_fleet + " group set g base").first, 0);
    r = Shell(m_fleet + " rollback g --timeout 60");
    EXPECT_EQ(r.first, 0) << r.second;
}

TEST_F(FleetTest, ConvergesThroughAMemberLossAndCatchesUpAfterQuorumReturns) {
    const int kAgents = 6;
    StartAgents(kAgents);
    Profile("one", R"({"hostname":"one"})");
    Group("g", kAgents, "one");
    ASSERT_EQ(Shell(m_fleet + " rollout g --timeout 60").first, 0);

    // One member down during a rollout: it still converges.
    Profile("two", R"({"hostname":"two"})");
    ASSERT_EQ(Shell(m_fleet + " group set g two").first, 0);
    m_etcd->Kill(0);
    auto r = Shell(m_fleet + " rollout g --timeout 60");
    EXPECT_EQ(r.first, 0) << r.second;
    for (int i = 0; i < kAgents; ++i) EXPECT_EQ(Hostname(i), "two");

    // Quorum lost: the agents go on serving their stores; when it returns
    // they report again.
    m_etcd->Kill(1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int i = 0; i < kAgents; ++i) EXPECT_EQ(Hostname(i), "two");
    m_etcd->Start(0);
    m_etcd->Start(1);
    bool back = false;
    for (int t = 0; t < 300 && !back; ++t) {
        auto st = Status();
        back = st.size() == static_cast<std::size_t>(kAgents) &&
               std::all_of(st.begin(), st.end(), [](auto& kv) { return kv.second["state"].asString() == "applied"; });
        if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(back);
    // And a new rollout reaches them all.
    Profile("three", R"({"hostname":"three"})");
    ASSERT_EQ(Shell(m_fleet + " group set g three").first, 0);
    r = Shell(m_fleet + " rollout g --timeout 60");
    EXPECT_EQ(r.first, 0) << r.second;
}

TEST_F(FleetTest, AnAgentKilledMidApplyHoldsTheOldOrTheNewRevision) {
    StartAgents(1);
    Profile("old", R"({"hostname":"old","device_num":1})");
    Group("g", 1, "old");
    ASSERT_EQ(Shell(m_fleet + " rollout g --timeout 30").first, 0);
    // Restarted slow to apply, then killed while applying.
    m_agents[0]->Kill();
    ::setenv("ZEBD_FLEET_APPLY_DELAY_MS", "400", 1);
    ASSERT_TRUE(StartAgent(0));
    ::unsetenv("ZEBD_FLEET_APPLY_DELAY_MS");
    Profile("new", R"({"hostname":"new","device_num":2})");
    ASSERT_EQ(Shell(m_fleet + " group set g new").first, 0);
    std::thread rollout([&] { Shell(m_fleet + " rollout g --timeout 30"); });
    for (int t = 0; t < 100 && Status()["dev0"]["state"].asString() != "applying"; ++t)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_agents[0]->Kill();
    ASSERT_TRUE(StartAgent(0));
    rollout.join();
    // Never a mix: both members of the row come from one revision.
    auto c = m_agents[0]->Client();
    const Json::Value row = Parse(c->Get("/api/config/ZEBCFG_SYS/0")->body)["value"];
    const std::string host = row["hostname"].asString();
    EXPECT_TRUE((host == "old" && row["device_num"].asInt() == 1) || (host == "new" && row["device_num"].asInt() == 2))
        << zebdtest::Text(row);
    // And it catches up with the new one.
    bool applied = false;
    for (int t = 0; t < 200 && !applied; ++t) {
        applied = Hostname(0) == "new";
        if (!applied) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(applied);
}

TEST_F(FleetTest, TwoOperatorsAtOnceOneWinsOneIsTold) {
    Profile("a", R"({"hostname":"a"})");
    Profile("b", R"({"hostname":"b"})");
    ASSERT_EQ(Shell(m_fleet + " group set g a").first, 0);
    std::pair<int, std::string> first, second;
    const std::string paused = "ZEBFLEET_PAUSE_MS=500 " + m_fleet;
    std::thread t1([&] { first = Shell(paused + " group set g a b"); });
    std::thread t2([&] { second = Shell(paused + " group set g b"); });
    t1.join();
    t2.join();
    EXPECT_EQ((first.first == 0) + (second.first == 0), 1) << first.second << second.second;
    EXPECT_EQ((first.first == 1) + (second.first == 1), 1);
    const std::string told = first.first == 1 ? first.second : second.second;
    EXPECT_NE(told.find("another operator"), std::string::npos) << told;
}

}  // namespace
