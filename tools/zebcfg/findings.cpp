// SPDX-License-Identifier: MIT
#include "findings.h"

#include <ZEBConfig.h>
#include <fnmatch.h>
#include <json/json.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "check.h"
#include "io.h"
#include "types.h"

namespace zebcfg {

namespace {

namespace fs = std::filesystem;

// Where the guide to the findings is installed; each kind has an anchor of its name.
const char* const kGuide = "file:///usr/share/doc/zebconfig-tools/zebcfg.md";

// What to do about each kind of finding, and its level unless --severity
// says otherwise: "error" for a value a device changes or drops and for an
// input that could not be checked, "warning" for what a device reverts or
// ignores, "note" for what only informs.
struct KindHelp {
    // Compared with a finding's kind, and also used as the anchor in the guide's address, so
    // renaming one means renaming the heading there too.
    const char* id;
    const char* level;
    const char* advice;
};
// Looked up by HelpOf. A kind that is missing here still works: DefaultLevel makes it a "warning",
// and its SARIF rule has a description without advice.
const KindHelp kKindHelp[] = {
    {"out-of-range", "error", "Give a value within the member's range ('zebcfg explain TYPE PATH' shows it)."},
    {"not-whole", "error", "Give a whole number."},
    {"wrong-type", "error", "Give a value of the JSON type the member takes ('zebcfg explain TYPE PATH')."},
    {"null-value", "error", "Leave the member out, or give a value: null is taken as a missing member."},
    {"cut", "error", "Shorten the text to the member's length."},
    {"changed", "error", "Give the value as the device stores it ('zebcfg normalize' shows it)."},
    {"discarded", "error", "Give a value the member takes, or leave it out."},
    {"extra-element", "error", "Remove the elements beyond the fixed length."},
    {"schema-mismatch", "error", "Make the TYPE given, the \"$schema\" and the folder name the same record type."},
    {"syntax-error", "error", "Mend the JSON at the place given: strict JSON, no comments, no trailing commas."},
    {"unreadable", "error", "Check that the file exists, can be read and is at most 4 MiB."},
    {"no-type", "error",
     "Give --type TYPE, a \"$schema\" of \"urn:zebconfig:schema:TYPE\", or put the file in a folder named TYPE; "
     "or leave the file out with --exclude."},
    {"bad-table", "error", "Give the table as an array of rows of its record type."},
    {"empty-text-reverts", "warning",
     "Leave the member out, or keep the emptied text with 'zebcfg normalize --lossless'."},
    {"unknown-member", "warning", "Remove the member, or mend its name (a near name is suggested)."},
    {"format", "warning", "Give the text in the member's format ('zebcfg explain TYPE PATH')."},
    {"findings-cut", "note", "Mend the findings shown and check again."},
    {"differs", "note", "The two configurations hold different values here."},
    {"added", "note", "Only the second configuration holds this."},
    {"removed", "note", "Only the first configuration holds this."},
};

// The pointer leads into the static table, so callers may keep it. Null means the table has no row
// for the kind, which both DefaultLevel and Rule handle.
const KindHelp* HelpOf(const std::string& kind) {
    for (const KindHelp& h : kKindHelp)
        if (kind == h.id) return &h;
    return nullptr;
}

// A kind counts as known when either this file's table or the checker's own list has it, so
// --severity and --ignore also accept checker kinds that have no advice here.
bool KnownKind(const std::string& kind) {
    if (HelpOf(kind) != nullptr) return true;
    for (const zebcheck::Kind& k : zebcheck::Kinds())
        if (kind == k.id) return true;
    return false;
}

// Messages go to standard error, which leaves standard output to the report alone and keeps its
// JSON and SARIF readable by other programs.
void Diagnose(const std::string& message) { std::fprintf(stderr, "zebcfg: %s\n", Shown(message).c_str()); }

std::vector<std::string> TypeNames() {
    std::vector<std::string> names;
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) names.push_back(e.Name());
    return names;
}

// One input to check: a file, or "-" for standard input.
struct Input {
    std::string file;
    std::string display;  // as messages name it
};

// One finding, or one input that could not be checked, ready to print.
struct Located {
    // Points at an Input owned by the caller, which must neither move nor be destroyed before the
    // report is written.
    const Input* input;  // null for a folder that could not be walked
    std::string type;
    zebcheck::Finding finding;
    // Counted from 1; 0 means that no place is known, and each output format then leaves the place
    // out.
    std::size_t line = 0;
    std::size_t column = 0;
    // Set for what could not be checked. Such an entry has no record type, its message is printed
    // as it stands instead of through zebcheck::Text, and the text format leaves it out of
    // standard output.
    bool fault = false;
    std::string folder;  // the folder, when `input` is null
};

// Percent-escapes every byte of `path` but unreserved ones and '/'.
std::string Escaped(const std::string& path) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // The byte is read as unsigned so that the shift below gives an index from 0 to 15 for bytes
    // above 127 too. A space becomes "%20", and "é" in UTF-8, the bytes C3 A9, becomes "%C3%A9".
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The folder that SARIF URIs and annotations are relative to: --base, else
// the top of the git work tree the tool runs in, else the folder it runs in.
fs::path SourceRoot(const std::string& base) {
    std::error_code ec;
    // An explicit base is made absolute and has its "." and ".." parts folded by text alone.
    // Relative treats file paths in the same way, so the two can be compared part by part.
    if (!base.empty()) return fs::absolute(base, ec).lexically_normal();
    const fs::path cwd = fs::current_path(ec);
    for (fs::path dir = cwd; !dir.empty(); dir = dir.parent_path()) {
        // Testing for existence rather than for a folder also accepts the plain .git file that
        // linked work trees and submodules have.
        if (fs::exists(dir / ".git", ec)) return dir;
        // The parent of the root folder is the root itself, so without this stop the climb would
        // not end outside a work tree.
        if (dir == dir.parent_path()) break;
    }
    return cwd;
}

// A stable hash for fingerprints: FNV-1a, 64 bits, as 16 hex digits.
std::string Fingerprint(const std::string& text) {
    std::uint64_t h = 14695981039346656037ull;
    // The unsigned type keeps the hash the same on platforms where plain char is signed. The
    // product wraps modulo 2^64, which is well defined for unsigned integers and part of the hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Room for 16 digits and the closing null; the format pads with zeros, so the length is
    // constant.
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// A workflow command's data and properties, escaped as the runner reads them.
std::string Escape(const std::string& text, bool property) {
    std::string out;
    // One pass over the input, so the "%" of an escape just written is not escaped again. As a
    // property, "a:b,50%" becomes "a%3Ab%2C50%25"; as data, the colon and the comma stay, since
    // they separate nothing there.
    for (char c : text) {
        if (c == '%')
            out += "%25";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else if (property && c == ':')
            out += "%3A";
        else if (property && c == ',')
            out += "%2C";
        else
            out += c;
    }
    return out;
}

// Gathers the outcome of a run, then prints it. Add takes the findings of an input that was
// checked, Fault takes what could not be checked, and Write turns both into one of four formats
// and returns the exit status. The entries keep the order in which they were added. The options,
// the command text and the Inputs are held by reference or pointer, so they must outlive the
// report.
class Report {
 public:
    Report(const FindingsOptions& options, const char* command)
        : options_(options), command_(command), root_(SourceRoot(options.base)) {}

    void Add(const Input& input, const std::string& type, std::vector<zebcheck::Finding>& found,
             const std::string& text) {
        ++inputs_;
        // Ignored kinds go before anything is counted, so they affect neither the exit status nor
        // the summary. The caller's vector is changed here, and its findings are moved out below:
        // it is of no use after the call.
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const zebcheck::Finding& f) { return Ignored(f.kind); }),
                    found.end());
        if (found.empty()) return;
        ++withFindings_;
        // Places are found in the order of the text: one pass over it.
        std::vector<std::pair<ptrdiff_t, std::size_t>> order;
        // Each offset is paired with its index, so that the places can be looked up in rising
        // order and stored back under the finding they belong to. Offsets 50 and 10 sort to (10,
        // 1), (50, 0): places[1] is filled first, yet the findings are reported in their original
        // order.
        for (std::size_t i = 0; i < found.size(); ++i) order.emplace_back(found[i].offset, i);
        std::sort(order.begin(), order.end());
        std::vector<zebcheck::TextPositions::Position> places(found.size());
        const zebcheck::TextPositions positions(text);
        for (const auto& o : order) places[o.second] = positions.At(o.first);
        for (std::size_t i = 0; i < found.size(); ++i) {
            // The finding is moved rather than copied, which is why its place was worked out
            // beforehand from the offset.
            located_.push_back(Located{&input, type, std::move(found[i]), places[i].line, places[i].column, false, std::string()});
            ++findings_;
        }
    }

    // An input, or a folder (`input` null), that could not be checked: a
    // finding of `kind` that makes the exit status 2, unless ignored.
    void Fault(const Input* input, const std::string& kind, const std::string& message, std::size_t line = 0,
               std::size_t column = 0, const std::string& folder = std::string()) {
        // A folder is not counted as a file. The count comes before the test for ignored kinds, so
        // a file whose fault is ignored still appears in the summary's total.
        if (input != nullptr) ++inputs_;
        if (Ignored(kind)) return;
        ++faults_;
        // Told at once, while the run goes on, rather than with the report. Write relies on this
        // when it leaves faults out of the text format.
        if (!options_.quiet) Diagnose(message);
        Located l{input, std::string(), zebcheck::Finding(), line, column, true, folder};
        l.finding.kind = kind;
        // The message without the name and place that the finding carries.
        std::string bare = message;
        const std::string name = input != nullptr ? input->display + ":" : std::string();
        if (!name.empty() && bare.compare(0, name.size(), name) == 0) {
            bare.erase(0, name.size());
            const std::string place = std::to_string(line) + ":" + std::to_string(column) + ":";
            if (line > 0 && bare.compare(0, place.size(), place) == 0) bare.erase(0, place.size());
            // If nothing but spaces is left, the search returns npos and the whole text is erased,
            // which leaves an empty message.
            bare.erase(0, bare.find_first_not_of(' '));
        }
        l.finding.message = Shown(bare);
        located_.push_back(std::move(l));
    }

    // One fault outweighs any number of findings. Levels play no part: a finding set to "note" or
    // "none" still gives kExitFound, and --ignore is the way to leave it out of the status.
    int Status() const { return faults_ > 0 ? kExitError : findings_ > 0 ? kExitFound : kExitOk; }

    // The whole report on standard output; the summary, for many inputs, on
    // standard error.
    int Write(bool summary) const {
        // Quiet drops the report and the summary alike, leaving the exit status as the sole
        // result.
        if (options_.quiet) return Status();
        std::string out;
        if (options_.format == "json") {
            // One JSON document per entry, faults included, so that a reader can take them one at
            // a time.
            for (const Located& l : located_) out += JsonText(Line(l), true);
        } else if (options_.format == "sarif") {
            out = JsonText(Sarif(), options_.compact);
        } else if (options_.format == "github") {
            for (const Located& l : located_) out += Annotation(l);
        } else {
            // Faults were told on standard error as they were met.
            for (const Located& l : located_)
                if (!l.fault) out += Prefix(l) + zebcheck::Text(l.finding) + "\n";
        }
        // Output that could not be written outranks whatever the check found, since the reader did
        // not get the whole report.
        if (!WriteOut(out)) {
            Diagnose("cannot write to standard output");
            return kExitError;
        }
        if (summary && !options_.noSummary) Diagnose(Summary());
        return Status();
    }

 private:
    const FindingsOptions& options_;
    const char* command_;
    const fs::path root_;
    std::vector<Located> located_;
    std::size_t inputs_ = 0;
    std::size_t withFindings_ = 0;
    std::size_t findings_ = 0;
    std::size_t faults_ = 0;

    bool Ignored(const std::string& kind) const { return options_.ignores.count(kind) > 0; }

    std::string Level(const std::string& kind) const {
        // A level given with --severity comes first; without one, the table decides.
        const auto it = options_.levels.find(kind);
        return it != options_.levels.end() ? it->second : DefaultLevel(kind);
    }

    // Standard input has a name, and a place in SARIF, when --stdin-name gives one.
    bool Named(const Located& l) const {
        // False in one case: standard input without --stdin-name. Annotations and SARIF then carry
        // no file, as there is nothing on disk they could point to.
        return l.input == nullptr || l.input->file != "-" || !options_.stdinName.empty();
    }
    std::string File(const Located& l) const {
        // A null input means a folder fault, so this test must come before `input` is followed.
        if (l.input == nullptr) return l.folder;
        return l.input->file == "-" && !options_.stdinName.empty() ? options_.stdinName : l.input->file;
    }

    std::string Prefix(const Located& l) const {
        if (!Named(l)) return std::string();
        // Without a known line the name stands alone: "a.json: " rather than "a.json:3:7: ".
        if (l.line == 0) return l.input->display + ": ";
        return l.input->display + ":" + std::to_string(l.line) + ":" + std::to_string(l.column) + ": ";
    }

    // Starts from the checker's JSON for the finding and adds what the report knows. Unlike SARIF
    // and annotations, this format also lists entries of level "none", with that level shown, and
    // unnamed standard input appears as "-".
    Json::Value Line(const Located& l) const {
        Json::Value v = zebcheck::ToJson(l.finding);
        v["file"] = Shown(File(l));
        if (!l.type.empty()) v["type"] = l.type;
        v["level"] = Level(l.finding.kind);
        if (l.line > 0) {
            // Json::Value has several integer constructors, and size_t is a different type from
            // one platform to another; the cast picks one without ambiguity.
            v["line"] = static_cast<Json::UInt64>(l.line);
            v["column"] = static_cast<Json::UInt64>(l.column);
        }
        return v;
    }

    std::string Summary() const {
        // Picks the singular for exactly 1, so 0 takes the plural. A whole line reads "check: 3
        // files, 1 with findings (2 findings), 1 not checked".
        auto count = [](std::size_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        std::string s = std::string(command_) + ": " + count(inputs_, "file", "files") + ", " +
                        count(withFindings_, "with findings", "with findings") + " (" +
                        count(findings_, "finding", "findings") + ")";
        if (faults_ > 0) s += ", " + count(faults_, "not checked", "not checked");
        return s;
    }

    // The path of `file` below the source root, "" when it lies outside.
    std::string Relative(const std::string& file) const {
        std::error_code ec;
        // Works on the text of the path alone and follows no symbolic links, so the file need not
        // exist.
        const fs::path absolute = fs::absolute(file, ec).lexically_normal();
        const fs::path relative = absolute.lexically_relative(root_);
        const std::string text = relative.generic_string();
        // With the root /w/repo, "/w/repo/a/b.json" gives "a/b.json", while "/w/other.json" gives
        // "../other.json" and so "". The root itself, ".", also gives "", as it is no file below
        // the root.
        if (ec || text.empty() || text == "." || text.compare(0, 2, "..") == 0) return std::string();
        return text;
    }

    std::string Annotation(const Located& l) const {
        const std::string level = Level(l.finding.kind);
        if (level == "none") return std::string();
        // The runner's command for the lowest level is "notice", so "note" is renamed; "error" and
        // "warning" are the same in both. A result looks like "::error
        // file=cfg/a.json,line=3,col=7,title=zebcfg cut::message".
        std::string out = "::" + std::string(level == "note" ? "notice" : level);
        std::string properties;
        if (Named(l)) {
            const std::string relative = Relative(Shown(File(l)));
            // A file outside the source root is named as it was given. It is escaped as a
            // property, because a comma in the name would otherwise start the next property.
            properties += "file=" + Escape(relative.empty() ? Shown(File(l)) : relative, true);
            if (l.line > 0)
                properties += ",line=" + std::to_string(l.line) + ",col=" + std::to_string(l.column);
            properties += ",";
        }
        properties += "title=" + Escape("zebcfg " + l.finding.kind, true);
        out += " " + properties + "::";
        // A fault has no value or path for zebcheck::Text to describe, so its bare message is
        // used.
        out += Escape(l.fault ? l.finding.message : zebcheck::Text(l.finding), false);
        return out + "\n";
    }

    Json::Value Location(const Located& l) const {
        Json::Value artifact(Json::objectValue);
        const std::string file = Shown(File(l));
        const std::string relative = Relative(file);
        if (!relative.empty()) {
            artifact["uri"] = Escaped(relative);
            // This name must match the key that Sarif writes under originalUriBaseIds, or readers
            // cannot resolve the address.
            artifact["uriBaseId"] = "%SRCROOT%";
        } else {
            std::error_code ec;
            artifact["uri"] = "file://" + Escaped(fs::absolute(file, ec).lexically_normal().string());
        }
        Json::Value physical(Json::objectValue);
        physical["artifactLocation"] = artifact;
        // SARIF counts lines from 1, so an unknown place leaves the region out instead of writing
        // 0.
        if (l.line > 0) {
            physical["region"]["startLine"] = static_cast<Json::UInt64>(l.line);
            physical["region"]["startColumn"] = static_cast<Json::UInt64>(l.column);
        }
        Json::Value location(Json::objectValue);
        location["physicalLocation"] = physical;
        return location;
    }

    static Json::Value Rule(const std::string& id, const std::string& description, const std::string& level) {
        const KindHelp* help = HelpOf(id);
        // A kind without a row in the table falls back to its description alone, so the help text
        // is not left empty by missing advice.
        const std::string advice = help != nullptr ? help->advice : "";
        const std::string uri = std::string(kGuide) + "#" + id;
        Json::Value rule(Json::objectValue);
        rule["id"] = id;
        rule["shortDescription"]["text"] = description;
        rule["fullDescription"]["text"] = description + (advice.empty() ? "" : " " + advice);
        rule["help"]["text"] = advice.empty() ? description : advice;
        rule["help"]["markdown"] = "**" + id + "**: " + description + (advice.empty() ? "" : "\n\n" + advice) +
                                   "\n\nSee [" + id + "](" + uri + ").";
        rule["helpUri"] = uri;
        rule["defaultConfiguration"]["level"] = level;
        return rule;
    }

    // Builds a log with a single run. The rules come first because each result refers to its rule
    // by position; the results follow in report order, and the run joins them with the tool, the
    // base address and the outcome.
    Json::Value Sarif() const {
        Json::Value driver(Json::objectValue);
        driver["name"] = "zebcfg";
        driver["version"] = ZEBCFG_VERSION;
        driver["informationUri"] = kGuide;
        driver["rules"] = Json::Value(Json::arrayValue);
        std::map<std::string, Json::ArrayIndex> ruleIndex;
        for (const zebcheck::Kind& k : zebcheck::Kinds()) {
            // A kind listed twice keeps its first rule, since rule ids are unique within a tool.
            if (ruleIndex.count(k.id) > 0) continue;
            // The size is read before the append, so it is the position the new rule is about to
            // take: 0 for the first, 1 for the next.
            ruleIndex[k.id] = driver["rules"].size();
            driver["rules"].append(Rule(k.id, k.description, Level(k.id)));
        }

        Json::Value results(Json::arrayValue);
        for (const Located& l : located_) {
            const zebcheck::Finding& f = l.finding;
            const std::string level = Level(f.kind);
            // Results of level "none" are left out, though their rule stays listed and they still
            // count for the exit status.
            if (level == "none") continue;
            Json::Value r(Json::objectValue);
            r["ruleId"] = f.kind;
            const auto index = ruleIndex.find(f.kind);
            // A kind the checker does not list has no rule to point at; its result is then tied to
            // the kind by ruleId alone.
            if (index != ruleIndex.end()) r["ruleIndex"] = index->second;
            r["level"] = level;
            r["message"]["text"] = l.fault ? f.message : zebcheck::Text(f);
            // Unnamed standard input starts from an empty object, which may still gain a logical
            // location below. If it stays empty, as for a fault there, the result has no
            // locations.
            Json::Value location = Named(l) ? Location(l) : Json::Value(Json::objectValue);
            if (!l.fault) {
                Json::Value logical(Json::objectValue);
                // An empty path means the record as a whole, and is spelled out so that the name
                // is not blank.
                logical["fullyQualifiedName"] = f.path.empty() ? std::string("(root)") : f.path;
                location["logicalLocations"].append(logical);
            }
            if (!location.empty()) r["locations"].append(location);
            // Stable across runs and across edits that move the finding:
            // its kind, its file and its path.
            const std::string where = Named(l) ? location["physicalLocation"]["artifactLocation"]["uri"].asString()
                                               : std::string("-");
            // The line breaks keep the parts apart, so that "ab" with "c" and "a" with "bc"
            // differ. Line, column and message are left out on purpose: findings of one kind at
            // one path share a fingerprint, and a change to this text makes known findings look
            // new.
            r["partialFingerprints"]["zebcfgFinding/v1"] = Fingerprint(f.kind + '\n' + where + '\n' + f.path);
            Json::Value properties = zebcheck::ToJson(f);
            // The message, kind and path have places of their own in a result, so the properties
            // keep just the remaining details.
            properties.removeMember("message");
            properties.removeMember("kind");
            properties.removeMember("path");
            if (!l.type.empty()) properties["type"] = l.type;
            r["properties"] = properties;
            results.append(r);
        }

        Json::Value invocation(Json::objectValue);
        // Findings leave this true, as the check did its work; a fault that is not ignored makes
        // it false.
        invocation["executionSuccessful"] = faults_ == 0;

        Json::Value run(Json::objectValue);
        run["tool"]["driver"] = driver;
        run["originalUriBaseIds"]["%SRCROOT%"]["uri"] = "file://" + Escaped(root_.string()) +
                                                        (root_.string() == "/" ? "" : "/");
        // Tells readers how to count columns, so the columns given to Add and Fault must count
        // code points, not bytes.
        run["columnKind"] = "unicodeCodePoints";
        run["results"] = results;
        run["invocations"].append(invocation);
        Json::Value sarif(Json::objectValue);
        sarif["$schema"] = "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";
        sarif["version"] = "2.1.0";
        sarif["runs"].append(run);
        return sarif;
    }
};

