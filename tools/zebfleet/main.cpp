// SPDX-License-Identifier: MIT
// zebfleet: the operator's tool of a fleet of recorders whose desired
// configuration is kept in etcd. Every write is a transaction that checks
// the revision of what it read, so two operators at once never interleave a
// half-change: the second is told, and writes nothing.
#include "etcd.h"
#include "fleet.h"
#include "model.h"

#include <check.h>

#include <ZEBCatalog.h>

#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using zebfleet::Etcd;
using zebfleet::Keys;

// Carries out one operator command against etcd, through a Fleet that joins the client with the
// key names. Profiles are stored under their hash; a name points at a hash, a group lists names,
// and a device names its group and perhaps an override hash. Rollout turns these into one desired
// document per device and then polls the status documents, while Status and Diff only read. A
// command that changes a named document first reads its mod revision and hands it to Txn as a
// condition, so the read has to come before the write.
const char* const kUsage =
    "usage: zebfleet --etcd ENDPOINTS [--prefix P] COMMAND ...\n"
    "  profile put NAME FILE [--allow-changes]   store a profile (a zebconfig-profile, any tables)\n"
    "  profile show NAME                         print it\n"
    "  profile rm NAME                           remove its name (refused while a group names it)\n"
    "  group set GROUP PROFILE...                the group's profiles, later ones winning per table\n"
    "  device set ID --group GROUP [--override FILE]\n"
    "  rollout GROUP [--canary N] [--max-refused K] [--timeout S]\n"
    "                                            the group's desired state to its devices, in waves\n"
    "  rollback GROUP [same options]             the group's previous release, as a new rollout\n"
    "  status [--json] [--group G]               desired against applied, state, findings, age\n"
    "  diff ID                                   the device's desired configuration against what it reports\n"
    "  -h, --help                                this text\n"
    "ENDPOINTS: etcd client URLs, comma-separated (also ZEB_ETCD). Exit: 0 done, 1 refused,\n"
    "stopped or conflicting, 2 usage or etcd errors.\n";

// Returns the exit code for usage and etcd errors, so a caller can report and leave in one
// statement. Conflicts found by a transaction do not go through here: they print their own message
// and return 1.
int Fail(const std::string& m) {
    std::fprintf(stderr, "zebfleet: %s\n", m.c_str());
    return 2;
}

bool ReadFile(const std::string& path, Json::Value& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read";
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    if (!zebfleet::ParseJson(s.str(), out)) {
        error = path + ": not JSON";
        return false;
    }
    return true;
}

std::string Pretty(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "  ";
    return Json::writeString(b, v) + "\n";
}

// The client and the key layout that every command shares. Both are fixed for the whole run, so
// all keys of one command lie under the same prefix.
struct Fleet {
    Etcd etcd;
    Keys keys;
    Fleet(const std::string& endpoints, const std::string& prefix) : etcd(endpoints, 5000) { keys.prefix = prefix; }

    // Puts a profile's blob (content-addressed: writing it again changes
    // nothing); its hash.
    bool PutBlob(const Json::Value& profile, bool allow, std::string& hash, std::string& error) {
        std::vector<std::pair<std::string, std::string>> values;
        if (!zebfleet::Split(profile, allow, keys, hash, values, error)) return false;
        // Tables first, the manifest last: a manifest is only there once all its tables are.
        for (const auto& kv : values)
            if (!etcd.Put(kv.first, kv.second)) {
                // Tables already put stay in etcd without a manifest. Running the command again
                // writes the same keys with the same content, so nothing has to be cleaned up
                // first.
                error = etcd.Error();
                return false;
            }
        return true;
    }
};

// Test aid: a pause between reading and writing, so that two operators'
// changes overlap for certain.
void PauseForTests() {
    if (const char* ms = std::getenv("ZEBFLEET_PAUSE_MS")) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
}

