// SPDX-License-Identifier: MIT
// Reading the fleet's documents from etcd (internal): one document, a
// profile's blob, a device's desired state, each as of one revision so that
// what is read together belongs together.
#ifndef ZEB_FLEET_FLEET_H
#define ZEB_FLEET_FLEET_H

#include "etcd.h"
#include "model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zebfleet {

// The JSON document at `key`: `found` false when there is none.
// `modRevision` is its mod_revision (0: absent), `revision` the store's.
bool ReadDoc(Etcd& etcd, const std::string& key, Json::Value& doc, bool& found, std::int64_t& modRevision,
             std::int64_t& revision, std::int64_t atRevision = 0);

// The profile whose content hash is `hash`, as of `atRevision` (0: now).
bool ReadBlob(Etcd& etcd, const Keys& keys, const std::string& hash, std::int64_t atRevision, Json::Value& profile,
              bool& allowChanges, std::string& error);

// The effective configuration of the profiles named by their hashes, in
// order: what a desired state names.
bool EffectiveOf(Etcd& etcd, const Keys& keys, const std::vector<std::string>& hashes, std::int64_t atRevision,
                 Effective& out, std::string& error);

}  // namespace zebfleet

#endif  // ZEB_FLEET_FLEET_H
