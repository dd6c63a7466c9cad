// SPDX-License-Identifier: MIT
#include "etcd.h"

#include <JXBase.h>

#include <curl/curl.h>
#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace zebfleet {

namespace {

std::once_flag g_curl;

// Asks a member to refuse, at once, what it cannot serve for want of a
// leader (a member cut off from quorum, or one in an election), and to end
// a watch once it has had no leader for three election timeouts. Without
// it such a member would hold reads until they time out and keep watches
// open and silent. etcd's gateway passes "Grpc-Metadata-" headers on as
// gRPC metadata; "hasleader" is the key etcd's own client sends.
const char* const kRequireLeader = "Grpc-Metadata-hasleader: true";

std::string B64(const std::string& bytes) {
    if (bytes.empty()) return "";
    char* out = nullptr;
    unsigned len = 0;
    if (JXBASE64Encode(&out, &len, bytes.data(), static_cast<unsigned>(bytes.size())) != 1) throw std::bad_alloc();
    std::string s(out, len);
    std::free(out);
    return s;
}

std::string Unb64(const Json::Value& v) {
    if (!v.isString() || v.asString().empty()) return "";
    const std::string text = v.asString();
    std::string out(text.size(), '\0');
    const int n = JXBASE64DecodeExt2(&out[0], static_cast<unsigned>(out.size()), text.c_str(), 0);
    if (n < 0) return "";
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::int64_t Int(const Json::Value& v) {
    if (v.isIntegral()) return v.asInt64();
    if (v.isString()) return std::strtoll(v.asCString(), nullptr, 10);
    return 0;
}

KeyValue Kv(const Json::Value& j) {
    KeyValue kv;
    kv.key = Unb64(j["key"]);
    kv.value = Unb64(j["value"]);
    kv.createRevision = Int(j["create_revision"]);
    kv.modRevision = Int(j["mod_revision"]);
    kv.lease = Int(j["lease"]);
    return kv;
}

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

bool ParseText(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errors;
    return r->parse(text.data(), text.data() + text.size(), &out, &errors);
}

std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user) {
    auto* s = static_cast<std::string*>(user);
    if (s->size() + size * n > (64u << 20)) return 0;
    s->append(data, size * n);
    return size * n;
}

}  // namespace

std::string PrefixEnd(const std::string& prefix) {
    std::string end = prefix;
    while (!end.empty()) {
        unsigned char c = static_cast<unsigned char>(end.back());
        if (c < 0xFF) {
            end.back() = static_cast<char>(c + 1);
            return end;
        }
        end.pop_back();
    }
    return std::string(1, '\0');  // every key
}

Etcd::Etcd(const std::string& endpoints, long timeoutMs) : m_timeoutMs(timeoutMs) {
    std::call_once(g_curl, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::size_t start = 0;
    while (start <= endpoints.size()) {
        std::size_t comma = endpoints.find(',', start);
        if (comma == std::string::npos) comma = endpoints.size();
        std::string e = endpoints.substr(start, comma - start);
        while (!e.empty() && e.back() == '/') e.pop_back();
        if (!e.empty()) m_endpoints.push_back(e.find("://") == std::string::npos ? "http://" + e : e);
        start = comma + 1;
    }
}

Etcd::~Etcd() = default;

std::string Etcd::Error() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

void Etcd::SetError(const std::string& e) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error = e;
}

bool Etcd::Post(const std::string& path, const Json::Value& body, Json::Value& answer, bool* unsure) {
    const std::string text = Compact(body);
    std::size_t first;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        first = m_first;
    }
    std::string last = "no etcd endpoint given";
    // Each member in turn, each with the whole timeout. When every member
    // refused at once (down, or without a leader while they elect one),
    // another round a little later, until the timeout has passed: a request
    // waits out an election rather than failing in its first instant.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    for (long pause = 50; !m_endpoints.empty(); pause *= 2) {
        for (std::size_t k = 0; k < m_endpoints.size(); ++k) {
            const std::size_t i = (first + k) % m_endpoints.size();
            const std::string url = m_endpoints[i] + path;
            CURL* h = curl_easy_init();
            if (h == nullptr) {
                SetError("out of memory");
                return false;
            }
            std::string out;
            curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
            headers = curl_slist_append(headers, kRequireLeader);
            curl_easy_setopt(h, CURLOPT_URL, url.c_str());
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, text.c_str());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size()));
            curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_timeoutMs < 2000 ? m_timeoutMs : 2000L);
            curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_timeoutMs);
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
            curl_easy_setopt(h, CURLOPT_WRITEDATA, &out);
            const CURLcode rc = curl_easy_perform(h);
            long status = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            curl_slist_free_all(headers);
            curl_easy_cleanup(h);
            Json::Value v;
            if (rc == CURLE_OK && ParseText(out, v) && v.isObject()) {
                if (status == 200 && !v.isMember("error") && !v.isMember("code")) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_first = i;
                    answer.swap(v);
                    return true;
                }
                const std::string msg = v["message"].isString() ? v["message"].asString()
                                        : v["error"].isString() ? v["error"].asString()
                                                                : "HTTP " + std::to_string(status);
                // A member without a leader (no quorum, or an election) says so at
                // once; another may do better.
                last = m_endpoints[i] + ": " + msg;
                if (status != 200 && msg.find("leader") == std::string::npos && msg.find("timed out") == std::string::npos &&
                    msg.find("unavailable") == std::string::npos) {
                    // An answer about the request itself: the same from every member.
                    SetError(last);
                    answer.swap(v);
                    return false;
                }
                // Refused for want of a leader: not carried out. Anything else may have been.
                if (unsure != nullptr && msg.find("no leader") == std::string::npos) *unsure = true;
            } else {
                last = m_endpoints[i] + ": " + (rc != CURLE_OK ? curl_easy_strerror(rc) : "not a JSON answer");
                if (unsure != nullptr && rc != CURLE_COULDNT_CONNECT) *unsure = true;
            }
            // A member that failed is tried last next time, even when no member answers now.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_first == i) m_first = (i + 1) % m_endpoints.size();
        }
        if (Clock::now() + std::chrono::milliseconds(pause) >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    }
    SetError(last);
    return false;
}

