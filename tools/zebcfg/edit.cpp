// SPDX-License-Identifier: MIT
// normalize, get and set: what a device stores, whole or one member, and
// where the result goes; the options and operands of the commands that
// commands.h declares.
#include <ZEBCatalog.h>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "io.h"
#include "findings.h"
#include "path.h"
#include "types.h"
#include "walk.h"

namespace zebcfg {

namespace {

// What the commands work with, once the arguments are checked.
struct CommandOptions {
    bool compact = false;
    bool lossless = false;
    bool inPlace = false;
    bool hasOutput = false;
    std::string output;
    bool raw = false;
    const IZEBCatalogRecord* def = nullptr;
};

bool Schema(const IZEBCatalogEntry& entry, Json::Value& schema, std::string& error) {
    if (entry.Schema(schema)) return true;
    error = kOutOfMemory;
    return false;
}

Json::Value Empty(const Json::Value& schema) {
    return Json::Value(SchemaKind(schema) == "array" ? Json::arrayValue : Json::objectValue);
}

// Whether the parsed `json` of `file` is of the record's JSON kind.
bool OfKind(const IZEBCatalogEntry& entry, const Json::Value& schema, const std::string& file, const Json::Value& json,
            std::string& error) {
    const std::string kind = SchemaKind(schema);
    if ((kind == "array" && !json.isArray()) || (kind == "object" && !json.isObject())) {
        error = InputName(file) + ": a " + entry.Name() + " is a JSON " + kind;
        return false;
    }
    return true;
}

// What a device stores when it reads `input`: reset (over `def`), read,
// write; in the lossless form when asked. False when memory ran out.
bool Store(const IZEBCatalogEntry& entry, const Json::Value& schema, const Json::Value& input,
           const IZEBCatalogRecord* def, bool lossless, Json::Value& out) {
    IZEBCatalogRecord rec(entry);
    Json::Value scratch = Empty(schema);
    Json::Value read = input;  // reading changes the JSON it reads
    out = Empty(schema);
    return rec.Get() != nullptr && rec.Exchange(scratch, 3, def) && rec.Exchange(read, 1, def) &&
           (lossless ? rec.WriteLossless(out, def) : rec.Exchange(out, 0));
}

// A document's "$schema" (which names its record type for check) is no
// configuration, yet a file rewritten in place keeps it.
void KeepSchemaTag(const Json::Value& input, Json::Value& out) {
    static const char kKey[] = "$schema";
    const Json::Value* tag = input.isObject() ? input.find(kKey, kKey + sizeof kKey - 1) : nullptr;
    if (tag != nullptr && tag->isString() && out.isObject()) out["$schema"] = *tag;
}

// The value at `steps` in `json`; null when there is none.
const Json::Value* Find(const Json::Value& json, const std::vector<ResolvedStep>& steps) {
    const Json::Value* node = &json;
    for (const ResolvedStep& r : steps) {
        if (r.step.isIndex) {
            if (!node->isArray() || r.step.index >= node->size()) return nullptr;
            node = &(*node)[r.step.index];
        } else {
            if (!node->isObject()) return nullptr;
            node = node->find(r.step.key.data(), r.step.key.data() + r.step.key.size());
            if (node == nullptr) return nullptr;
        }
    }
    return node;
}

// Puts `value` at `steps` in `json`, making the objects and arrays on the way.
void Put(Json::Value& json, const std::vector<ResolvedStep>& steps, const Json::Value& value) {
    Json::Value* node = &json;
    for (const ResolvedStep& r : steps) {
        if (r.step.isIndex) {
            if (!node->isArray()) *node = Json::Value(Json::arrayValue);
            if (r.step.index >= node->size()) node->resize(r.step.index + 1);
            node = &(*node)[r.step.index];
        } else {
            if (!node->isObject()) *node = Json::Value(Json::objectValue);
            node = &(*node)[r.step.key];
        }
    }
    *node = value;
}

// The value a device holds at `steps` of its lossless form. A text the
// form leaves out is empty (one whose default is not empty would be "");
// anything else left out holds its built-in default.
Json::Value ValueAt(const Json::Value& stored, const std::vector<ResolvedStep>& steps) {
    if (const Json::Value* found = Find(stored, steps)) return *found;
    const Json::Value& schema = steps.empty() ? Json::Value::nullSingleton() : *steps.back().schema;
    if (SchemaKind(schema) == "string") return Json::Value("");
    return SchemaMember(schema, "default");
}

bool SameScalar(const Json::Value& a, const Json::Value& b) {
    if (a.isNumeric() && b.isNumeric()) return a.asDouble() == b.asDouble() && a.isIntegral() == b.isIntegral();
    return a == b;
}

bool Secret(const std::vector<ResolvedStep>& steps) {
    for (const ResolvedStep& r : steps)
        if (!r.step.isIndex && IsSecretKey(r.step.key)) return true;
    return false;
}

bool Resolve(const IZEBCatalogEntry& entry, const Json::Value& schema, const std::string& path,
             std::vector<ResolvedStep>& steps, std::string& error) {
    std::vector<PathStep> parsed;
    if (!ParsePath(path, parsed, error)) return false;
    if (ResolvePath(schema, parsed, steps, error)) return true;
    error = std::string(entry.Name()) + ": " + error;
    return false;
}

// Writes a result where the options say: standard output, the file of -o
// (atomically), or over `input` with --in-place.
int Deliver(const std::string& text, const CommandOptions& o, const std::string& input) {
    std::string target;
    if (o.inPlace) {
        if (input == "-") return Fail("--in-place needs a FILE: standard input cannot be replaced");
        target = input;
    } else if (o.hasOutput && o.output != "-") {
        target = o.output;
    } else {
        if (!WriteOut(text)) return Fail("cannot write to standard output");
        return kExitOk;
    }
    std::string error;
    if (!WriteFileAtomically(target, text, error)) return Fail(error);
    return kExitOk;
}

// What a device stores when it reads `file` (standard input for "-").
int Normalize(const IZEBCatalogEntry& entry, const Json::Value& schema, const std::string& file,
              const Json::Value& input, const CommandOptions& o) {
    Json::Value stored;
    if (!Store(entry, schema, input, o.def, o.lossless, stored)) return Fail(kOutOfMemory);
    KeepSchemaTag(input, stored);
    return Deliver(JsonText(stored, o.compact), o, file);
}

// The value at `path` of what a device stores when it reads `file`.
int Get(const IZEBCatalogEntry& entry, const Json::Value& schema, const std::string& path, const Json::Value& input,
        const CommandOptions& o) {
    std::vector<ResolvedStep> steps;
    Json::Value stored;
    std::string error;
    if (!Resolve(entry, schema, path, steps, error)) return Fail(error);
    if (!Store(entry, schema, input, o.def, true, stored)) return Fail(kOutOfMemory);
    const Json::Value value = ValueAt(stored, steps);
    const std::string text = o.raw && value.isString() ? value.asString() + "\n" : JsonText(value, o.compact);
    if (!WriteOut(text)) return Fail("cannot write to standard output");
    return kExitOk;
}

// What a device stores when it reads `file` with the value at `path`
// changed to `value`.
int Set(const IZEBCatalogEntry& entry, const Json::Value& schema, const std::string& path, const std::string& value,
        const std::string& file, const Json::Value& input, const CommandOptions& o) {
    std::vector<ResolvedStep> steps;
    std::string error;
    if (!Resolve(entry, schema, path, steps, error)) return Fail(error);

    // A text member takes VALUE as the text itself; any other, as JSON.
    Json::Value given;
    if (!steps.empty() && SchemaKind(*steps.back().schema) == "string" &&
        SchemaMember(*steps.back().schema, "type").isString()) {
        given = Json::Value(value);
    } else if (!ParseJson("VALUE", value, given, error, true)) {
        if (error == kOutOfMemory) return Fail(error);
        const std::string at = steps.empty() ? std::string(entry.Name()) : PathText(steps);
        return Fail("set: VALUE is not JSON, as " + at + " (" +
                    SchemaKind(steps.empty() ? schema : *steps.back().schema) + ") needs: " + error);
    }

    // The member changes in the lossless form, so that nothing else the
    // device holds is lost on the way.
    Json::Value stored;
    if (!Store(entry, schema, input, o.def, true, stored)) return Fail(kOutOfMemory);
    Put(stored, steps, given);
    Json::Value result;
    Json::Value lossless;
    if (!Store(entry, schema, stored, o.def, o.lossless, result) || !Store(entry, schema, stored, o.def, true, lossless))
        return Fail(kOutOfMemory);
    KeepSchemaTag(input, result);

    // Say so when the device does not keep the value as given, and when
    // the written form would lose it; once the result is out.
    std::string notes;
    const Json::Value kept = ValueAt(lossless, steps);
    if (given.isString() && kept.isString() && given.asString() != kept.asString()) {
        // Texts by their length only: a URL may carry a password.
        notes += "zebcfg: note: " + PathText(steps) + ": a text of " + std::to_string(given.asString().size()) +
                 " bytes is stored as one of " + std::to_string(kept.asString().size()) + "\n";
    } else if (!given.isObject() && !given.isArray() && !SameScalar(given, kept)) {
        const bool secret = Secret(steps);
        const std::string shown = secret ? "(hidden)\n" : JsonText(given, true);
        const std::string as = secret ? "(hidden)\n" : JsonText(kept, true);
        notes += "zebcfg: note: " + PathText(steps) + ": " + shown.substr(0, shown.size() - 1) + " is stored as " + as;
    } else if (given.isObject() || given.isArray()) {
        // An object or array VALUE gets the findings check gives a file:
        // each member clamped, dropped or unknown, at its full path.
        zebcheck::Options options;
        options.emptyTextReverts = false;
        const Json::Value& at = steps.empty() ? schema : *steps.back().schema;
        const std::string base = PathText(steps);
        for (const zebcheck::Finding& f : zebcheck::Compare(given, kept, at, options)) {
            const std::string path = f.path.empty() ? base
                                     : base.empty() || f.path[0] == '[' ? base + f.path
                                                                         : base + "." + f.path;
            notes += "zebcfg: note: " + (path.empty() ? std::string("(root)") : path) + ": " + Shown(f.message) + "\n";
        }
    }
    if (!o.lossless && kept.isString() && kept.asString().empty() && Find(result, steps) == nullptr) {
        const Json::Value& def = SchemaMember(*steps.back().schema, "default");
        if (def.isString() && !def.asString().empty())
            notes += "zebcfg: note: " + PathText(steps) +
                     ": an empty text is left out of the written form, and a reset device reading it takes "
                     "the default (--lossless keeps it)\n";
    }
    const int status = Deliver(JsonText(result, o.compact), o, file);
    if (status == kExitOk) std::fputs(notes.c_str(), stderr);
    return status;
}

// The default record of --def: reset, then read from the file.
bool LoadDefault(const IZEBCatalogEntry& entry, const Json::Value& schema, const std::string& file,
                 IZEBCatalogRecord& def, std::string& error) {
    Json::Value json;
    std::string kind;
    if (!ReadJson(file, json, error)) return false;
    if (FileType(&entry, file, InputName(file), json, error, kind) == nullptr) return false;
    if (!OfKind(entry, schema, file, json, error)) return false;
    Json::Value scratch = Empty(schema);
    if (def.Get() == nullptr || !def.Exchange(scratch, 3) || !def.Exchange(json, 1)) {
        error = kOutOfMemory;
        return false;
    }
    return true;
}

}  // namespace

bool IsEditOption(const std::string& arg) {
    return arg == "-o" || arg == "--output" || arg.compare(0, 9, "--output=") == 0 || arg == "-i" ||
           arg == "--in-place" || arg == "--lossless" || arg == "--raw";
}

bool ParseEditOption(int argc, char** argv, int& i, EditOptions& o, std::string& error) {
    const std::string arg = argv[i];
    const bool output = arg == "-o" || arg == "--output" || arg.compare(0, 9, "--output=") == 0;
    if (o.firstGiven.empty()) o.firstGiven = output ? "-o" : arg == "-i" ? "--in-place" : arg;
    if (arg == "-i" || arg == "--in-place") {
        o.inPlace = true;
    } else if (arg == "--lossless") {
        o.lossless = true;
    } else if (arg == "--raw") {
        o.raw = true;
    } else if (output) {
        if (o.hasOutput) {
            error = "-o given twice";
            return false;
        }
        if (arg == "-o" || arg == "--output") {
            if (i + 1 >= argc) {
                error = arg + " needs a FILE";
                return false;
            }
            o.output = argv[++i];
        } else {
            o.output = arg.substr(9);
        }
        if (o.output.empty()) {
            error = "-o needs a FILE";
            return false;
        }
        o.hasOutput = true;
    }
    return true;
}

bool IsEditCommand(const std::string& command) {
    return command == "normalize" || command == "explain" || command == "get" || command == "set";
}

int RunEdit(const std::vector<std::string>& ops, const EditOptions& o) {
    const std::string& command = ops.at(0);
    const bool writes = command == "normalize" || command == "set";
    if (o.hasDef && command == "explain") return Usage(command + ": --def is not an option of this command");
    if ((o.hasOutput || o.inPlace || o.lossless) && !writes)
        return Usage(command + ": " + (o.lossless ? "--lossless" : o.inPlace ? "--in-place" : "-o") +
                     " is not an option of this command");
    if (o.raw && command != "get") return Usage(command + ": --raw is not an option of this command");
    if (o.hasOutput && o.inPlace) return Usage(command + ": -o and --in-place exclude each other");

    if (command == "explain") {
        const std::size_t n = ops.size() - 1;
        if (n < 1) return Usage("explain: missing TYPE");
        if (n > 2) return Usage("explain: too many arguments");
        const IZEBCatalogEntry* entry = IZEBCatalog::Find(ops[1].c_str());
        if (entry == nullptr) return Fail(UnknownType(ops[1]));
        return Explain(*entry, n == 2 ? ops[2] : "");
    }

    // The operands after TYPE, which may be left out where the file names
    // its type: normalize [FILE], get PATH [FILE], set PATH VALUE [FILE].
    const std::size_t least = command == "set" ? 2 : command == "get" ? 1 : 0;
    const std::size_t most = least + 1;
    std::vector<std::string> rest(ops.begin() + 1, ops.end());
    const IZEBCatalogEntry* given = nullptr;
    if (!o.type.empty()) {
        given = IZEBCatalog::Find(o.type.c_str());
        if (given == nullptr) return Fail(UnknownType(o.type));
    } else if (!rest.empty()) {
        const bool named = TypeLike(rest[0]) && IZEBCatalog::Find(rest[0].c_str()) != nullptr;
        if (rest.size() > most && !named)
            return TypeLike(rest[0]) ? Fail(UnknownType(rest[0])) : Usage(command + ": too many arguments");
        if (named) {
            given = IZEBCatalog::Find(rest[0].c_str());
            rest.erase(rest.begin());
        }
    }
    const std::size_t n = rest.size();
    if (n < least) return Usage(command + ": missing " + (n == 0 ? "PATH" : "VALUE"));
    if (n > most) return Usage(command + ": too many arguments");

    // Standard input can be read once only.
    const std::string file = n == most ? rest[n - 1] : "-";
    if (o.hasDef && o.def == "-" && file == "-") return Usage("standard input (\"-\") can be given only once");

    // The file first: its "$schema" and its folder must agree with TYPE.
    Json::Value input;
    std::string error;
    std::string kind;
    if (!ReadJson(file, input, error)) return Fail(error);
    const IZEBCatalogEntry* entry = FileType(given, file, InputName(file), input, error, kind);
    if (entry == nullptr) return Fail(error);

    Json::Value schema;
    if (!Schema(*entry, schema, error) || !OfKind(*entry, schema, file, input, error)) return Fail(error);
    IZEBCatalogRecord def(*entry);
    if (o.hasDef && !LoadDefault(*entry, schema, o.def, def, error)) return Fail(error);

    CommandOptions co;
    co.compact = o.compact;
    co.lossless = o.lossless;
    co.inPlace = o.inPlace;
    co.hasOutput = o.hasOutput;
    co.output = o.output;
    co.raw = o.raw;
    co.def = o.hasDef ? &def : nullptr;
    if (command == "normalize") return Normalize(*entry, schema, file, input, co);
    if (command == "get") return Get(*entry, schema, rest[0], input, co);
    return Set(*entry, schema, rest[0], rest[1], file, input, co);
}

}  // namespace zebcfg
