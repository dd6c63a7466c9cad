// SPDX-License-Identifier: MIT
// zebcfg check and diff: findings over one or many inputs, as text, JSON
// lines, SARIF or workflow annotations.
#ifndef ZEBCFG_FINDINGS_H
#define ZEBCFG_FINDINGS_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zebcfg {

struct FindingsOptions {
    std::string format = "text";  // text, json, sarif or github
    std::string type;             // --type, "" when not given
    bool compact = false;         // SARIF on one line
    std::vector<std::string> excludes;          // --exclude GLOB
    std::set<std::string> ignores;              // --ignore KIND
    std::map<std::string, std::string> levels;  // --severity KIND=LEVEL
    bool quiet = false;                         // --quiet: the exit status alone
    bool noSummary = false;                     // --no-summary
    std::string base;                           // --base DIR, "" when not given
    std::string stdinName;                      // --stdin-name NAME: what standard input is reported as
};

// Takes a --severity argument "KIND=LEVEL" into `options`; false with
// `error` set when the kind or the level is unknown.
bool AddSeverity(const std::string& argument, FindingsOptions& options, std::string& error);
// Takes an --ignore argument; false with `error` set for an unknown kind.
bool AddIgnore(const std::string& kind, FindingsOptions& options, std::string& error);

// `operands` follow the command's name. Exit status: 0 nothing found,
// 1 findings, 2 a usage error or an input that could not be checked (the
// other inputs are still checked).
int RunCheck(const std::vector<std::string>& operands, const FindingsOptions& options);
int RunDiff(const std::vector<std::string>& operands, const FindingsOptions& options);

// "unknown record type 'X' (see 'zebcfg list')", with the closest type
// name when one is close.
std::string UnknownType(const std::string& name);

// The level a finding of `kind` has unless --severity changes it: "error",
// "warning" or "note".
const char* DefaultLevel(const std::string& kind);

}  // namespace zebcfg

#endif  // ZEBCFG_FINDINGS_H
