// SPDX-License-Identifier: MIT
#include "fleet_agent.h"

#include "etcd.h"
#include "fleet.h"

#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zebd {

namespace {

// Writes `text` to `path` durably and atomically, mode 0600.
bool WriteDurably(const std::string& path, const std::string& text) {
    // The temporary file lies beside the target, so the rename stays within one file system and
    // readers see either the old or the new content.
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A short write counts as a failure. The data is synced before the rename, so that a crash
    // cannot leave the new name on incomplete content.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // close comes first in the expression so that it runs even when the write failed.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    const std::size_t slash = path.rfind('/');
    // "a/state" gives "a", "/state" gives "/" and "state" gives ".".
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return false;
    // Syncing the directory makes the rename itself durable. A failure here returns false although
    // the new file is already in place.
    ok = ::fsync(d) == 0;
    ::close(d);
    return ok;
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

// The agent's state and its three threads: main reads and watches the desired state and applies
// it, keeper holds the etcd lease and repeats reports that did not get through, and drifter
// compares commits with what was applied. They meet in the fields guarded by mutex.
struct FleetAgent::Impl {
    Tables& tables;
    EventHub& hub;
    Settings s;
    zebfleet::Keys keys;
    zebfleet::Etcd etcd;

    std::atomic<bool> stop{false};
    std::mutex mutex;  // what follows, and the waits
    std::condition_variable cv;
    // 0 means there is no lease, and nothing is reported then.
    std::int64_t lease = 0;
    // True while etcd may not hold the newest status; the keeper looks at it in each round.
    bool statusDirty = true;
    Json::Value status{Json::objectValue};
    std::string applied;  // the revision the store holds
    std::map<std::string, std::string> managed;  // type -> ETag of the table as applied
    bool drift = false;
    bool importing = false;  // the agent's own import is under way: its commits are no drift

    // One write of the status or the rows at a time, its text made once its
    // turn has come. The apply, the keeper and the drift watcher all report;
    // without this an older text could land after a newer one and stay in
    // etcd with nothing left to mend it (the device would look stuck in
    // "applying" to a rollout until its next change).
    std::mutex reportMutex;

    std::thread main, keeper, drifter;

    // s is declared before etcd and thus initialised first, so etcd takes the endpoints from s and
    // not from the moved-from argument.
    Impl(Tables& t, EventHub& h, Settings settings)
        : tables(t), hub(h), s(std::move(settings)), etcd(s.endpoints, 3000) {
        keys.prefix = s.prefix;
        // Has to run before the status is filled, which shows the applied revision read from the
        // file.
        LoadState();
        status["device"] = s.deviceId;
        status["state"] = "applied";
        status["desired"] = Json::Value();
        status["applied"] = applied.empty() ? Json::Value() : Json::Value(applied);
        status["findings"] = Json::Value(Json::arrayValue);
        status["error"] = "";
        status["drift"] = false;
    }

    // With a missing or unreadable file, applied and managed stay empty, and the next desired
    // state is applied as if it were new.
    void LoadState() {
        std::ifstream in(s.stateFile);
        if (!in) return;
        std::stringstream text;
        text << in.rdbuf();
        Json::Value v;
        if (!zebfleet::ParseJson(text.str(), v) || !v.isObject()) return;
        applied = v["applied"].isString() ? v["applied"].asString() : "";
        for (const auto& k : v["etags"].getMemberNames()) managed[k] = v["etags"][k].asString();
    }

    // Reads applied and managed without the mutex: after construction they are changed in Consider
    // alone, which is also the caller.
    bool SaveState() {
        Json::Value v(Json::objectValue);
        v["applied"] = applied;
        v["etags"] = Json::Value(Json::objectValue);
        for (const auto& kv : managed) v["etags"][kv.first] = kv.second;
        return WriteDurably(s.stateFile, zebfleet::Canonical(v) + "\n");
    }

    // A wait that Stop can cut short; returns false once the agent is stopping.
    bool Sleep(int ms) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop.load(); });
        return !stop;
    }

    // Puts the status under the lease (later, by the keeper, when etcd
    // cannot be reached now or there is no lease). `onlyIfDirty`: nothing
    // when another thread has put the newest status meanwhile.
    void Report(bool onlyIfDirty = false) {
        // reportMutex is taken before mutex, and mutex is not held during the etcd call. Callers
        // must not hold either of them.
        std::lock_guard<std::mutex> turn(reportMutex);
        std::string text;
        std::int64_t l;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (onlyIfDirty && !statusDirty) return;
            status["time"] = static_cast<Json::Int64>(Now());
            status["drift"] = drift;
            text = zebfleet::Canonical(status);
            l = lease;
            // Marked before the attempt, so a missing lease or a failed Put leaves the work to the
            // keeper.
            statusDirty = true;
        }
        if (l == 0) return;
        if (etcd.Put(keys.Status(s.deviceId), text, l)) {
            std::lock_guard<std::mutex> lock(mutex);
            // Cleared only if nothing changed during the Put. If SetStatus went from "applying" to
            // "applied" meanwhile, the texts differ and the flag stays set; a new lease also keeps
            // it set, since the text was put under the old one.
            if (lease == l && zebfleet::Canonical(status) == text) statusDirty = false;
        }
    }

    void SetStatus(const std::string& state, const std::string& desired, const Json::Value& findings,
                   const std::string& error) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            status["state"] = state;
            status["desired"] = desired.empty() ? Json::Value() : Json::Value(desired);
            status["applied"] = applied.empty() ? Json::Value() : Json::Value(applied);
            Json::Value shown(Json::arrayValue);
            // At most 100 findings are sent, to bound the size of the status. With 250, the list
            // has 100 entries and findingsCount says 250.
            for (Json::ArrayIndex i = 0; i < findings.size() && i < 100; ++i) shown.append(findings[i]);
            status["findings"] = shown;
            status["findingsCount"] = findings.size();
            status["error"] = error;
        }
        // Called after the block has released mutex, which Report locks again.
        Report();
    }

    // The rows the device holds of the managed tables, for zebfleet diff.
    void ReportRows() {
        std::lock_guard<std::mutex> turn(reportMutex);  // rows read and put in turn, the newest last
        std::vector<std::string> types;
        std::int64_t l;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The names are copied so that mutex is free during the etcd calls below.
            for (const auto& kv : managed) types.push_back(kv.first);
            l = lease;
        }
        if (l == 0) return;
        for (const std::string& type : types) {
            Tables::Table* table = tables.Find(type);
            if (table == nullptr) continue;
            auto snap = tables.Current(*table);
            // A table whose text exceeds the limit for one value is left out, and the others are
            // still reported.
            if (!snap || snap->text.size() > zebfleet::kMaxValueBytes) continue;
            etcd.Put(keys.Reported(s.deviceId) + type + "/0", snap->text, l);
        }
    }

    // Applies a desired state read at etcd revision `rev`; false when etcd
    // could not be read (to be tried again).
    bool Consider(const Json::Value& desired, std::int64_t rev) {
        const std::string wanted = desired["revision"].isString() ? desired["revision"].asString() : "";
        std::vector<std::string> hashes;
        for (const Json::Value& h : desired["profiles"])
            if (h.isString()) hashes.push_back(h.asString());
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The revision is already in the store, as after a restart: nothing is imported, and
            // the status is merely brought up to date.
            if (!wanted.empty() && wanted == applied) {
                status["state"] = "applied";
                status["desired"] = wanted;
            }
        }
        if (!wanted.empty() && wanted == applied) {
            Report();
            return true;
        }
        zebfleet::Effective eff;
        std::string error;
        // The profiles are read at the same etcd revision as the desired state, so a profile
        // edited in between cannot be mixed in.
        if (!zebfleet::EffectiveOf(etcd, keys, hashes, rev, eff, error)) {
            // The wording of the error decides: these two phrases mean a desired state that cannot
            // be used and is refused, anything else is taken as etcd being unreachable and tried
            // again. Changing the texts in EffectiveOf would change this choice.
            if (error.find("no profile") == std::string::npos && error.find("not a profile") == std::string::npos)
                return false;  // etcd went away meanwhile
            SetStatus("refused", wanted, Json::Value(Json::arrayValue), error);
            return true;
        }
        // The revision computed from the profiles must equal the one asked for, otherwise the
        // device would report a revision it does not hold.
        if (eff.revision != wanted) {
            SetStatus("refused", wanted, Json::Value(Json::arrayValue),
                      "the desired revision " + wanted + " does not match its profiles (" + eff.revision + ")");
            return true;
        }
        SetStatus("applying", wanted, Json::Value(Json::arrayValue), "");
        // A trial run that stores nothing, so that a profile refused below leaves the tables as
        // they were.
        Tables::Outcome dry = tables.Import(eff.profile, true);
        if (dry.status != 200) {
            SetStatus("refused", wanted, dry.findings,
                      dry.error["error"].isString() ? dry.error["error"].asString() : "the profile cannot be read");
            return true;
        }
        // One finding is enough to refuse, unless the profile allows changes.
        if (dry.findings.size() > 0 && !eff.allowChanges) {
            SetStatus("refused", wanted, dry.findings,
                      "a device would change or drop values of the profile (its findings); it does not allow that");
            return true;
        }
        if (applyDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(applyDelayMs));
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set before the import, whose commits give tables new ETags while managed still has
            // the old ones; the drift watcher would take them for foreign changes.
            importing = true;
        }
        Tables::Outcome done = tables.Import(eff.profile, false);
        if (done.status != 200) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                importing = false;
            }
            SetStatus("refused", wanted, done.findings,
                      done.error["error"].isString() ? done.error["error"].asString() : "the import failed");
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            applied = wanted;
            // The new ETags, the cleared drift and the end of importing become visible together
            // under one lock. An import event that the watcher handles afterwards finds matching
            // ETags and is no drift.
            managed.clear();
            for (const Json::Value& t : eff.profile["tables"]) {
                Tables::Table* table = tables.Find(t["type"].asString());
                if (table == nullptr) continue;
                auto snap = tables.Current(*table);
                if (snap) managed[t["type"].asString()] = snap->etag;
            }
            drift = false;
            importing = false;
        }
        // A failed save is not fatal: the rows are in the store and the status says so. After a
        // restart the old revision would be loaded and the desired one applied again.
        if (!SaveState()) std::fprintf(stderr, "zebd: fleet: cannot write %s\n", s.stateFile.c_str());
        SetStatus("applied", wanted, done.findings, "");
        ReportRows();
        return true;
    }

    void Run() {
        int backoff = 200;
        while (!stop) {
            Json::Value desired;
            bool found = false;
            std::int64_t mod = 0, rev = 0;
            if (!zebfleet::ReadDoc(etcd, keys.Desired(s.deviceId), desired, found, mod, rev)) {
                Sleep(backoff);
                // Waits of 200, 400, 800, 1600, 3200 and then 5000 ms while etcd cannot be read; a
                // completed pass sets it back to 200.
                backoff = backoff * 2 > 5000 ? 5000 : backoff * 2;
                continue;
            }
            if (found && !Consider(desired, rev)) {
                Sleep(backoff);
                continue;
            }
            // Without a desired document the device keeps its rows and reports "applied" with a
            // null desired revision.
            if (!found) SetStatus("applied", "", Json::Value(Json::arrayValue), "");
            backoff = 200;
            // Changes from the next revision on; a compacted or broken watch reads afresh.
            std::int64_t compacted = 0;
            std::atomic<bool> reread{false};
            // Starting at rev + 1 leaves no gap: after a read at revision 41, the watch begins
            // with 42. The call lasts until the watch ends, the agent stops or reread is set.
            etcd.Watch(
                keys.Desired(s.deviceId), false, rev + 1,
                [&](const std::vector<zebfleet::Etcd::Event>& events, std::int64_t) {
                    // Each event carries the whole desired document, so the last of a batch
                    // replaces the earlier ones.
                    const zebfleet::Etcd::Event& last = events.back();
                    Json::Value doc;
                    // A deleted or unreadable document changes nothing; the device keeps what it
                    // has applied.
                    if (last.deleted || !zebfleet::ParseJson(last.kv.value, doc)) return;
                    // Ends the watch through the predicate below, so the outer loop reads the
                    // desired state again.
                    if (!Consider(doc, last.kv.modRevision)) reread = true;
                },
                [&] { return stop.load() || reread.load(); }, compacted);
            // Keeps a watch that ends at once from turning the loop into a busy one.
            if (!stop) Sleep(200);
        }
    }

    void Keep() {
        // A third of the lease time, so that one missed renewal does not lose the lease: 30 s
        // gives 10000 ms. The floor is 100 ms.
        const int period = s.leaseSeconds * 1000 / 3 > 100 ? s.leaseSeconds * 1000 / 3 : 100;
        while (!stop) {
            std::int64_t l;
            {
                std::lock_guard<std::mutex> lock(mutex);
                l = lease;
            }
            if (l == 0) {
                std::int64_t granted = 0;
                if (etcd.LeaseGrant(s.leaseSeconds, granted)) {
                    Json::Value agent(Json::objectValue);
                    agent["address"] = s.address;
                    agent["started"] = static_cast<Json::Int64>(Now());
                    // The lease is adopted only once the agent key stands under it. If the Put
                    // fails, lease stays 0 and the next round asks for a new one.
                    if (etcd.Put(keys.Agent(s.deviceId), zebfleet::Canonical(agent), granted)) {
                        std::lock_guard<std::mutex> lock(mutex);
                        lease = granted;
                        // Keys under an expired lease are gone from etcd, so the status has to be
                        // put again.
                        statusDirty = true;
                    }
                }
            } else {
                bool alive = true;
                // A failed call says nothing about the lease, which is kept; it is given up only
                // when etcd answers that it has expired.
                if (etcd.LeaseKeepAlive(l, alive) && !alive) {
                    std::lock_guard<std::mutex> lock(mutex);
                    lease = 0;  // expired while etcd could not be reached: register again
                    continue;
                }
            }
            bool dirty;
            {
                std::lock_guard<std::mutex> lock(mutex);
                dirty = statusDirty && lease != 0;
            }
            if (dirty) {
                // Another thread may have reported since the flag was read, and then there is
                // nothing to put.
                Report(true);
                ReportRows();
            }
            Sleep(period);
        }
    }

    // Commits through the API to a managed table show as drift.
    void WatchDrift() {
        auto sub = hub.Subscribe();
        while (!stop) {
            EventHub::Event e;
            // The short wait lets the loop notice stop even when no commits arrive.
            const auto next = sub->Pop(e, std::chrono::milliseconds(300));
            if (next == EventHub::Subscriber::Next::Closed) break;
            if (next != EventHub::Subscriber::Next::Event) continue;
            Json::Value data;
            if (!zebfleet::ParseJson(e.data, data) || !data["type"].isString()) continue;
            const std::string type = data["type"].asString();
            bool changed = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                auto it = managed.find(type);
                // Once drift is set, further commits are ignored until the next apply clears it,
                // so a run of edits causes one report.
                if (it == managed.end() || drift || importing) continue;
                Tables::Table* table = tables.Find(type);
                auto snap = table != nullptr ? tables.Current(*table) : nullptr;
                // Compares the table as it is now, not as it was at the event, so events handled
                // late do not raise a false drift.
                if (snap && snap->etag != it->second) drift = changed = true;
            }
            if (changed) {
                Report();
                ReportRows();
            }
        }
        hub.Unsubscribe(sub);
    }

    int applyDelayMs = 0;
};

FleetAgent::FleetAgent(Tables& tables, EventHub& hub, Settings settings)
    : m_impl(std::make_unique<Impl>(tables, hub, std::move(settings))) {}

FleetAgent::~FleetAgent() { Stop(); }

void FleetAgent::Start() {
    // Read before the threads start, so applyDelayMs needs no lock. Text that is not a number
    // gives 0, which means no delay.
    if (const char* d = std::getenv("ZEBD_FLEET_APPLY_DELAY_MS")) m_impl->applyDelayMs = std::atoi(d);
    m_impl->keeper = std::thread([this] { m_impl->Keep(); });
    m_impl->main = std::thread([this] { m_impl->Run(); });
    m_impl->drifter = std::thread([this] { m_impl->WatchDrift(); });
}

// May be called again, or without Start: threads that are not joinable are skipped. The destructor
// relies on this.
void FleetAgent::Stop() {
    m_impl->stop = true;
    m_impl->cv.notify_all();
    for (std::thread* t : {&m_impl->main, &m_impl->keeper, &m_impl->drifter})
        if (t->joinable()) t->join();
}

}  // namespace zebd