// ------------------------------------------------------------------ inputs

// Whether `path` matches one of the --exclude globs: as given, by its path
// below the folder walked, or by its last name.
bool Excluded(const FindingsOptions& options, const fs::path& path, const fs::path& below) {
    const std::string full = path.generic_string();
    const std::string relative = below.generic_string();
    const std::string name = path.filename().string();
    for (const std::string& glob : options.excludes)
        if (fnmatch(glob.c_str(), full.c_str(), 0) == 0 || fnmatch(glob.c_str(), relative.c_str(), 0) == 0 ||
            fnmatch(glob.c_str(), name.c_str(), 0) == 0)
            return true;
    return false;
}

// Folders that hold no configuration of their own: hidden ones (.git,
// .vscode) and node_modules. They are walked only when named.
bool Skipped(const std::string& name) { return (name.size() > 1 && name[0] == '.') || name == "node_modules"; }

// The files a folder holds whose names end in ".json", in every folder
// below it but skipped and excluded ones, in name order.
bool FolderFiles(const std::string& dir, const FindingsOptions& options, std::vector<std::string>& files,
                 std::string& error) {
    std::error_code ec;
    std::vector<std::string> found;
    // An error while opening or advancing ends the loop through `ec` instead of throwing, and is
    // reported after it.
    fs::recursive_directory_iterator it(dir, ec);
    const fs::recursive_directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string name = p.filename().string();
        // Kept apart from `ec` so that one entry whose kind cannot be read, such as a dangling
        // link, is passed over without ending the walk.
        std::error_code fileError;
        const bool folder = it->is_directory(fileError);
        if (Skipped(name) || Excluded(options, p, p.lexically_relative(dir))) {
            // Must be called before the iterator advances, as that is when it would descend.
            // Without it the files in a skipped folder would still be met one by one.
            if (folder) it.disable_recursion_pending();
            continue;
        }
        // Pipes, sockets and devices are passed over, while a link to a regular file counts as
        // one. The extension test after it is exact, so "A.JSON" is not taken.
        if (folder || !it->is_regular_file(fileError)) continue;
        if (p.extension() == ".json") found.push_back(p.string());
    }
    if (ec) {
        // The names found so far are dropped: `files` gets either the whole folder or nothing from
        // it.
        error = "cannot read folder '" + dir + "': " + ec.message();
        return false;
    }
    // Folders are walked in an unspecified order; sorting makes two runs over the same tree report
    // alike.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    // "-" stands for standard input even if a folder has that name. A path that cannot be examined
    // is no folder here, so it goes on as a file and Load reports it.
    return path != "-" && fs::is_directory(path, ec);
}