bool Etcd::Range(const std::string& key, bool prefixed, std::vector<KeyValue>& out, std::int64_t& revisionOut,
                 std::int64_t revision) {
    Json::Value body(Json::objectValue);
    body["key"] = B64(key);
    if (prefixed) body["range_end"] = B64(PrefixEnd(key));
    if (revision > 0) body["revision"] = std::to_string(revision);
    Json::Value a;
    if (!Post("/v3/kv/range", body, a)) return false;
    out.clear();
    for (const Json::Value& kv : a["kvs"]) out.push_back(Kv(kv));
    revisionOut = Int(a["header"]["revision"]);
    return true;
}

bool Etcd::Put(const std::string& key, const std::string& value, std::int64_t lease) {
    Json::Value body(Json::objectValue);
    body["key"] = B64(key);
    body["value"] = B64(value);
    if (lease != 0) body["lease"] = std::to_string(lease);
    Json::Value a;
    return Post("/v3/kv/put", body, a);
}

bool Etcd::Txn(const std::vector<Compare>& compares, const std::vector<Op>& ops, bool& succeeded,
               std::int64_t* revisionOut) {
    Json::Value body(Json::objectValue);
    for (const Compare& c : compares) {
        Json::Value j(Json::objectValue);
        j["key"] = B64(c.key);
        j["target"] = "MOD";
        j["result"] = "EQUAL";
        j["mod_revision"] = std::to_string(c.modRevision);
        body["compare"].append(j);
    }
    for (const Op& o : ops) {
        Json::Value j(Json::objectValue);
        if (o.kind == Op::kPut) {
            j["request_put"]["key"] = B64(o.key);
            j["request_put"]["value"] = B64(o.value);
            if (o.lease != 0) j["request_put"]["lease"] = std::to_string(o.lease);
        } else {
            j["request_delete_range"]["key"] = B64(o.key);
            if (o.kind == Op::kDeletePrefix) j["request_delete_range"]["range_end"] = B64(PrefixEnd(o.key));
        }
        body["success"].append(j);
    }
    Json::Value a;
    bool unsure = false;
    if (!Post("/v3/kv/txn", body, a, &unsure)) return false;
    succeeded = a["succeeded"].asBool();
    std::int64_t revision = Int(a["header"]["revision"]);
    if (!succeeded && unsure) {
        // The first sending may have landed, and the second then found its
        // comparisons changed by it: see whether the puts hold.
        std::int64_t landed = -1;
        bool puts = false;
        for (const Op& o : ops) {
            if (o.kind != Op::kPut) continue;
            std::vector<KeyValue> kvs;
            std::int64_t now = 0;
            if (!Range(o.key, false, kvs, now)) return false;
            if (kvs.empty() || kvs[0].value != o.value || (landed >= 0 && kvs[0].modRevision != landed)) {
                landed = -1;
                puts = false;
                break;
            }
            landed = kvs[0].modRevision;
            puts = true;
        }
        if (puts) {
            succeeded = true;
            revision = landed;
        }
    }
    if (revisionOut != nullptr) *revisionOut = revision;
    return true;
}

bool Etcd::LeaseGrant(std::int64_t ttl, std::int64_t& id) {
    Json::Value body(Json::objectValue);
    body["TTL"] = std::to_string(ttl);
    Json::Value a;
    if (!Post("/v3/lease/grant", body, a)) return false;
    id = Int(a["ID"]);
    return id != 0;
}

