// SPDX-License-Identifier: MIT
// A small client of etcd's v3 API over its JSON gateway (POST /v3/...), on
// libcurl: ranges, puts, transactions that compare revisions, leases and a
// streaming watch. Keys and values are bytes (the gateway's Base64 is done
// here). Requests go to the first endpoint that answers; a failed one is
// tried last next time. Members are asked to serve only while they have a
// leader, so one cut off from quorum refuses at once (and ends a watch)
// instead of holding the request; while every member refuses, a request
// goes round them again until its timeout has passed.
//
// etcd's JSON gateway rather than gRPC: Debian has no C++ gRPC stubs of
// etcd's API, and the gateway needs nothing beyond the HTTP client the
// project already uses.
//
// Threads: one Etcd may be used by several threads at once.
#ifndef ZEB_FLEET_ETCD_H
#define ZEB_FLEET_ETCD_H

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zebfleet {

struct KeyValue {
    std::string key, value;
    std::int64_t createRevision = 0, modRevision = 0, lease = 0;
};

// One comparison of a transaction: the key's mod_revision (0: the key does
// not exist) must equal `modRevision`.
struct Compare {
    std::string key;
    std::int64_t modRevision = 0;
};

// One operation of a transaction's success branch.
struct Op {
    enum Kind { kPut, kDelete, kDeletePrefix } kind = kPut;
    std::string key, value;
    std::int64_t lease = 0;
};

class Etcd {
 public:
    // `endpoints`: "http://127.0.0.1:2379,http://..." (comma-separated).
    explicit Etcd(const std::string& endpoints, long timeoutMs = 5000);
    ~Etcd();

    // What the last failed call of any thread said.
    std::string Error();

    // Every key with `prefix` (a single key when `prefixed` is false), at
    // `revision` (0: the newest); `revisionOut` gets the store's revision.
    bool Range(const std::string& key, bool prefixed, std::vector<KeyValue>& out, std::int64_t& revisionOut,
               std::int64_t revision = 0);
    bool Put(const std::string& key, const std::string& value, std::int64_t lease = 0);
    // The success branch runs when every comparison holds; `succeeded` says
    // which. False only when etcd could not be asked. When a first sending
    // may have been carried out unseen and the comparisons then fail, the
    // transaction counts as succeeded if every key it puts holds its value
    // from one revision (its own, landed the first time).
    bool Txn(const std::vector<Compare>& compares, const std::vector<Op>& ops, bool& succeeded,
             std::int64_t* revisionOut = nullptr);
    bool LeaseGrant(std::int64_t ttlSeconds, std::int64_t& id);
    // False when the lease is gone (expired) or etcd could not be asked.
    bool LeaseKeepAlive(std::int64_t id, bool& alive);
    bool LeaseRevoke(std::int64_t id);

    // Watches `key` (every key it prefixes, when `prefixed`) from `startRevision`; each batch of events
    // goes to `onEvents` (the events' keys and values; a delete has an
    // empty value and `deleted` set) with the revision it brings the watcher
    // to. Runs until `stop` says so (asked often), the stream ends or fails (false), or
    // etcd says the start revision was compacted (`compacted` set to the
    // compact revision).
    struct Event {
        KeyValue kv;
        bool deleted = false;
    };
    bool Watch(const std::string& key, bool prefixed, std::int64_t startRevision,
               const std::function<void(const std::vector<Event>&, std::int64_t revision)>& onEvents,
               const std::function<bool()>& stop, std::int64_t& compacted);

 private:
    // `unsure`, when given, is set when an attempt failed after the member
    // may have carried the request out (a timeout, a leader lost meanwhile),
    // so that the answer of a later attempt may be to a second sending.
    bool Post(const std::string& path, const Json::Value& body, Json::Value& answer, bool* unsure = nullptr);
    void SetError(const std::string& e);

    std::vector<std::string> m_endpoints;
    long m_timeoutMs;
    std::mutex m_mutex;
    std::size_t m_first = 0;  // the endpoint tried first
    std::string m_error;
};

// The key one past every key with `prefix`, for range ends.
std::string PrefixEnd(const std::string& prefix);

}  // namespace zebfleet

#endif  // ZEB_FLEET_ETCD_H