// A failure of memory ends the whole run with "out of memory" alone, in
// main; it is no fault of one input.
void ThrowIfOutOfMemory(const std::string& error) {
    // The failure arrives as an ordinary error text, so it is told by comparing. Callers must do
    // this before Fault, or the input would be blamed for it.
    if (error == zebcheck::kOutOfMemory) throw std::bad_alloc();
}

// Reads one input; false (reported) when it could not be read.
bool Load(Report& report, const Input& input, Json::Value& json, std::string& text) {
    std::string error;
    InputFault fault;
    // On success `text` holds the source that `json` was read from, which Add needs to turn
    // offsets into lines. On failure `fault` has the kind and place.
    if (ReadJson(input.file, json, error, &text, &fault)) return true;
    ThrowIfOutOfMemory(error);
    report.Fault(&input, fault.kind, error, fault.line, fault.column);
    return false;
}

// The entry for one input: every source that tells a type must agree; null
// (reported) when none tells or two disagree.
const IZEBCatalogEntry* TypeOf(Report& report, const Input& input, const Json::Value& json,
                               const IZEBCatalogEntry* fixed, const FindingsOptions& options) {
    std::string error;
    std::string kind;
    // Standard input named by --stdin-name takes a type from that name's folder too.
    const std::string file = input.file == "-" && !options.stdinName.empty() ? options.stdinName : input.file;
    // The file name is passed for the type its folder tells, the display name for messages; for
    // standard input these can differ from "-".
    const IZEBCatalogEntry* e = FileType(fixed, file, input.display, json, error, kind);
    if (e == nullptr) report.Fault(&input, kind, error);
    return e;
}

