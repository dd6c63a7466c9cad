// zebcfg check and diff: findings over one or many inputs, as text, JSON
// lines or SARIF.
#ifndef ZEBCFG_FINDINGS_H
#define ZEBCFG_FINDINGS_H

#include <string>
#include <vector>

namespace zebcfg {

struct FindingsOptions {
    std::string format = "text";  // text, json or sarif
    std::string type;             // --type, "" when not given
    bool compact = false;         // SARIF on one line
};

// `operands` follow the command's name. Exit status: 0 nothing found,
// 1 findings, 2 a usage error or an input that could not be read (the
// other inputs are still checked).
int RunCheck(const std::vector<std::string>& operands, const FindingsOptions& options);
int RunDiff(const std::vector<std::string>& operands, const FindingsOptions& options);

// "unknown record type 'X' (see 'zebcfg list')", with the closest type
// name when one is close.
std::string UnknownType(const std::string& name);

}  // namespace zebcfg

#endif  // ZEBCFG_FINDINGS_H
