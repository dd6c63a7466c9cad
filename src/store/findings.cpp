// Findings of a row read as a device reads it: every member of the input
// that the reading dropped or stored differently. Values are not shown, so
// that no secret reaches a message.
#include "store/findings.h"

#include "table/lossless.h"

namespace zebstore {

namespace {

// Reads a JSON row into a fresh record, writes the record back in lossless form and reports where
// the two JSON trees differ. CheckRecord runs that round trip and hands both trees to Compare,
// which walks them side by side and appends a Finding for a member or element that was dropped or
// came out different. Two names travel down the walk, a JSON Pointer and a readable path; Escape
// keeps the pointer's parts unambiguous, turning "a/b~c" into "a~1b~0c". ToJson makes a finding
// into an object for output.
std::string Escape(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Walks the input and not the stored tree, so members the record adds on its own are no finding.
// Values of different shape, such as an object against a number, fall through to the plain
// comparison at the end.
void Compare(const Json::Value& input, const Json::Value& stored, const std::string& pointer, const std::string& path,
             std::vector<Finding>& out) {
    if (input.isObject() && stored.isObject()) {
        for (auto it = input.begin(); it != input.end(); ++it) {
            const std::string key = it.name();
            const std::string p = pointer + "/" + Escape(key);
            const std::string q = path.empty() ? key : path + "." + key;
            if (!stored.isMember(key)) {
                Finding f;
                f.pointer = p;
                f.path = q;
                f.kind = "unknown-member";
                f.message = "not a member of the record, ignored";
                f.offset = it->getOffsetStart();
                out.push_back(std::move(f));
            } else {
                Compare(*it, stored[key], p, q, out);
            }
        }
        return;
    }
    if (input.isArray() && stored.isArray()) {
        for (Json::ArrayIndex i = 0; i < input.size(); ++i) {
            const std::string p = pointer + "/" + std::to_string(i);
            const std::string q = path + "[" + std::to_string(i) + "]";
            if (i >= stored.size()) {
                Finding f;
                f.pointer = p;
                f.path = q;
                f.kind = "extra-element";
                f.message = "beyond the elements the record holds, ignored";
                f.offset = input[i].getOffsetStart();
                out.push_back(std::move(f));
            } else {
                Compare(input[i], stored[i], p, q, out);
            }
        }
        return;
    }
    if (input == stored) return;
    // A number stored as an equal number of another JSON type is no change.
    if (input.isNumeric() && stored.isNumeric() && input.asDouble() == stored.asDouble()) return;
    Finding f;
    f.pointer = pointer;
    f.path = path;
    f.kind = "changed";
    f.message = "stored differently than given";
    f.offset = input.getOffsetStart();
    out.push_back(std::move(f));
}

}  // namespace

bool CheckRecord(const IZEBCatalogEntry& entry, const Json::Value& input, std::vector<Finding>& out, std::string* error) {
    try {
        IZEBCatalogRecord rec(entry);
        // Exchange takes its JSON by non-const reference, so it gets a copy and Compare still sees
        // the input as given.
        Json::Value copy = input;
        Json::Value scratch;
        Json::Value written;
        // The order matters: mode 3 resets the record, mode 1 reads the copy onto it, and the
        // lossless writing then shows what was kept.
        if (rec.Get() == nullptr || !entry.Exchange(scratch, rec.Get(), 3, nullptr) ||
            !entry.Exchange(copy, rec.Get(), 1, nullptr) || !zebtable::WriteLossless(entry, written, rec.Get(), nullptr)) {
            if (error != nullptr) *error = "out of memory";
            return false;
        }
        Compare(input, written, "", "", out);
        return true;
    } catch (...) {
        if (error != nullptr) *error = "out of memory";
        return false;
    }
}

Json::Value ToJson(const Finding& finding) {
    Json::Value v(Json::objectValue);
    v["path"] = finding.path;
    v["pointer"] = finding.pointer;
    v["kind"] = finding.kind;
    v["message"] = finding.message;
    if (!finding.before.isNull()) v["before"] = finding.before;
    if (!finding.after.isNull()) v["after"] = finding.after;
    return v;
}

}  // namespace zebstore