// The name an input is told by: standard input by --stdin-name when given.
std::string Display(const std::string& file, const FindingsOptions& options) {
    return file == "-" && !options.stdinName.empty() ? options.stdinName : InputName(file);
}

bool KnownFormat(const std::string& format) {
    return format == "text" || format == "json" || format == "sarif" || format == "github";
}

const IZEBCatalogEntry* TypeOption(const FindingsOptions& options, int& status) {
    // Null has two meanings, told apart by `status`: with kExitOk no --type was given, with
    // kExitError the type is unknown and has been reported. Callers must test the status before
    // using the result.
    status = kExitOk;
    if (options.type.empty()) return nullptr;
    const IZEBCatalogEntry* e = IZEBCatalog::Find(options.type.c_str());
    if (e == nullptr) {
        Diagnose(UnknownType(options.type));
        status = kExitError;
    }
    return e;
}

// Checks one input that was read: its type, then the record.
void CheckInput(Report& report, const Input& input, const Json::Value& json, const std::string& text,
                const IZEBCatalogEntry* fixed, const FindingsOptions& options) {
    const IZEBCatalogEntry* entry = TypeOf(report, input, json, fixed, options);
    if (entry == nullptr) return;
    std::vector<zebcheck::Finding> found;
    std::string error;
    // False means that the record could not be checked at all, which is a fault of the input and
    // not a list of findings.
    if (!zebcheck::CheckRecord(*entry, json, found, &error)) {
        ThrowIfOutOfMemory(error);
        // The top level is of another JSON kind than the record's.
        report.Fault(&input, "wrong-type", input.display + ": " + error);
        return;
    }
    report.Add(input, entry->Name(), found, text);
}

}  // namespace

