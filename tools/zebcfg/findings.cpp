/*
 * Runs the check and diff commands: it settles which inputs to read and which record type applies,
 * gathers the findings and prints them as text, JSON or SARIF. An input passes through Load, then
 * TypeOf, then the check or comparison, and its outcome goes into a Report. A step that fails is
 * recorded there too, except for exhausted memory, which throws. The Report keeps pointers to the
 * inputs, so they must neither move nor go away before Report::Write, which comes last and derives
 * the exit status from the gathered findings and failures.
 */
#include "findings.h"

#include <ZEBConfig.h>
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <system_error>

#include "check.h"
#include "io.h"

namespace zebcfg {

namespace {

namespace fs = std::filesystem;

// Messages go to standard error so that standard output holds the report alone and can be piped to
// a parser.
void Diagnose(const std::string& message) { std::fprintf(stderr, "zebcfg: %s\n", message.c_str()); }

std::vector<std::string> TypeNames() {
    std::vector<std::string> names;
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) names.push_back(e.Name());
    return names;
}

// A word that can only be meant as a record type, not as a path.
bool TypeLike(const std::string& word) {
    // "-" and "a.json" fail because of their punctuation. A plain file or folder name can still
    // pass, so RunCheck and RunDiff also look at the disk. The ranges are spelled out, which keeps
    // the result independent of the locale.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// One input to check: a file, or "-" for standard input.
struct Input {
    std::string file;
    std::string display;  // as messages name it
};

// The findings of one input, ready to print.
struct Located {
    // Not owned: it points at an element of the vector in RunCheck or at a local of RunDiff.
    const Input* input;
    std::string type;
    zebcheck::Finding finding;
    // Zero means that no place is known; Prefix, Line and Location then leave the position out.
    std::size_t line = 0;
    std::size_t column = 0;
};

struct Failure {
    // Null when the failure concerns a folder operand, for which there is no Input.
    const Input* input;
    std::string message;
};

class Report {
 public:
    // Both arguments are kept by reference or pointer and must outlive the report.
    Report(const FindingsOptions& options, const char* command) : options_(options), command_(command) {}

    // `text` must be the very text that `found` was computed from, since the offsets index into
    // it. The findings are moved out, so the caller's vector is not to be read afterwards. Inputs
    // without findings must be added as well, or the summary would miscount.
    void Add(const Input& input, const std::string& type, std::vector<zebcheck::Finding>& found,
             const std::string& text) {
        ++inputs_;
        if (found.empty()) return;
        ++withFindings_;
        // Places are found in the order of the text: one pass over it.
        std::vector<std::pair<ptrdiff_t, std::size_t>> order;
        // Pairing offset with index allows visiting in text order while storing by index. Offsets
        // 50, 10, 30 sort to (10,1), (30,2), (50,0), and the places land in slots 1, 2 and 0, so
        // the findings keep the order they came in.
        for (std::size_t i = 0; i < found.size(); ++i) order.emplace_back(found[i].offset, i);
        std::sort(order.begin(), order.end());
        std::vector<zebcheck::TextPositions::Position> places(found.size());
        const zebcheck::TextPositions positions(text);
        for (const auto& o : order) places[o.second] = positions.At(o.first);
        for (std::size_t i = 0; i < found.size(); ++i)
            located_.push_back(Located{&input, type, std::move(found[i]), places[i].line, places[i].column});
    }

    // The message is printed at once in whatever format was chosen, and kept for the exit status
    // and the SARIF notifications. The input counts in the summary as one not checked.
    void Fail(const Input* input, const std::string& message) {
        ++inputs_;
        Diagnose(message);
        failures_.push_back(Failure{input, message});
    }

    // A failure outranks findings: one unreadable file among ten with findings still gives
    // kExitError, since the report is then incomplete.
    int Status() const { return !failures_.empty() ? kExitError : !located_.empty() ? kExitFound : kExitOk; }

    // The whole report on standard output; the summary, for many inputs, on
    // standard error.
    int Write(bool summary) const {
        std::string out;
        if (options_.format == "json") {
            // One document per finding, in compact form whatever the compact option says. With no
            // findings, this format and text print nothing, whereas SARIF still writes a full log
            // with an empty result list.
            for (const Located& l : located_) out += JsonText(Line(l), true);
        } else if (options_.format == "sarif") {
            out = JsonText(Sarif(), options_.compact);
        } else {
            for (const Located& l : located_) out += Prefix(l) + zebcheck::Text(l.finding) + "\n";
        }
        // A report that could not be written is an error even when there were no findings, so a
        // lost report does not pass for success.
        if (!WriteOut(out)) {
            Diagnose("cannot write to standard output");
            return kExitError;
        }
        if (summary) Diagnose(Summary());
        return Status();
    }

 private:
    const FindingsOptions& options_;
    const char* command_;
    std::vector<Located> located_;
    std::vector<Failure> failures_;
    std::size_t inputs_ = 0;
    std::size_t withFindings_ = 0;

    static bool Named(const Input& input) { return input.file != "-"; }

    static std::string Prefix(const Located& l) {
        if (!Named(*l.input)) return std::string();
        // Gives "a.json: " without a place and "a.json:12:5: " with one; standard input gets no
        // prefix at all.
        if (l.line == 0) return l.input->display + ": ";
        return l.input->display + ":" + std::to_string(l.line) + ":" + std::to_string(l.column) + ": ";
    }

    static Json::Value Line(const Located& l) {
        Json::Value v = zebcheck::ToJson(l.finding);
        v["file"] = l.input->file;
        v["type"] = l.type;
        if (l.line > 0) {
            v["line"] = static_cast<Json::UInt64>(l.line);
            v["column"] = static_cast<Json::UInt64>(l.column);
        }
        return v;
    }

    std::string Summary() const {
        auto count = [](std::size_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        // For example "check: 3 files, 1 with findings (4 findings), 1 not checked"; the last part
        // appears only after a failure.
        std::string s = std::string(command_) + ": " + count(inputs_, "file", "files") + ", " +
                        count(withFindings_, "with findings", "with findings") + " (" +
                        count(located_.size(), "finding", "findings") + ")";
        if (!failures_.empty()) s += ", " + count(failures_.size(), "not checked", "not checked");
        return s;
    }

    // A path as a URI reference: relative paths stay relative (to the
    // folder the tool ran in, as code hosts take them), absolute ones are
    // file URIs; bytes other than unreserved ones and '/' are escaped.
    static std::string Uri(const std::string& file) {
        std::string path = file;
        while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
        std::string out = !path.empty() && path[0] == '/' ? "file://" : "";
        static const char* const hex = "0123456789ABCDEF";
        // The byte must be unsigned: with a signed char, a byte above 127 would give a negative
        // index into `hex`. The byte C3, for instance, splits into 12 and 3 and is written "%C3".
        for (unsigned char c : path) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~' || c == '/') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        return out;
    }

    static Json::Value Location(const Input& input, std::size_t line, std::size_t column) {
        Json::Value physical(Json::objectValue);
        physical["artifactLocation"]["uri"] = Uri(input.file);
        if (line > 0) {
            physical["region"]["startLine"] = static_cast<Json::UInt64>(line);
            physical["region"]["startColumn"] = static_cast<Json::UInt64>(column);
        }
        Json::Value location(Json::objectValue);
        location["physicalLocation"] = physical;
        return location;
    }

    Json::Value Sarif() const {
        Json::Value driver(Json::objectValue);
        driver["name"] = "zebcfg";
        driver["version"] = ZEBCFG_VERSION;
        driver["rules"] = Json::Value(Json::arrayValue);
        // Maps a finding's kind to the place of its rule in driver["rules"], which is what a
        // result's ruleIndex refers to.
        std::map<std::string, Json::ArrayIndex> ruleIndex;
        for (const zebcheck::Kind& k : zebcheck::Kinds()) {
            Json::Value rule(Json::objectValue);
            rule["id"] = k.id;
            rule["shortDescription"]["text"] = k.description;
            // The same choice of level is made for each result below; the two must be changed
            // together.
            rule["defaultConfiguration"]["level"] = std::string(k.id) == "findings-cut" ? "note" : "warning";
            // Taken before the append, so the size equals the index the rule is about to get: 0
            // for the first.
            ruleIndex[k.id] = driver["rules"].size();
            driver["rules"].append(rule);
        }

        Json::Value results(Json::arrayValue);
        for (const Located& l : located_) {
            const zebcheck::Finding& f = l.finding;
            Json::Value r(Json::objectValue);
            r["ruleId"] = f.kind;
            const auto index = ruleIndex.find(f.kind);
            // A kind without a rule keeps its ruleId and goes without an index; a lookup with []
            // would wrongly point it at rule 0.
            if (index != ruleIndex.end()) r["ruleIndex"] = index->second;
            r["level"] = f.kind == "findings-cut" ? "note" : "warning";
            r["message"]["text"] = zebcheck::Text(f);
            Json::Value location = Location(*l.input, l.line, l.column);
            Json::Value logical(Json::objectValue);
            logical["fullyQualifiedName"] = f.path.empty() ? std::string("(root)") : f.path;
            location["logicalLocations"].append(logical);
            // Standard input has no file to name, so only the logical location, the path inside
            // the record, remains.
            if (!Named(*l.input)) location.removeMember("physicalLocation");
            r["locations"].append(location);
            Json::Value properties = zebcheck::ToJson(f);
            // These three are already carried by the result's message, ruleId and logical
            // location; what else ToJson gives stays as properties.
            properties.removeMember("message");
            properties.removeMember("kind");
            properties.removeMember("path");
            properties["type"] = l.type;
            r["properties"] = properties;
            results.append(r);
        }

        Json::Value invocation(Json::objectValue);
        // One failed input makes this false, though the results of the other inputs are still
        // listed.
        invocation["executionSuccessful"] = failures_.empty();
        for (const Failure& failure : failures_) {
            Json::Value note(Json::objectValue);
            note["level"] = "error";
            note["message"]["text"] = failure.message;
            // The null test has to come first, as failures of folders carry no input.
            if (failure.input != nullptr && Named(*failure.input))
                note["locations"].append(Location(*failure.input, 0, 0));
            invocation["toolExecutionNotifications"].append(note);
        }

        Json::Value run(Json::objectValue);
        run["tool"]["driver"] = driver;
        // Tells readers the unit of startColumn, so it has to agree with how TextPositions counts
        // columns.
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

// The record type a folder of the path names, nearest first.
const IZEBCatalogEntry* FolderType(const std::string& file) {
    // The file's own name is dropped first, so only folders count: "a/B/c/x.json" tries "c", then
    // "B", then "a". Just the path as given is searched, so a bare "x.json" or "-" yields null.
    const fs::path parent = fs::path(file).parent_path();
    std::vector<std::string> parts;
    for (const fs::path& part : parent) parts.push_back(part.string());
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (TypeLike(*it))
            if (const IZEBCatalogEntry* e = IZEBCatalog::Find(it->c_str())) return e;
    return nullptr;
}

// The files a folder holds whose names end in ".json", in every folder
// below it, in name order.
bool FolderFiles(const std::string& dir, std::vector<std::string>& files, std::string& error) {
    std::error_code ec;
    std::vector<std::string> found;
    fs::recursive_directory_iterator it(dir, ec);
    const fs::recursive_directory_iterator end;
    // An error ends the walk, and nothing is added to `files` in that case: a folder is taken
    // whole or reported, not half checked.
    for (; !ec && it != end; it.increment(ec)) {
        // A separate error code, so that an entry whose status cannot be read is skipped without
        // ending the walk.
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        const fs::path& p = it->path();
        // The comparison is case-sensitive, so "A.JSON" is passed over, as is a file named just
        // ".json", which has no extension to std::filesystem.
        if (p.extension() == ".json") found.push_back(p.string());
    }
    if (ec) {
        error = "cannot read folder '" + dir + "': " + ec.message();
        return false;
    }
    // Directory iteration has no specified order; sorting makes repeated runs report alike.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

bool IsFolder(const std::string& path) {
    // The error code overload returns false instead of throwing when the path cannot be examined.
    // "-" means standard input even if a folder has that name.
    std::error_code ec;
    return path != "-" && fs::is_directory(path, ec);
}

// A failure of memory ends the whole run with "out of memory" alone, in
// main; it is no fault of one input.
void ThrowIfOutOfMemory(const std::string& error) {
    // The match is on the exact text, so call this before a file name is put in front of the
    // error.
    if (error == zebcheck::kOutOfMemory) throw std::bad_alloc();
}

// Reads one input; false (reported) when it could not be read.
bool Load(Report& report, const Input& input, Json::Value& json, std::string& text) {
    // The raw text is returned beside the parsed value because Report::Add needs it to turn
    // offsets into lines and columns.
    std::string error;
    if (ReadJson(input.file, json, error, &text)) return true;
    ThrowIfOutOfMemory(error);
    report.Fail(&input, error);
    return false;
}

// The entry for one input: `fixed` when given, else its "$schema", else a
// folder; null (reported) when none tells.
const IZEBCatalogEntry* TypeOf(Report& report, const Input& input, const Json::Value& json,
                               const IZEBCatalogEntry* fixed) {
    if (fixed != nullptr) return fixed;
    const std::string named = zebcheck::SchemaType(json);
    // A "$schema" that names an unknown type is a failure; the folder is not tried instead, which
    // could check the record against the wrong type.
    if (!named.empty()) {
        const IZEBCatalogEntry* e = IZEBCatalog::Find(named.c_str());
        if (e == nullptr) report.Fail(&input, input.display + ": \"$schema\" names an " + UnknownType(named));
        return e;
    }
    if (const IZEBCatalogEntry* e = FolderType(input.file)) return e;
    report.Fail(&input, input.display +
                            ": no record type: give --type, a \"$schema\" of \"" + zebcheck::kSchemaPrefix +
                            "TYPE\" or a folder named after the type");
    return nullptr;
}

bool KnownFormat(const std::string& format) { return format == "text" || format == "json" || format == "sarif"; }

// Null has two meanings, told apart by `status`: kExitOk when no type was asked for, kExitError
// when the name is unknown and has been reported.
const IZEBCatalogEntry* TypeOption(const FindingsOptions& options, int& status) {
    status = kExitOk;
    if (options.type.empty()) return nullptr;
    const IZEBCatalogEntry* e = IZEBCatalog::Find(options.type.c_str());
    if (e == nullptr) {
        Diagnose(UnknownType(options.type));
        status = kExitError;
    }
    return e;
}

}  // namespace

std::string UnknownType(const std::string& name) {
    // The text has to start with "unknown", because TypeOf puts "names an" in front of it.
    std::string message = "unknown record type '" + name + "' (see 'zebcfg list')";
    const std::string near = zebcheck::Suggest(name, TypeNames());
    if (!near.empty()) message += "; did you mean " + near + "?";
    return message;
}

int RunCheck(const std::vector<std::string>& operands, const FindingsOptions& options) {
    if (!KnownFormat(options.format)) return Usage("unknown format '" + options.format + "' (text, json or sarif)");
    int status = kExitOk;
    const IZEBCatalogEntry* fixed = TypeOption(options, status);
    if (status != kExitOk) return status;

    std::vector<std::string> names(operands);
    if (fixed == nullptr) {
        // "check TYPE [FILE...]": a first operand that names a type (and
        // is no folder) is the type.
        if (names.empty()) return Usage("check: missing TYPE");
        // A reference into `names`: it must not be read after the erase below, which shifts the
        // elements.
        const std::string& first = names[0];
        // A known type wins over a plain file of the same name, but not over a folder. A type-like
        // word that is neither a type nor on disk is taken as a misspelt type; otherwise the word
        // is an input, and the type is worked out per file.
        const IZEBCatalogEntry* e = TypeLike(first) ? IZEBCatalog::Find(first.c_str()) : nullptr;
        std::error_code ec;
        if (e != nullptr && !IsFolder(first)) {
            fixed = e;
            names.erase(names.begin());
        } else if (e == nullptr && TypeLike(first) && !fs::exists(first, ec)) {
            Diagnose(UnknownType(first));
            return kExitError;
        }
    }
    // With the type taken off, an empty list means standard input, so "check TYPE" works at the
    // end of a pipe.
    if (names.empty()) names.push_back("-");
    if (std::count(names.begin(), names.end(), std::string("-")) > 1)
        return Usage("standard input (\"-\") can be given only once");

    Report report(options, "check");
    // Folders are walked first so that the inputs stay in place while reported.
    std::vector<Input> inputs;
    std::vector<std::string> folderErrors;
    // Decides whether the summary is printed: for two or more operands, or for a folder even if it
    // holds a single file.
    bool many = names.size() > 1;
    for (const std::string& name : names) {
        if (!IsFolder(name)) {
            inputs.push_back(Input{name, InputName(name)});
            continue;
        }
        many = true;
        std::vector<std::string> files;
        std::string error;
        if (!FolderFiles(name, files, error))
            folderErrors.push_back(error);
        else if (files.empty())
            folderErrors.push_back("no .json file in folder '" + name + "'");
        for (const std::string& f : files) inputs.push_back(Input{f, f});
    }
    // Held back until the walk is over, so these messages come before those of the files; each
    // counts as one input in the summary.
    for (const std::string& error : folderErrors) report.Fail(nullptr, error);

    // From here on `inputs` must not grow, since that could move the elements the report points
    // at. For the same reason the loop takes a reference; a copy would be gone by the time of
    // Write.
    for (const Input& input : inputs) {
        Json::Value json;
        std::string text;
        if (!Load(report, input, json, text)) continue;
        const IZEBCatalogEntry* entry = TypeOf(report, input, json, fixed);
        if (entry == nullptr) continue;
        std::vector<zebcheck::Finding> found;
        std::string error;
        // False means the check itself could not be done; a record with findings returns true and
        // fills `found`.
        if (!zebcheck::CheckRecord(*entry, json, found, &error)) {
            ThrowIfOutOfMemory(error);
            report.Fail(&input, input.display + ": " + error);
            continue;
        }
        report.Add(input, entry->Name(), found, text);
    }
    return report.Write(many);
}

int RunDiff(const std::vector<std::string>& operands, const FindingsOptions& options) {
    if (!KnownFormat(options.format)) return Usage("unknown format '" + options.format + "' (text, json or sarif)");
    int status = kExitOk;
    const IZEBCatalogEntry* fixed = TypeOption(options, status);
    if (status != kExitOk) return status;

    std::vector<std::string> names(operands);
    // "diff TYPE A B"; "diff A B" takes the type from the files.
    if (fixed == nullptr && !names.empty()) {
        std::error_code ec;
        // Anything on disk with that name is taken as an operand here, whereas RunCheck lets a
        // type name win over a plain file.
        const bool typeLike = TypeLike(names[0]) && !fs::exists(names[0], ec);
        fixed = typeLike ? IZEBCatalog::Find(names[0].c_str()) : nullptr;
        if (typeLike && fixed == nullptr) {
            Diagnose(UnknownType(names[0]));
            return kExitError;
        }
        if (fixed != nullptr) names.erase(names.begin());
    }
    // "diff" alone reports a missing TYPE; "diff TYPE a.json" reports a missing FILE.
    if (names.size() < 2) return Usage(std::string("diff: missing ") + (names.empty() && fixed == nullptr ? "TYPE" : "FILE"));
    if (names.size() > 2) return Usage("diff: too many arguments");
    if (names[0] == "-" && names[1] == "-") return Usage("standard input (\"-\") can be given only once");

    Report report(options, "diff");
    const Input a{names[0], InputName(names[0])};
    const Input b{names[1], InputName(names[1])};
    Json::Value ja;
    Json::Value jb;
    std::string ta;
    std::string tb;
    // If A cannot be read, B is not tried, so a single failure is reported.
    if (!Load(report, a, ja, ta) || !Load(report, b, jb, tb)) return report.Write(false);
    const IZEBCatalogEntry* ea = TypeOf(report, a, ja, fixed);
    if (ea == nullptr) return report.Write(false);
    // B without a type of its own is taken as A's type.
    const bool bTells = fixed != nullptr || !zebcheck::SchemaType(jb).empty() || FolderType(b.file) != nullptr;
    const IZEBCatalogEntry* eb = bTells ? TypeOf(report, b, jb, fixed) : ea;
    if (eb == nullptr) return report.Write(false);
    // Entries are compared by address, which relies on the catalog giving the same entry for a
    // type at every lookup.
    if (ea != eb) {
        report.Fail(&b, b.display + " is a " + eb->Name() + ", " + a.display + " a " + ea->Name());
        return report.Write(false);
    }
    Json::Value na;
    Json::Value nb;
    std::string error;
    // Both sides are normalized as the same type before Diff, so that it compares two records in
    // the same form.
    if (!zebcheck::Normalize(*ea, ja, na, &error)) {
        ThrowIfOutOfMemory(error);
        report.Fail(&a, a.display + ": " + error);
        return report.Write(false);
    }
    if (!zebcheck::Normalize(*ea, jb, nb, &error)) {
        ThrowIfOutOfMemory(error);
        report.Fail(&b, b.display + ": " + error);
        return report.Write(false);
    }
    std::vector<zebcheck::Finding> found = zebcheck::Diff(na, nb, &jb);
    // The findings are filed under B with B's text, so the printed lines and columns lead into the
    // second operand.
    report.Add(b, ea->Name(), found, tb);
    return report.Write(false);
}

}  // namespace zebcfg
