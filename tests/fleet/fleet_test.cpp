// SPDX-License-Identifier: MIT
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
    // `extraHost`: an address of the test's own network namespace link that
    // the members serve clients on too.
    explicit Etcd3(const std::string& dir, const std::string& extraHost = "") : m_dir(dir), m_extra(extraHost) {
        for (int i = 0; i < 3; ++i) {
            m_client.push_back(FreePort());
            m_peer.push_back(FreePort());
        }
        for (int i = 0; i < 3; ++i) Start(i, true);
    }
    ~Etcd3() {
        Rejoin();
        for (int i = 0; i < 3; ++i) Kill(i);
    }
    std::string Endpoints() const {
        std::string e;
        for (int i = 0; i < 3; ++i) e += (i ? "," : "") + Url(i);
        return e;
    }
    std::string Url(int i) const { return "http://127.0.0.1:" + std::to_string(m_client[i]); }
    std::string EndpointsOn(const std::string& host) const {
        std::string e;
        for (int i = 0; i < 3; ++i) e += (i ? "," : "") + std::string("http://") + host + ":" + std::to_string(m_client[i]);
        return e;
    }
    void Start(int i, bool fresh = false) {
        std::string cluster;
        for (int k = 0; k < 3; ++k)
            cluster += (k ? "," : "") + std::string("m") + std::to_string(k) + "=http://127.0.0.1:" + std::to_string(m_peer[k]);
        const std::string peer = "http://127.0.0.1:" + std::to_string(m_peer[i]);
        const std::string listen =
            Url(i) + (m_extra.empty() ? "" : ",http://" + m_extra + ":" + std::to_string(m_client[i]));
        m_pid[i] = ::fork();
        if (m_pid[i] == 0) {
            // A group of its own, by which Isolate() tells its packets apart.
            if (::getuid() == 0 && ::setgid(Gid(i)) != 0) ::_exit(126);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string name = "m" + std::to_string(i), data = m_dir + "/" + name;
            ::execlp("etcd", "etcd", "--name", name.c_str(), "--data-dir", data.c_str(), "--listen-client-urls",
                     listen.c_str(), "--advertise-client-urls", Url(i).c_str(), "--listen-peer-urls", peer.c_str(),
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
    // Cuts member `i` off from the other members with nftables (root only),
    // while clients still reach it: it loses its leader but stays up.
    bool Isolate(int i) {
        const std::string t = "inet zebfleetm" + std::to_string(::getpid());
        std::string rules = "nft add table " + t + " && nft add chain " + t +
                            " out '{ type filter hook output priority 0; }' && nft add rule " + t +
                            " out tcp dport " + std::to_string(m_peer[i]) + " drop";
        for (int k = 0; k < 3; ++k)
            if (k != i)
                rules += " && nft add rule " + t + " out meta skgid " + std::to_string(Gid(i)) + " tcp dport " +
                         std::to_string(m_peer[k]) + " drop";
        m_isolated = Shell(rules).first == 0;
        return m_isolated;
    }
    void Rejoin() {
        if (m_isolated) Shell("nft delete table inet zebfleetm" + std::to_string(::getpid()));
        m_isolated = false;
    }
    // Until the cluster answers a read (a leader is elected). Bounded by
    // time, not by a count of tries: on a loaded 2-core machine three
    // members starting at once can take many seconds to elect a leader,
    // and each try then waits for its own timeouts.
    bool Ready() {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < end) {
            if (Shell(std::string(ZEBFLEET_PROGRAM) + " --etcd " + Endpoints() + " status").first == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

 private:
    static gid_t Gid(int i) { return static_cast<gid_t>(61000 + i); }

    std::string m_dir, m_extra;
    std::vector<int> m_client, m_peer;
    pid_t m_pid[3] = {-1, -1, -1};
    bool m_isolated = false;
};

// A network namespace of the test's own, linked to this one by a veth pair:
// an agent inside it reaches etcd at Host() until Cut() drops its traffic
// with nftables, and again after Heal().
class Namespace {
 public:
    Namespace() {
        const int pid = static_cast<int>(::getpid());
        m_name = "zebfleet" + std::to_string(pid);
        m_a = "zfa" + std::to_string(pid % 1000000);
        m_b = "zfb" + std::to_string(pid % 1000000);
        const std::string net = "10." + std::to_string(64 + (pid / 256) % 64) + "." + std::to_string(pid % 256) + ".";
        m_host = net + "1";
        const std::string cmds[] = {
            "ip netns add " + m_name,
            "ip link add " + m_a + " type veth peer name " + m_b,
            "ip link set " + m_b + " netns " + m_name,
            "ip addr add " + m_host + "/30 dev " + m_a,
            "ip link set " + m_a + " up",
            "ip netns exec " + m_name + " ip addr add " + net + "2/30 dev " + m_b,
            "ip netns exec " + m_name + " ip link set " + m_b + " up",
            "ip netns exec " + m_name + " ip link set lo up",
        };
        for (const std::string& c : cmds)
            if (Shell(c).first != 0) return;
        m_ok = true;
    }
    ~Namespace() {
        Shell("ip netns del " + m_name);
        Shell("ip link del " + m_a);
    }
    bool Ok() const { return m_ok; }
    const std::string& Name() const { return m_name; }
    const std::string& Host() const { return m_host; }
    bool Cut() {
        return Shell("ip netns exec " + m_name + " nft add table inet zebfleet && ip netns exec " + m_name +
                     " nft add chain inet zebfleet out '{ type filter hook output priority 0; }' && ip netns exec " +
                     m_name + " nft add rule inet zebfleet out ip daddr " + m_host + " drop")
                   .first == 0;
    }
    bool Heal() { return Shell("ip netns exec " + m_name + " nft delete table inet zebfleet").first == 0; }

 private:
    std::string m_name, m_a, m_b, m_host;
    bool m_ok = false;
};

class FleetTest : public ::testing::Test {
 protected:
    // With a network namespace for agents that the test cuts off.
    virtual bool WantNamespace() const { return false; }
    void SetUp() override {
        if (Shell("command -v etcd").first != 0) GTEST_SKIP() << "etcd (etcd-server) is not installed";
        if (WantNamespace()) {
            if (::geteuid() != 0 || Shell("command -v nft && command -v ip").first != 0)
                GTEST_SKIP() << "network namespaces need root, ip and nft";
            m_ns = std::make_unique<Namespace>();
            if (!m_ns->Ok()) GTEST_SKIP() << "cannot make a network namespace here";
        }
        m_dir = TempDir();
        m_etcd = std::make_unique<Etcd3>(m_dir, m_ns ? m_ns->Host() : "");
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
    // An agent inside the namespace (seen by the test only through etcd).
    bool StartAgentInNamespace(int i) {
        const std::string dir = m_dir + "/dev" + std::to_string(i);
        ::mkdir(dir.c_str(), 0700);
        if (static_cast<int>(m_agents.size()) <= i) m_agents.resize(i + 1);
        m_agents[i] = std::make_unique<Zebd>(dir);
        const std::string ip = Shell("command -v ip").second;
        return m_agents[i]->Spawn({ip.substr(0, ip.find('\n')), "netns", "exec", m_ns->Name(), ZEBD_PROGRAM, "--store",
                                   dir + "/zebd.db", "--listen", "127.0.0.1:0", "--token-file", dir + "/token",
                                   "--fleet", m_etcd->EndpointsOn(m_ns->Host()), "--device-id", Id(i),
                                   "--fleet-lease-seconds", "3"});
    }
    // Waits until `ok` holds of the status of every device (up to `seconds`).
    template <class Pred>
    bool Eventually(int seconds, Pred ok) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (ok(Status())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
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

    std::unique_ptr<Namespace> m_ns;  // before the cluster: its address must exist first
    std::string m_dir, m_fleet;
    std::unique_ptr<Etcd3> m_etcd;
    std::vector<std::unique_ptr<Zebd>> m_agents;
};

class FleetNetTest : public FleetTest {
 protected:
    bool WantNamespace() const override { return true; }
};

// An agent cut off from etcd by nftables misses a rollout, shows offline
// once its lease runs out, and catches up by itself when the link heals.
TEST_F(FleetNetTest, APartitionedAgentCatchesUpWhenHealed) {
    StartAgents(1);
    ASSERT_TRUE(StartAgentInNamespace(1)) << m_agents[1]->Logs();
    Profile("v1", R"({"hostname":"v1"})");
    Group("g", 2, "v1");
    ASSERT_EQ(Shell(m_fleet + " rollout g --timeout 30").first, 0);
    ASSERT_TRUE(m_ns->Cut());
    Profile("v2", R"({"hostname":"v2"})");
    ASSERT_EQ(Shell(m_fleet + " group set g v2").first, 0);
    auto r = Shell(m_fleet + " rollout g --timeout 6");
    EXPECT_EQ(r.first, 1) << r.second;  // one device did not report
    EXPECT_EQ(Hostname(0), "v2");
    EXPECT_TRUE(Eventually(15, [](auto st) { return st["dev1"]["state"].asString() == "offline"; }));
    ASSERT_TRUE(m_ns->Heal());
    const std::string want = Status()["dev0"]["applied"].asString();
    EXPECT_TRUE(Eventually(60, [&](auto st) {
        return st["dev1"]["state"].asString() == "applied" && st["dev1"]["applied"].asString() == want;
    })) << zebdtest::Text(Status()["dev1"]);
}

class FleetSoakTest : public FleetNetTest {
 protected:
    void SetUp() override {
        if (std::getenv("ZEB_FLEET_SOAK_SECONDS") == nullptr) GTEST_SKIP() << "a long run: scripts/fleet-soak";
        FleetNetTest::SetUp();
    }
};

// Random partitions, member restarts and agent kills for
// ZEB_FLEET_SOAK_SECONDS with ZEB_FLEET_SOAK_AGENTS agents (scripts/fleet-soak):
// every agent ends at the final desired revision, its store holding it whole.
TEST_F(FleetSoakTest, RandomFaults) {
    const int seconds = std::atoi(std::getenv("ZEB_FLEET_SOAK_SECONDS"));
    const int agents = std::getenv("ZEB_FLEET_SOAK_AGENTS") ? std::atoi(std::getenv("ZEB_FLEET_SOAK_AGENTS")) : 100;
    const int inNs = agents / 5;  // every fifth agent sits behind the cut link
    StartAgents(agents - inNs);
    for (int i = agents - inNs; i < agents; ++i) ASSERT_TRUE(StartAgentInNamespace(i));
    Group("g", agents, (Profile("p0", R"({"hostname":"h0","device_num":0})"), "p0"));
    std::srand(static_cast<unsigned>(::getpid()));
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    int version = 0, kills = 0, restarts = 0, cuts = 0, rollouts = 0;
    bool cut = false;
    bool memberDown[3] = {false, false, false};
    while (Clock::now() < end) {
        switch (std::rand() % 4) {
            case 0: {
                ++version;
                const std::string n = std::to_string(version);
                Profile("p" + n, R"({"hostname":"h)" + n + R"(","device_num":)" + n + "}");
                if (Shell(m_fleet + " group set g p" + n).first == 0) {
                    Shell(m_fleet + " rollout g --timeout 2");
                    ++rollouts;
                }
                break;
            }
            case 1: {
                const int i = std::rand() % (agents - inNs);
                m_agents[i]->Kill();
                StartAgent(i);
                ++kills;
                break;
            }
            case 2: {
                const int m = std::rand() % 3;
                if (memberDown[m]) {
                    m_etcd->Start(m);
                    memberDown[m] = false;
                } else if (!memberDown[(m + 1) % 3] && !memberDown[(m + 2) % 3]) {
                    m_etcd->Kill(m);
                    memberDown[m] = true;
                }
                ++restarts;
                break;
            }
            case 3:
                cut ? m_ns->Heal() : m_ns->Cut();
                cut = !cut;
                ++cuts;
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (cut) m_ns->Heal();
    for (int m = 0; m < 3; ++m)
        if (memberDown[m]) m_etcd->Start(m);
    ASSERT_TRUE(m_etcd->Ready());
    Profile("final", R"({"hostname":"final","device_num":999})");
    ASSERT_EQ(Shell(m_fleet + " group set g final").first, 0);
    auto r = Shell(m_fleet + " rollout g --timeout 300");
    EXPECT_EQ(r.first, 0) << r.second;
    for (int i = 0; i < agents - inNs; ++i) {
        auto c = m_agents[i]->Client();
        const Json::Value row = Parse(c->Get("/api/config/ZEBCFG_SYS/0")->body)["value"];
        EXPECT_EQ(row["hostname"].asString(), "final") << Id(i);
        EXPECT_EQ(row["device_num"].asInt(), 999) << Id(i);
    }
    std::printf("soak: %d s, %d agents (%d behind the cut link): %d rollouts, %d agent kills, %d member stops/starts, "
                "%d cuts/heals; all at the final revision: %s\n",
                seconds, agents, inNs, rollouts, kills, restarts, cuts, r.first == 0 ? "yes" : "NO");
}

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
    EXPECT_TRUE(Eventually(60, [&](auto st) {
        return st.size() == static_cast<std::size_t>(kAgents) &&
               std::all_of(st.begin(), st.end(), [](auto& kv) { return kv.second["state"].asString() == "applied"; });
    }));
    // And a new rollout reaches them all.
    Profile("three", R"({"hostname":"three"})");
    ASSERT_EQ(Shell(m_fleet + " group set g three").first, 0);
    r = Shell(m_fleet + " rollout g --timeout 60");
    EXPECT_EQ(r.first, 0) << r.second;
}

// A member alive but cut off from the others keeps no agent: it ends their
// watches once it has no leader, and they move to a member with quorum well
// before the 20 s after which a quiet watch is made again anyway. zebfleet
// asks that member first too: a transaction it took and never answered is
// sent again to another, which must not be taken for another operator's.
TEST_F(FleetTest, AgentsLeaveAMemberCutOffFromQuorum) {
    if (::geteuid() != 0 || Shell("command -v nft").first != 0) GTEST_SKIP() << "cutting a member off needs root and nft";
    const int kAgents = 3;
    StartAgents(kAgents);  // each watches the first member
    Profile("one", R"({"hostname":"one"})");
    Group("g", kAgents, "one");
    ASSERT_EQ(Shell(m_fleet + " rollout g --timeout 60").first, 0);
    ASSERT_TRUE(m_etcd->Isolate(0));
    Profile("two", R"({"hostname":"two"})");
    ASSERT_EQ(Shell(m_fleet + " group set g two").first, 0);
    auto r = Shell(m_fleet + " rollout g --timeout 15");
    EXPECT_EQ(r.first, 0) << r.second;
    for (int i = 0; i < kAgents; ++i) EXPECT_EQ(Hostname(i), "two") << Id(i);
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