const char* DefaultLevel(const std::string& kind) {
    const KindHelp* help = HelpOf(kind);
    return help != nullptr ? help->level : "warning";
}

bool AddSeverity(const std::string& argument, FindingsOptions& options, std::string& error) {
    // "cut=note" splits into "cut" and "note". Without "=", the whole argument is the kind and the
    // level is empty, which fails the level test below.
    const std::size_t equals = argument.find('=');
    const std::string kind = argument.substr(0, equals);
    const std::string level = equals == std::string::npos ? "" : argument.substr(equals + 1);
    if (!KnownKind(kind)) {
        error = "--severity: unknown finding kind '" + kind + "' (see 'zebcfg help check')";
        return false;
    }
    if (level != "error" && level != "warning" && level != "note" && level != "none") {
        error = "--severity " + kind + ": the level is error, warning, note or none";
        return false;
    }
    // A kind given twice keeps the level given last.
    options.levels[kind] = level;
    return true;
}

bool AddIgnore(const std::string& kind, FindingsOptions& options, std::string& error) {
    if (!KnownKind(kind)) {
        error = "--ignore: unknown finding kind '" + kind + "' (see 'zebcfg help check')";
        return false;
    }
    options.ignores.insert(kind);
    return true;
}

std::string UnknownType(const std::string& name) {
    std::string message = "unknown record type '" + name + "' (see 'zebcfg list')";
    // An empty answer means that no known name is near enough, and the message then ends without a
    // guess.
    const std::string near = zebcheck::Suggest(name, TypeNames());
    if (!near.empty()) message += "; did you mean " + near + "?";
    return message;
}