// Stores the content first and then points the name at it. The name's mod revision is read before
// the upload, so a change of the name made during the upload also makes the transaction fail.
int ProfilePut(Fleet& f, const std::string& name, const std::string& file, bool allow) {
    if (!zebfleet::ValidName(name)) return Fail("not a profile name: " + name);
    Json::Value profile;
    std::string error, hash;
    if (!ReadFile(file, profile, error)) return Fail(error);
    Json::Value doc;
    bool found = false;
    std::int64_t mod = 0, rev = 0;
    if (!zebfleet::ReadDoc(f.etcd, f.keys.Profile(name), doc, found, mod, rev)) return Fail(f.etcd.Error());
    if (!f.PutBlob(profile, allow, hash, error)) return Fail(error);
    Json::Value named(Json::objectValue);
    named["hash"] = hash;
    bool ok = false;
    // For a name that does not exist yet `mod` stays 0, which is how etcd compares a missing key.
    // The same condition therefore covers both cases: create only if still absent, replace only if
    // unchanged.
    if (!f.etcd.Txn({{f.keys.Profile(name), mod}}, {{zebfleet::Op::kPut, f.keys.Profile(name), zebfleet::Canonical(named), 0}},
                    ok))
        return Fail(f.etcd.Error());
    if (!ok) {
        std::fprintf(stderr, "zebfleet: profile %s was changed by another operator meanwhile; nothing written\n",
                     name.c_str());
        return 1;
    }
    std::printf("profile %s: %s\n", name.c_str(), hash.c_str());
    return 0;
}

// Resolves a profile name to its hash and gives the mod revision of the name for a later compare.
// `rev` picks the store revision to read at, 0 meaning the newest. A document without a text
// "hash" is treated like a missing profile.
bool ProfileHash(Fleet& f, const std::string& name, std::int64_t rev, std::string& hash, std::int64_t& mod,
                 std::string& error) {
    Json::Value doc;
    bool found = false;
    std::int64_t now = 0;
    if (!zebfleet::ReadDoc(f.etcd, f.keys.Profile(name), doc, found, mod, now, rev)) {
        error = f.etcd.Error();
        return false;
    }
    if (!found || !doc["hash"].isString()) {
        error = "no profile " + name;
        return false;
    }
    hash = doc["hash"].asString();
    return true;
}

int ProfileShow(Fleet& f, const std::string& name) {
    std::string hash, error;
    std::int64_t mod = 0;
    if (!ProfileHash(f, name, 0, hash, mod, error)) return Fail(error);
    Json::Value profile;
    bool allow = false;
    if (!zebfleet::ReadBlob(f.etcd, f.keys, hash, 0, profile, allow, error)) return Fail(error);
    std::fputs(Pretty(profile).c_str(), stdout);
    return 0;
}

// Deletes only the name. The content stays under its hash, because release records, desired states
// and device overrides refer to hashes and must still resolve after the name is gone.
int ProfileRm(Fleet& f, const std::string& name) {
    std::string hash, error;
    std::int64_t mod = 0;
    if (!ProfileHash(f, name, 0, hash, mod, error)) return Fail(error);
    std::vector<zebfleet::KeyValue> groups;
    std::int64_t rev = 0;
    if (!f.etcd.Range(f.keys.prefix + "groups/", true, groups, rev)) return Fail(f.etcd.Error());
    for (const auto& g : groups) {
        Json::Value doc;
        zebfleet::ParseJson(g.value, doc);
        for (const Json::Value& p : doc["profiles"])
            if (p.asString() == name)
                return Fail("group " + g.key.substr(f.keys.Group("").size()) + " names profile " + name +
                            "; set the group first");
    }
    bool ok = false;
    if (!f.etcd.Txn({{f.keys.Profile(name), mod}}, {{zebfleet::Op::kDelete, f.keys.Profile(name), "", 0}}, ok))
        return Fail(f.etcd.Error());
    if (!ok) {
        std::fprintf(stderr, "zebfleet: profile %s was changed meanwhile; not removed\n", name.c_str());
        return 1;
    }
    return 0;
}

