// SPDX-License-Identifier: MIT
// The fleet's model in etcd, shared by zebfleet (the operator's tool) and
// the agent inside zebd: where each thing lives under the prefix, how a
// profile is split into values etcd takes, and the one function that gives
// a device's effective configuration and its revision.
//
// Keys (PREFIX defaults to "/zebconfig/"):
//   PREFIX blobs/PH                   a profile's manifest, by its content hash PH:
//                                     {"tables": [["TYPE", ID], ...], "allowChanges": bool}
//   PREFIX blobs/PH/TYPE/ID           one table of it: {"type", "id", "rows"[, "defaults"]}
//   PREFIX profiles/NAME              {"hash": PH}: a name for the content PH
//   PREFIX groups/GROUP               {"profiles": [NAME, ...], "released": [PH, ...],
//                                      "previous": [PH, ...]}
//   PREFIX devices/ID                 {"group": GROUP, "override": PH | null}
//   PREFIX desired/ID                 {"revision": R, "profiles": [PH, ...], "group": GROUP}
//   PREFIX agents/ID        (lease)   {"address", "started"}: the agent is alive
//   PREFIX status/ID        (lease)   {"desired", "applied", "state", "findings", "error", "time", "drift"}
//   PREFIX reported/ID/TYPE/ID (lease) the rows the device holds of a managed table
// Blobs are written once and never changed, so a desired state that names
// them never changes under a device; a name is moved by a transaction.
#ifndef ZEB_FLEET_MODEL_H
#define ZEB_FLEET_MODEL_H

#include <json/value.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zebfleet {

// etcd refuses requests over 1.5 MiB; one value stays well under that, so
// that a transaction of a value and its comparisons always fits.
constexpr std::size_t kMaxValueBytes = 1024 * 1024;

struct Keys {
    std::string prefix = "/zebconfig/";
    std::string Blob(const std::string& hash) const { return prefix + "blobs/" + hash; }
    std::string BlobTables(const std::string& hash) const { return prefix + "blobs/" + hash + "/"; }
    std::string Profile(const std::string& name) const { return prefix + "profiles/" + name; }
    std::string Group(const std::string& name) const { return prefix + "groups/" + name; }
    std::string Device(const std::string& id) const { return prefix + "devices/" + id; }
    std::string Desired(const std::string& id) const { return prefix + "desired/" + id; }
    std::string Agent(const std::string& id) const { return prefix + "agents/" + id; }
    std::string Status(const std::string& id) const { return prefix + "status/" + id; }
    std::string Reported(const std::string& id) const { return prefix + "reported/" + id + "/"; }
};

// Names of profiles, groups and devices: letters, digits, '-', '_', '.',
// at most 128 bytes, not starting with '.' (so that no name can reach
// another key).
bool ValidName(const std::string& name);

// Compact JSON with members in key order: the same text for the same value.
std::string Canonical(const Json::Value& v);
bool ParseJson(const std::string& text, Json::Value& out);

// A profile ({"format": "zebconfig-profile", "version": 1, "tables": [...]})
// split into the values of its blob: the manifest and one value a table, and
// its content hash. False, with `error` naming the table, when one table
// alone is larger than kMaxValueBytes (a table is never split: the device
// must read it whole), or when the profile is not one.
bool Split(const Json::Value& profile, bool allowChanges, const Keys& keys, std::string& hash,
           std::vector<std::pair<std::string, std::string>>& values, std::string& error);
// The profile back from its blob's values (the manifest and its tables).
bool Join(const std::string& manifest, const std::vector<std::pair<std::string, std::string>>& tables,
          Json::Value& profile, bool& allowChanges, std::string& error);

// The effective configuration of a device: the tables of `profiles` in
// order, a later profile's table replacing an earlier one's of the same
// type and ID (the device's override comes last), as one profile with its
// tables in (type, id) order. Changes are allowed only when every profile
// allows them.
struct Effective {
    Json::Value profile;
    bool allowChanges = true;
    std::string revision;  // its content hash: the desired revision
};
bool MakeEffective(const std::vector<std::pair<Json::Value, bool>>& profiles, Effective& out, std::string& error);

// The content hash of a value: "r" and 16 hex digits of the 64-bit FNV-1a of its canonical text.
std::string Hash(const Json::Value& v);

}  // namespace zebfleet

#endif  // ZEB_FLEET_MODEL_H