// Settles the options and the type before any file is read, then expands folders into a list of
// inputs, checks each in turn and writes one report. A mistake in the arguments therefore ends the
// run without a partial report.
int RunCheck(const std::vector<std::string>& operands, const FindingsOptions& options) {
    if (!KnownFormat(options.format))
        return Usage("unknown format '" + options.format + "' (text, json, sarif or github)");
    int status = kExitOk;
    const IZEBCatalogEntry* fixed = TypeOption(options, status);
    if (status != kExitOk) return status;

    // A copy, as a leading type name is taken off it.
    std::vector<std::string> names(operands);
    if (fixed == nullptr && !names.empty()) {
        // "check TYPE PATH...": a first operand that names a type (and is
        // no folder) is the type.
        const std::string& first = names[0];
        // Find is asked only when the word has the form of a type name. `first` refers into
        // `names`, so it must not be used once the erase below has run.
        const IZEBCatalogEntry* e = TypeLike(first) ? IZEBCatalog::Find(first.c_str()) : nullptr;
        std::error_code ec;
        if (e != nullptr && !IsFolder(first)) {
            fixed = e;
            names.erase(names.begin());
        } else if (e == nullptr && TypeLike(first) && !fs::exists(first, ec)) {
            // A word that has the form of a type, is unknown and matches nothing on disk is taken
            // as a mistyped type, not as a missing file, so the message can suggest a near name.
            Diagnose(UnknownType(first));
            return kExitError;
        }
    }
    // Standard input is read only when asked for: a run in CI never waits on it.
    if (names.empty()) return Usage("check: no PATH given (\"-\" reads standard input)");
    // The first read uses standard input up, so a second one would find nothing.
    if (std::count(names.begin(), names.end(), std::string("-")) > 1)
        return Usage("standard input (\"-\") can be given only once");

    Report report(options, "check");
    // Folders are walked first so that the inputs stay in place while reported.
    std::vector<Input> inputs;
    std::vector<std::pair<std::string, std::string>> folderErrors;  // folder, message
    // Asks for the summary line: true for several operands and, below, for a folder, even if it
    // holds a single file.
    bool many = names.size() > 1;
    for (const std::string& name : names) {
        // Globs apply to paths named on the command line too, and an excluded one is passed over
        // without a message.
        if (name != "-" && Excluded(options, name, name)) continue;
        if (!IsFolder(name)) {
            inputs.push_back(Input{name, Display(name, options)});
            continue;
        }
        many = true;
        std::vector<std::string> files;
        std::string error;
        // A folder that cannot be read and one without any .json file both count as faults, so a
        // run that checked nothing there does not end in kExitOk.
        if (!FolderFiles(name, options, files, error))
            folderErrors.emplace_back(name, error);
        else if (files.empty())
            folderErrors.emplace_back(name, "no .json file in folder '" + name + "'");
        for (const std::string& f : files) inputs.push_back(Input{f, f});
    }
    // From here on `inputs` must not grow: the report keeps the addresses of its elements, and
    // growth could move them.
    for (const auto& error : folderErrors) report.Fault(nullptr, "unreadable", error.second, 0, 0, error.first);

    for (const Input& input : inputs) {
        Json::Value json;
        std::string text;
        // A file that fails to load is reported by Load and the loop goes on, so one bad file does
        // not hide the findings of the rest.
        if (Load(report, input, json, text)) CheckInput(report, input, json, text, fixed, options);
    }
    return report.Write(many);
}