// Replaces the group's profile list in one transaction that depends on the group and on every
// profile named. The order of `profiles` is kept, as later profiles win over earlier ones. Devices
// see nothing of the change until a rollout.
int GroupSet(Fleet& f, const std::string& group, const std::vector<std::string>& profiles) {
    if (!zebfleet::ValidName(group)) return Fail("not a group name: " + group);
    std::vector<zebfleet::Compare> compares;
    for (const std::string& p : profiles) {
        std::string hash, error;
        std::int64_t mod = 0;
        if (!ProfileHash(f, p, 0, hash, mod, error)) return Fail(error);
        compares.push_back({f.keys.Profile(p), mod});  // each still there, as read
    }
    Json::Value doc;
    bool found = false;
    std::int64_t mod = 0, rev = 0;
    if (!zebfleet::ReadDoc(f.etcd, f.keys.Group(group), doc, found, mod, rev)) return Fail(f.etcd.Error());
    // An existing document is edited rather than rebuilt, so that its "released" and "previous"
    // lists, which rollback needs, survive a change of profiles.
    if (!found) doc = Json::Value(Json::objectValue);
    doc["profiles"] = Json::Value(Json::arrayValue);
    for (const std::string& p : profiles) doc["profiles"].append(p);
    compares.push_back({f.keys.Group(group), mod});
    // Stands after the last read and before the transaction, so a change made by somebody else
    // during the pause is one that the compares have to catch.
    PauseForTests();
    bool ok = false;
    if (!f.etcd.Txn(compares, {{zebfleet::Op::kPut, f.keys.Group(group), zebfleet::Canonical(doc), 0}}, ok))
        return Fail(f.etcd.Error());
    if (!ok) {
        std::fprintf(stderr, "zebfleet: group %s or its profiles changed meanwhile (another operator); nothing written\n",
                     group.c_str());
        return 1;
    }
    return 0;
}

// Writes the device's document whole. The old one is read for its mod revision only, so leaving
// out --override removes an override set earlier, and a new --group moves the device. The desired
// state is not touched here; the next rollout of the group computes it.
int DeviceSet(Fleet& f, const std::string& id, const std::string& group, const std::string& overrideFile) {
    if (!zebfleet::ValidName(id)) return Fail("not a device ID: " + id);
    if (!zebfleet::ValidName(group)) return Fail("not a group name: " + group);
    Json::Value doc(Json::objectValue);
    doc["group"] = group;
    doc["override"] = Json::Value();
    if (!overrideFile.empty()) {
        Json::Value profile;
        std::string error, hash;
        if (!ReadFile(overrideFile, profile, error)) return Fail(error);
        // Stored before the device's document names it, so that a reader who finds the hash also
        // finds the content. Changes to the profile are not allowed here, unlike in `profile put`,
        // which has a flag for them.
        if (!f.PutBlob(profile, false, hash, error)) return Fail(error);
        doc["override"] = hash;
    }
    Json::Value old;
    bool found = false;
    std::int64_t mod = 0, rev = 0;
    if (!zebfleet::ReadDoc(f.etcd, f.keys.Device(id), old, found, mod, rev)) return Fail(f.etcd.Error());
    bool ok = false;
    if (!f.etcd.Txn({{f.keys.Device(id), mod}}, {{zebfleet::Op::kPut, f.keys.Device(id), zebfleet::Canonical(doc), 0}}, ok))
        return Fail(f.etcd.Error());
    if (!ok) {
        std::fprintf(stderr, "zebfleet: device %s was changed meanwhile; nothing written\n", id.c_str());
        return 1;
    }
    return 0;
}

// Defaults when no option is given: no canary wave, a stop at the first refusal, and 120 seconds
// for each wave. A `maxRefused` of 0 turns the stop off.
struct RolloutOptions {
    int canary = 0;
    int maxRefused = 1;
    int timeoutSeconds = 120;
};

// The devices of a group, by ID, as of `rev`.
bool GroupDevices(Fleet& f, const std::string& group, std::int64_t rev, std::map<std::string, Json::Value>& out) {
    std::vector<zebfleet::KeyValue> kvs;
    std::int64_t now = 0;
    if (!f.etcd.Range(f.keys.prefix + "devices/", true, kvs, now, rev)) return false;
    for (const auto& kv : kvs) {
        Json::Value d;
        // A document that does not parse or has no text group belongs to no group and is passed
        // over. The map orders the devices by ID, which later decides who is in the canary wave.
        if (zebfleet::ParseJson(kv.value, d) && d["group"].isString() && d["group"].asString() == group)
            out[kv.key.substr(f.keys.Device("").size())] = d;
    }
    return true;
}

