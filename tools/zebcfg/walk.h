// Comparing JSON values path by path: what reading changed (check) and
// where two configurations differ (diff).
//
// Paths are written as in a program: members joined by dots, elements by
// index ("EthList[2].Mode"); a key that is not a plain name is quoted
// ("Extra[\"a.b\"]"). The value at a path whose key, or an enclosing key,
// looks like a secret (passwords, keys, tokens, community names) is never
// shown: "(hidden)" stands in its place, and the password of a URL
// ("rtsp://user:pass@host") is hidden wherever it appears.
#ifndef ZEBCFG_WALK_H
#define ZEBCFG_WALK_H

#include <json/value.h>

#include <string>
#include <vector>

namespace zebcfg {

bool IsSecretKey(const std::string& key);

// What reading `input` changes: `stored` is what the device writes back
// after reading it, `schema` the record's schema (it tells a known member
// from an unknown one). One line for each finding, "path: what happened".
std::vector<std::string> Check(const Json::Value& input, const Json::Value& stored, const Json::Value& schema);

// Every path whose value differs between `a` and `b`, "path: A -> B";
// "(none)" for a side that has no such member.
std::vector<std::string> Diff(const Json::Value& a, const Json::Value& b);

}  // namespace zebcfg

#endif  // ZEBCFG_WALK_H