// Reads both files, settles one record type for the two, normalizes them and compares the results.
// Each failure on the way is put in the report and ends the run through Write, so it comes out in
// the chosen format with the matching exit status.
int RunDiff(const std::vector<std::string>& operands, const FindingsOptions& options) {
    if (!KnownFormat(options.format))
        return Usage("unknown format '" + options.format + "' (text, json, sarif or github)");
    int status = kExitOk;
    const IZEBCatalogEntry* fixed = TypeOption(options, status);
    if (status != kExitOk) return status;

    std::vector<std::string> names(operands);
    // "diff TYPE A B"; "diff A B" takes the type from the files.
    if (fixed == nullptr && !names.empty()) {
        std::error_code ec;
        // Anything that exists on disk is taken as a file here, whereas check lets a type name win
        // over a plain file of that name.
        const bool typeLike = TypeLike(names[0]) && !fs::exists(names[0], ec);
        fixed = typeLike ? IZEBCatalog::Find(names[0].c_str()) : nullptr;
        if (typeLike && fixed == nullptr) {
            Diagnose(UnknownType(names[0]));
            return kExitError;
        }
        if (fixed != nullptr) names.erase(names.begin());
    }
    if (names.size() < 2)
        return Usage(std::string("diff: missing ") + (names.empty() && fixed == nullptr ? "TYPE" : "FILE"));
    if (names.size() > 2) return Usage("diff: too many arguments");
    if (names[0] == "-" && names[1] == "-") return Usage("standard input (\"-\") can be given only once");

    Report report(options, "diff");
    const Input a{names[0], Display(names[0], options)};
    const Input b{names[1], Display(names[1], options)};
    Json::Value ja;
    Json::Value jb;
    std::string ta;
    std::string tb;
    // If A cannot be read, B is not tried, so one fault is reported at a time.
    if (!Load(report, a, ja, ta) || !Load(report, b, jb, tb)) return report.Write(false);
    const IZEBCatalogEntry* ea = TypeOf(report, a, ja, fixed, options);
    if (ea == nullptr) return report.Write(false);
    // B without a type of its own is taken as A's type.
    const IZEBCatalogEntry* eb = fixed != nullptr || TellsType(b.file, jb) ? TypeOf(report, b, jb, fixed, options) : ea;
    if (eb == nullptr) return report.Write(false);
    // Entries are compared by address, as each type is one entry of the catalog. When B took A's
    // type, they are equal from the start.
    if (ea != eb) {
        report.Fault(&b, "schema-mismatch", b.display + " is a " + eb->Name() + ", " + a.display + " a " + ea->Name());
        return report.Write(false);
    }
    Json::Value na;
    Json::Value nb;
    std::string error;
    // Both sides are brought to their normalized form first, so that two ways of writing the same
    // stored value do not count as a difference.
    if (!zebcheck::Normalize(*ea, ja, na, &error)) {
        ThrowIfOutOfMemory(error);
        report.Fault(&a, "wrong-type", a.display + ": " + error);
        return report.Write(false);
    }
    if (!zebcheck::Normalize(*ea, jb, nb, &error)) {
        ThrowIfOutOfMemory(error);
        report.Fault(&b, "wrong-type", b.display + ": " + error);
        return report.Write(false);
    }
    std::vector<zebcheck::Finding> found = zebcheck::Diff(na, nb, &jb);
    // Differences are reported against B, so their offsets are turned into places with B's text;
    // A's text would give wrong lines.
    report.Add(b, ea->Name(), found, tb);
    // With no fault, the status is kExitFound when a difference is left after --ignore and kExitOk
    // otherwise.
    return report.Write(false);
}

}  // namespace zebcfg
