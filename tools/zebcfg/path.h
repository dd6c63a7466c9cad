// SPDX-License-Identifier: MIT
// Paths to one member of a record: the readable form zebcfg prints
// ("EthList[2].Mode", "[1]", "Extra[\"a.b\"]") or an RFC 6901 JSON Pointer
// ("/EthList/2/Mode"), resolved against the record's JSON Schema.
#ifndef ZEBCFG_PATH_H
#define ZEBCFG_PATH_H

#include <json/value.h>

#include <string>
#include <vector>

namespace zebcfg {

struct PathStep {
    std::string key;          // the member's key; the digits of an index
    Json::ArrayIndex index = 0;
    bool isIndex = false;     // "[2]": an element
    bool mayBeIndex = false;  // a pointer token of digits: an element where the value is an array
};

// Parses `text`; "" and "." are the whole record.
bool ParsePath(const std::string& text, std::vector<PathStep>& steps, std::string& error);

// One resolved step: the member's schema and what it is.
struct ResolvedStep {
    PathStep step;              // with isIndex settled
    const Json::Value* schema;  // the schema of the value at this step
};

// Walks `schema` along `steps`; each step's isIndex is settled by the kind
// of value it enters. On failure `error` names the first step that does not
// exist (with a near key as a suggestion).
bool ResolvePath(const Json::Value& schema, const std::vector<PathStep>& steps, std::vector<ResolvedStep>& out,
                 std::string& error);

// The readable form of resolved steps ("EthList[2].Mode"; "" for the root).
std::string PathText(const std::vector<ResolvedStep>& steps);

// The schema's JSON kind, "object" for {"type": ["object", "null"]}.
std::string SchemaKind(const Json::Value& schema);

const Json::Value& SchemaMember(const Json::Value& v, const std::string& key);

}  // namespace zebcfg

#endif  // ZEBCFG_PATH_H