bool Etcd::LeaseKeepAlive(std::int64_t id, bool& alive) {
    Json::Value body(Json::objectValue);
    body["ID"] = std::to_string(id);
    Json::Value a;
    if (!Post("/v3/lease/keepalive", body, a)) return false;
    // The gateway answers {"result": {"TTL": ...}}; a TTL of 0 (or none) is a lease gone.
    const Json::Value& r = a.isMember("result") ? a["result"] : a;
    alive = Int(r["TTL"]) > 0;
    return true;
}

bool Etcd::LeaseRevoke(std::int64_t id) {
    Json::Value body(Json::objectValue);
    body["ID"] = std::to_string(id);
    Json::Value a;
    return Post("/v3/lease/revoke", body, a) || Post("/v3/kv/lease/revoke", body, a);
}

namespace {

struct WatchState {
    std::string buffer;
    const std::function<void(const std::vector<Etcd::Event>&, std::int64_t)>* onEvents;
    const std::function<bool()>* stop;
    std::int64_t compacted = 0;
    bool created = false;
    bool failed = false;
};

std::size_t OnWatch(char* data, std::size_t size, std::size_t n, void* user) {
    auto* w = static_cast<WatchState*>(user);
    w->buffer.append(data, size * n);
    // The gateway writes one JSON object a line.
    std::size_t nl;
    while ((nl = w->buffer.find('\n')) != std::string::npos) {
        const std::string line = w->buffer.substr(0, nl);
        w->buffer.erase(0, nl + 1);
        Json::Value v;
        if (line.empty() || !ParseText(line, v)) continue;
        const Json::Value& r = v["result"];
        if (v.isMember("error")) {
            w->failed = true;
            return 0;
        }
        if (r["created"].asBool()) w->created = true;
        if (Int(r["compact_revision"]) > 0) {
            w->compacted = Int(r["compact_revision"]);
            return 0;
        }
        if (r["canceled"].asBool()) {
            w->failed = true;
            return 0;
        }
        std::vector<Etcd::Event> events;
        for (const Json::Value& e : r["events"]) {
            Etcd::Event ev;
            ev.kv = Kv(e["kv"]);
            ev.deleted = e["type"].isString() && e["type"].asString() == "DELETE";
            events.push_back(ev);
        }
        if (!events.empty()) (*w->onEvents)(events, Int(r["header"]["revision"]));
    }
    return (*w->stop)() ? 0 : size * n;
}

int OnWatchProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return (*static_cast<WatchState*>(user)->stop)() ? 1 : 0;
}

}  // namespace

bool Etcd::Watch(const std::string& prefix, bool prefixed, std::int64_t startRevision,
                 const std::function<void(const std::vector<Event>&, std::int64_t)>& onEvents,
                 const std::function<bool()>& stop, std::int64_t& compacted) {
    compacted = 0;
    Json::Value body(Json::objectValue);
    body["create_request"]["key"] = B64(prefix);
    if (prefixed) body["create_request"]["range_end"] = B64(PrefixEnd(prefix));
    if (startRevision > 0) body["create_request"]["start_revision"] = std::to_string(startRevision);
    // Progress notices keep a quiet stream from looking dead.
    body["create_request"]["progress_notify"] = true;
    const std::string text = Compact(body);
    std::size_t first;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        first = m_first;
    }
    for (std::size_t k = 0; k < m_endpoints.size() && !stop(); ++k) {
        const std::size_t i = (first + k) % m_endpoints.size();
        const std::string url = m_endpoints[i] + "/v3/watch";
        CURL* h = curl_easy_init();
        if (h == nullptr) return false;
        WatchState w;
        w.onEvents = &onEvents;
        w.stop = &stop;
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
        headers = curl_slist_append(headers, kRequireLeader);
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, text.c_str());
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
        // The kernel's keepalive probes find a member that went away
        // without a word; a watch that brings nothing for 20 s (a member that
        // hangs, or one that took the watch and never made it) is ended, and
        // the caller reads afresh and watches again.
        curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(h, CURLOPT_TCP_KEEPIDLE, 10L);
        curl_easy_setopt(h, CURLOPT_TCP_KEEPINTVL, 5L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 20L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnWatch);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &w);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnWatchProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &w);
        const CURLcode rc = curl_easy_perform(h);
        curl_slist_free_all(headers);
        curl_easy_cleanup(h);
        if (w.compacted > 0) {
            compacted = w.compacted;
            return false;
        }
        if (w.created || stop()) {
            SetError(m_endpoints[i] + ": watch ended (" + curl_easy_strerror(rc) + ")");
            return false;  // the stream ran and ended: the caller resumes from where it got to
        }
        SetError(m_endpoints[i] + ": watch: " + curl_easy_strerror(rc));
    }
    return false;
}

}  // namespace zebfleet