// Moves `hashes` (the group's release) to the group's devices in waves.
int Rollout(Fleet& f, const std::string& group, bool back, const RolloutOptions& o) {
    Json::Value doc;
    bool found = false;
    std::int64_t groupMod = 0, rev = 0;
    if (!zebfleet::ReadDoc(f.etcd, f.keys.Group(group), doc, found, groupMod, rev)) return Fail(f.etcd.Error());
    if (!found) return Fail("no group " + group);
    std::vector<std::string> hashes;
    if (back) {
        // A rollback takes hashes recorded by an earlier rollout and does not look up names, so
        // profiles that were changed or removed by name since then make no difference.
        if (!doc["previous"].isArray()) return Fail("group " + group + " has no previous release to roll back to");
        for (const Json::Value& h : doc["previous"]) hashes.push_back(h.asString());
    } else {
        for (const Json::Value& p : doc["profiles"]) {
            std::string hash, error;
            std::int64_t mod = 0;
            // Read at the revision at which the group was read, so that the profile names and the
            // hashes belong to one state of the store even if somebody stores a profile meanwhile.
            if (!ProfileHash(f, p.asString(), rev, hash, mod, error)) return Fail(error);
            hashes.push_back(hash);
        }
    }
    std::map<std::string, Json::Value> devices;
    if (!GroupDevices(f, group, rev, devices)) return Fail(f.etcd.Error());
    if (devices.empty()) return Fail("group " + group + " has no devices");

    // Each device's desired state, computed by the one function the agents use.
    std::map<std::string, Json::Value> desired;
    for (const auto& d : devices) {
        std::vector<std::string> chain = hashes;
        // The override goes last in the chain, where it wins over the group's profiles. With group
        // hashes A and B and an override C the chain is A, B, C; a device without one gets A, B.
        if (d.second["override"].isString()) chain.push_back(d.second["override"].asString());
        zebfleet::Effective eff;
        std::string error;
        if (!zebfleet::EffectiveOf(f.etcd, f.keys, chain, rev, eff, error)) return Fail(error);
        Json::Value want(Json::objectValue);
        want["revision"] = eff.revision;
        want["group"] = group;
        want["profiles"] = Json::Value(Json::arrayValue);
        for (const std::string& h : chain) want["profiles"].append(h);
        desired[d.first] = want;
    }
    // The group's release record moves with the first wave.
    Json::Value released(Json::arrayValue);
    for (const std::string& h : hashes) released.append(h);
    Json::Value newDoc = doc;
    // The release now in force becomes the one to go back to. If B is rolled out while A is
    // released, the record becomes released B, previous A; a rollback then writes released A,
    // previous B, so a second rollback returns to B.
    newDoc["previous"] = doc["released"].isArray() ? doc["released"] : Json::Value(Json::arrayValue);
    newDoc["released"] = released;

    std::vector<std::string> ids;
    for (const auto& d : devices) ids.push_back(d.first);
    std::vector<std::vector<std::string>> waves;
    // Capped at the number of devices, so the iterators below stay in range. With 5 devices,
    // --canary 2 gives waves of 2 and 3, --canary 10 gives one wave of 5, and 0 gives one wave of
    // all.
    const std::size_t canary = o.canary > 0 ? std::min<std::size_t>(o.canary, ids.size()) : 0;
    if (canary > 0) waves.emplace_back(ids.begin(), ids.begin() + canary);
    if (canary < ids.size()) waves.emplace_back(ids.begin() + canary, ids.end());

    int refused = 0;
    bool first = true;
    for (std::size_t w = 0; w < waves.size(); ++w) {
        // In transactions of at most 100 desired states (etcd takes 128
        // operations a transaction), each checking that the group is as read.
        for (std::size_t at = 0; at < waves[w].size(); at += 100) {
            std::vector<zebfleet::Op> ops;
            // The group's record is in the same transaction as the first desired states, so either
            // both are there or neither. The first transaction thus holds up to 101 operations: a
            // wave of 250 devices takes transactions of 101, 100 and 50.
            if (first) ops.push_back({zebfleet::Op::kPut, f.keys.Group(group), zebfleet::Canonical(newDoc), 0});
            for (std::size_t i = at; i < waves[w].size() && i < at + 100; ++i)
                ops.push_back({zebfleet::Op::kPut, f.keys.Desired(waves[w][i]), zebfleet::Canonical(desired[waves[w][i]]), 0});
            bool ok = false;
            std::int64_t txRev = 0;
            if (!f.etcd.Txn({{f.keys.Group(group), groupMod}}, ops, ok, &txRev)) return Fail(f.etcd.Error());
            if (!ok) {
                std::fprintf(stderr, "zebfleet: group %s changed meanwhile (another operator); the rollout stops%s\n",
                             group.c_str(), first ? " before it began" : "");
                return 1;
            }
            // Writing the group's record gave its key a new mod revision, that of this
            // transaction. Later transactions must compare with it, or the rollout would take its
            // own write for another operator's change.
            if (first) groupMod = txRev;
            first = false;
        }
        std::printf("wave %zu: %zu devices\n", w + 1, waves[w].size());
        std::fflush(stdout);
        // Waits for the wave's devices to report.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeoutSeconds);
        std::set<std::string> pending(waves[w].begin(), waves[w].end());
        while (!pending.empty()) {
            std::vector<zebfleet::KeyValue> kvs;
            std::int64_t now = 0;
            // A failed read is not fatal while waiting: the loop simply tries again, and the
            // deadline ends it if etcd stays out of reach.
            if (f.etcd.Range(f.keys.prefix + "status/", true, kvs, now)) {
                for (const auto& kv : kvs) {
                    const std::string id = kv.key.substr(f.keys.Status("").size());
                    if (pending.count(id) == 0) continue;
                    Json::Value st;
                    if (!zebfleet::ParseJson(kv.value, st)) continue;
                    const std::string want = desired[id]["revision"].asString();
                    // A status that still speaks of an earlier desired state says nothing about
                    // this rollout, so the device stays pending until it reports the revision
                    // written above.
                    if (!st["desired"].isString() || st["desired"].asString() != want) continue;
                    const std::string state = st["state"].asString();
                    if (state == "applied" && st["applied"].asString() == want) {
                        pending.erase(id);
                    } else if (state == "refused") {
                        // A refusal is an answer too. Taking the device out of `pending` makes it
                        // count once, although its status is read again on every round.
                        pending.erase(id);
                        ++refused;
                        std::printf("%s: refused: %s\n", id.c_str(), st["error"].asString().c_str());
                    }
                }
            }
            // Tested before the check for an empty `pending`, so a refusal by the last device of a
            // wave still keeps the next wave from starting. `refused` adds up over all waves: with
            // a limit of 3, one refusal in the canary wave and two in the next stop the rollout.
            if (refused >= o.maxRefused && o.maxRefused > 0) {
                std::printf("rollout of %s stopped: %d refused (--max-refused %d); %zu devices of later waves untouched\n",
                            group.c_str(), refused, o.maxRefused,
                            [&] {
                                std::size_t n = 0;
                                for (std::size_t k = w + 1; k < waves.size(); ++k) n += waves[k].size();
                                return n;
                            }());
                return 1;
            }
            if (pending.empty()) break;
            if (std::chrono::steady_clock::now() > deadline) {
                std::printf("rollout of %s: %zu devices of wave %zu did not report within %d s\n", group.c_str(),
                            pending.size(), w + 1, o.timeoutSeconds);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::printf("rollout of %s: %zu devices applied\n", group.c_str(), ids.size());
    // Refusals below the limit let the rollout run to its end but still show in the exit code: 2
    // refusals with --max-refused 3 give 1.
    return refused > 0 ? 1 : 0;
}

// Prints one line per device document, as a table or as one JSON object per line. Devices with no
// status document are listed as offline, and status documents without a device document are not
// shown.
int Status(Fleet& f, bool json, const std::string& group) {
    std::vector<zebfleet::KeyValue> devices, statuses, desired;
    std::int64_t rev = 0, r2 = 0, r3 = 0;
    if (!f.etcd.Range(f.keys.prefix + "devices/", true, devices, rev)) return Fail(f.etcd.Error());
    // Both lists are read at the revision of the device list, so a line never mixes a desired
    // state with a status from another moment of the store.
    if (!f.etcd.Range(f.keys.prefix + "status/", true, statuses, r2, rev) ||
        !f.etcd.Range(f.keys.prefix + "desired/", true, desired, r3, rev))
        return Fail(f.etcd.Error());
    std::map<std::string, Json::Value> st, want;
    for (const auto& kv : statuses) zebfleet::ParseJson(kv.value, st[kv.key.substr(f.keys.Status("").size())]);
    for (const auto& kv : desired) zebfleet::ParseJson(kv.value, want[kv.key.substr(f.keys.Desired("").size())]);
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (!json) std::printf("%-20s %-12s %-18s %-18s %-9s %8s %6s\n", "DEVICE", "GROUP", "DESIRED", "APPLIED", "STATE", "FINDINGS", "AGE");
    for (const auto& kv : devices) {
        const std::string id = kv.key.substr(f.keys.Device("").size());
        Json::Value d;
        zebfleet::ParseJson(kv.value, d);
        if (!group.empty() && d["group"].asString() != group) continue;
        // Asked before st[id] is used, since indexing a std::map would insert an empty entry and
        // make the device look online.
        const bool online = st.count(id) > 0;
        const Json::Value& s = online ? st[id] : Json::Value::nullSingleton();
        Json::Value line(Json::objectValue);
        line["device"] = id;
        line["group"] = d["group"];
        line["desired"] = want.count(id) ? want[id]["revision"] : Json::Value();
        line["applied"] = online ? s["applied"] : Json::Value();
        std::string state = online ? s["state"].asString() : "offline";
        // Drift takes the place of the reported state, so a device that says "applied" but also
        // reports drift is shown as "drift".
        if (online && s["drift"].asBool()) state = "drift";
        line["state"] = state;
        line["findings"] = online ? s["findingsCount"].asInt() : 0;
        line["error"] = online ? s["error"] : Json::Value("");
        // Whole seconds between the time in the status and this machine's clock: a status of time
        // 1000 read at 1012 shows "12s". Offline devices have null here and show "-".
        line["age"] = online ? static_cast<Json::Int64>(now - s["time"].asInt64()) : Json::Value();
        if (json) {
            Json::StreamWriterBuilder b;
            b["indentation"] = "";
            std::printf("%s\n", Json::writeString(b, line).c_str());
        } else {
            std::printf("%-20s %-12s %-18s %-18s %-9s %8d %6s\n", id.c_str(), d["group"].asString().c_str(),
                        line["desired"].isString() ? line["desired"].asCString() : "-",
                        line["applied"].isString() ? line["applied"].asCString() : "-", state.c_str(),
                        line["findings"].asInt(),
                        line["age"].isInt64() ? (std::to_string(line["age"].asInt64()) + "s").c_str() : "-");
        }
    }
    return 0;
}

// Rebuilds the device's desired configuration from the hashes its last rollout wrote, not from the
// group as it is now, and compares it with the reported tables. Everything is read at one
// revision. Returns 1 when there is a difference and 0 when there is none.
int Diff(Fleet& f, const std::string& id) {
    Json::Value want;
    bool found = false;
    std::int64_t mod = 0, rev = 0;
    if (!zebfleet::ReadDoc(f.etcd, f.keys.Desired(id), want, found, mod, rev)) return Fail(f.etcd.Error());
    if (!found) return Fail("device " + id + " has no desired state (no rollout reached it)");
    std::vector<std::string> hashes;
    for (const Json::Value& h : want["profiles"]) hashes.push_back(h.asString());
    zebfleet::Effective eff;
    std::string error;
    if (!zebfleet::EffectiveOf(f.etcd, f.keys, hashes, rev, eff, error)) return Fail(error);
    std::vector<zebfleet::KeyValue> reported;
    std::int64_t r2 = 0;
    if (!f.etcd.Range(f.keys.Reported(id), true, reported, r2, rev)) return Fail(f.etcd.Error());
    std::map<std::string, Json::Value> held;
    for (const auto& kv : reported) zebfleet::ParseJson(kv.value, held[kv.key.substr(f.keys.Reported(id).size())]);
    int differences = 0;
    for (const Json::Value& t : eff.profile["tables"]) {
        // The same form as the rest of a reported key after the device's own prefix, TYPE/ID,
        // which is what `held` is indexed by.
        const std::string key = t["type"].asString() + "/" + std::to_string(t["id"].asInt());
        const IZEBCatalogEntry* e = IZEBCatalog::Find(t["type"].asCString());
        if (e == nullptr) continue;
        auto it = held.find(key);
        if (it == held.end()) {
            std::printf("%s: not reported by the device\n", key.c_str());
            ++differences;
            continue;
        }
        // Goes by the desired rows: a row the device did not report is compared as an empty
        // object, and rows it reports beyond the desired ones are not looked at.
        for (Json::ArrayIndex i = 0; i < t["rows"].size(); ++i) {
            Json::Value a, b;
            const Json::Value device = i < it->second.size() ? it->second[i] : Json::Value(Json::objectValue);
            if (!zebcheck::Normalize(*e, device, a, nullptr) || !zebcheck::Normalize(*e, t["rows"][i], b, nullptr))
                continue;
            for (const zebcheck::Finding& d : zebcheck::Diff(a, b)) {
                std::printf("%s rows[%u]%s%s: %s\n", key.c_str(), i, d.path.empty() ? "" : ".", d.path.c_str(),
                            d.message.c_str());
                ++differences;
            }
        }
    }
    return differences > 0 ? 1 : 0;
}

}  // namespace

// Collects options and operands in one pass, so options may stand before or after the command
// words, and then picks the command by its words and their number. A command with too few or too
// many operands matches none of the cases and gets the usage text with exit code 2.
int main(int argc, char** argv) {
    try {
        // The environment gives the default only; a later --etcd overwrites it.
        std::string endpoints = std::getenv("ZEB_ETCD") != nullptr ? std::getenv("ZEB_ETCD") : "";
        std::string prefix = "/zebconfig/", group, overrideFile;
        bool json = false, allow = false;
        RolloutOptions ro;
        std::vector<std::string> ops;
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            auto value = [&](std::string& out) {
                if (i + 1 >= argc) return false;
                out = argv[++i];
                return true;
            };
            auto number = [&](int& out) {
                // Takes plain digits only, so signs and blanks are refused, and at most six of
                // them: the largest value is 999999, which atoi can hold without overflow.
                std::string v;
                if (!value(v) || v.empty() || v.find_first_not_of("0123456789") != std::string::npos || v.size() > 6)
                    return false;
                out = std::atoi(v.c_str());
                return true;
            };
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            }
            if (a == "--etcd") {
                if (!value(endpoints)) return Fail("--etcd needs ENDPOINTS");
            } else if (a == "--prefix") {
                // Keys are built by plain joining, as in prefix + "groups/", so without the
                // closing slash the prefix would run into the next word.
                if (!value(prefix) || prefix.empty() || prefix.front() != '/' || prefix.back() != '/')
                    return Fail("--prefix starts and ends with '/'");
            } else if (a == "--group") {
                if (!value(group)) return Fail("--group needs GROUP");
            } else if (a == "--override") {
                if (!value(overrideFile)) return Fail("--override needs FILE");
            } else if (a == "--canary") {
                if (!number(ro.canary)) return Fail("--canary needs a number");
            } else if (a == "--max-refused") {
                if (!number(ro.maxRefused)) return Fail("--max-refused needs a number");
            } else if (a == "--timeout") {
                if (!number(ro.timeoutSeconds)) return Fail("--timeout needs seconds");
            } else if (a == "--json") {
                json = true;
            } else if (a == "--allow-changes") {
                allow = true;
            } else if (a.size() > 1 && a[0] == '-') {
                return Fail("unknown option " + a + " (zebfleet --help)");
            } else {
                ops.push_back(a);
            }
        }
        // Checked after the options are read, so --help works without any endpoint.
        if (endpoints.empty()) return Fail("no etcd endpoints: give --etcd ENDPOINTS or set ZEB_ETCD");
        Fleet f(endpoints, prefix);
        const auto n = ops.size();
        auto is = [&](const char* a, const char* b) { return n >= 2 && ops[0] == a && ops[1] == b; };
        if (is("profile", "put") && n == 4) return ProfilePut(f, ops[2], ops[3], allow);
        if (is("profile", "show") && n == 3) return ProfileShow(f, ops[2]);
        if (is("profile", "rm") && n == 3) return ProfileRm(f, ops[2]);
        if (is("group", "set") && n >= 4) return GroupSet(f, ops[2], std::vector<std::string>(ops.begin() + 3, ops.end()));
        if (is("device", "set") && n == 3) {
            if (group.empty()) return Fail("device set needs --group GROUP");
            return DeviceSet(f, ops[2], group, overrideFile);
        }
        if (n == 2 && ops[0] == "rollout") return Rollout(f, ops[1], false, ro);
        if (n == 2 && ops[0] == "rollback") return Rollout(f, ops[1], true, ro);
        if (n == 1 && ops[0] == "status") return Status(f, json, group);
        if (n == 2 && ops[0] == "diff") return Diff(f, ops[1]);
        std::fputs(kUsage, stderr);
        return 2;
    } catch (const std::exception& e) {
        return Fail(std::string("internal error: ") + e.what());
    }
}
