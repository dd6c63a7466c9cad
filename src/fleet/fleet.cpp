// SPDX-License-Identifier: MIT
#include "fleet.h"

namespace zebfleet {

// Reads JSON documents and profile blobs from etcd, and builds a device's effective configuration
// from them. EffectiveOf calls ReadBlob for each hash; that fetches the blob with one range and
// has Join rebuild the profile, and MakeEffective then merges the results in the order given.
// Passing the same nonzero revision to every call makes separate reads see one state of the store.
bool ReadDoc(Etcd& etcd, const std::string& key, Json::Value& doc, bool& found, std::int64_t& modRevision,
             std::int64_t& revision, std::int64_t atRevision) {
    std::vector<KeyValue> kvs;
    if (!etcd.Range(key, false, kvs, revision, atRevision)) return false;
    found = !kvs.empty();
    modRevision = found ? kvs[0].modRevision : 0;
    doc = Json::Value();
    // An absent key succeeds with a null doc; false with `found` set means that the stored value
    // did not parse.
    return !found || ParseJson(kvs[0].value, doc);
}

bool ReadBlob(Etcd& etcd, const Keys& keys, const std::string& hash, std::int64_t atRevision, Json::Value& profile,
              bool& allowChanges, std::string& error) {
    if (!ValidName(hash)) {
        error = "not a profile hash: " + hash;
        return false;
    }
    std::vector<KeyValue> kvs;
    std::int64_t rev = 0;
    // The bare prefix also matches longer names (`r1` fetches `r12/...` too), so the loop below
    // keeps only the exact manifest key and keys under `r1/`.
    if (!etcd.Range(keys.Blob(hash), true, kvs, rev, atRevision)) {
        error = etcd.Error();
        return false;
    }
    std::string manifest;
    bool hasManifest = false;
    std::vector<std::pair<std::string, std::string>> tables;
    for (const KeyValue& kv : kvs) {
        if (kv.key == keys.Blob(hash)) {
            manifest = kv.value;
            hasManifest = true;
        } else if (kv.key.compare(0, keys.BlobTables(hash).size(), keys.BlobTables(hash)) == 0) {
            tables.emplace_back(kv.key, kv.value);
        }
    }
    if (!hasManifest) {
        error = "no profile " + hash + " in etcd";
        return false;
    }
    return Join(manifest, tables, profile, allowChanges, error);
}

bool EffectiveOf(Etcd& etcd, const Keys& keys, const std::vector<std::string>& hashes, std::int64_t atRevision,
                 Effective& out, std::string& error) {
    std::vector<std::pair<Json::Value, bool>> profiles;
    for (const std::string& h : hashes) {
        Json::Value p;
        bool allow = false;
        if (!ReadBlob(etcd, keys, h, atRevision, p, allow, error)) return false;
        profiles.emplace_back(std::move(p), allow);
    }
    return MakeEffective(profiles, out, error);
}

}  // namespace zebfleet
