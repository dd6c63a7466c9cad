// SPDX-License-Identifier: MIT
// zebcfg: the records' JSON forms at the command line.
//
// Exit status: 0 success (check: nothing found; diff: equal), 1 check found
// something or diff found differences, 2 a usage or input error. Results go
// to standard output, built whole before anything is written; diagnostics
// go to standard error.
#include <ZEBConfig.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "findings.h"
#include "commands.h"
#include "io.h"
#include "store.h"

namespace {

const char* const kUsage =
    "usage: zebcfg [--compact] COMMAND [ARGUMENTS]\n"
    "\n"
    "Reads and writes the JSON forms of the recorder's configuration records\n"
    "as a device does.\n"
    "\n"
    "commands:\n"
    "  list                          every record type with its description\n"
    "  defaults TYPE [--def FILE]    the record after a reset, as JSON\n"
    "  normalize [TYPE] [FILE] [--def FILE] [--lossless] [-o OUT | --in-place]\n"
    "                                what a device stores when it reads FILE\n"
    "  check TYPE PATH...            every value that reading PATH changes and\n"
    "  check [--type TYPE] PATH...   every member the record does not know; a\n"
    "                                PATH is a file, a folder of .json files or -\n"
    "  diff [TYPE] A B               the paths whose values differ between two\n"
    "                                configurations, both normalized\n"
    "  schema [--written] TYPE       JSON Schema of what a file of TYPE may hold\n"
    "                                (--written: of the form a device writes)\n"
    "  store SUBCOMMAND DB ...       the device's stored configuration (see\n"
    "                                'zebcfg store --help')\n"
    "  explain TYPE [PATH]           kind, range, default and description of a member\n"
    "  get [TYPE] PATH [FILE]        one value of what a device stores from FILE\n"
    "  set [TYPE] PATH VALUE [FILE]  what a device stores from FILE with one value changed\n"
    "  help [COMMAND]                the help of one command\n"
    "\n"
    "options:\n"
    "  --def FILE    a configuration of TYPE whose values replace the built-in\n"
    "                defaults (defaults, normalize, get, set)\n"
    "  --compact     JSON on one line\n"
    "  --format F    check, diff: findings as text (file:line:column: path:\n"
    "                what), json (one object a line), sarif (SARIF 2.1.0) or\n"
    "                github (workflow annotations)\n"
    "  --type TYPE   the type of every input; else a \"$schema\" of\n"
    "                \"urn:zebconfig:schema:TYPE\" or a folder named TYPE\n"
    "  --exclude GLOB, --ignore KIND, --severity KIND=LEVEL, --base DIR,\n"
    "  --quiet, --no-summary\n"
    "                check, diff: see 'zebcfg help check'\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "  --lossless    also write emptied texts whose default is not empty, as \"\"\n"
    "                (normalize, set)\n"
    "  -o, --output OUT  write the result to OUT, atomically (normalize, set)\n"
    "  -i, --in-place    replace FILE by the result, atomically (normalize, set)\n"
    "  --raw         a text without quotes (get)\n"
    "  COMMAND --help    the help of COMMAND, as 'zebcfg help COMMAND'\n"
    "\n"
    "TYPE is a record name as 'zebcfg list' shows it, in any case; it may be\n"
    "left out where the file names its type. A FILE of \"-\", or none, is\n"
    "standard input (check reads it only when given \"-\"). PATH is written as check prints paths\n"
    "(EthList[2].Mode) or as a JSON Pointer (/EthList/2/Mode). Input is strict\n"
    "JSON in UTF-8, at most 4 MiB. In check and diff the values of\n"
    "secret members (passwords, keys, community names) show as (hidden).\n"
    "\n"
    "exit status: 0 success (check: nothing found, diff: no difference),\n"
    "1 check found something or diff found differences, 2 usage or input error\n"
    "(check goes on with the other inputs).\n";

using zebcfg::Emit;
using zebcfg::Fail;
using zebcfg::Usage;

struct Options {
    bool compact = false;
    zebcfg::EditOptions edit;  // normalize, explain, get, set
    bool help = false;
    bool version = false;
    bool hasDef = false;
    bool written = false;  // schema: the written form's
    std::string def;
    std::vector<std::string> operands;
    // check and diff
    bool hasFormat = false;
    bool hasType = false;
    zebcfg::FindingsOptions findings;
    std::string findingsOption;  // the first option of check and diff given, for usage errors
};

// "--name VALUE" or "--name=VALUE", given once; false with `error` set when
// `arg` is the option but wrongly given. `matched` tells whether it was.
bool ValueOption(const char* name, int argc, char** argv, int& i, bool& given, std::string& value, bool& matched,
                 std::string& error) {
    const std::string arg = argv[i];
    const std::string option = name;
    // The comparison includes the "=", so a longer option that merely starts the same does not
    // match: for "--type" the first 7 characters must be "--type=", which "--types" fails.
    matched = arg == option || arg.compare(0, option.size() + 1, option + "=") == 0;
    if (!matched) return true;
    // One flag covers both spellings, so "--type A --type=B" is refused as well.
    if (given) {
        error = option + " given twice";
        return false;
    }
    if (arg == option) {
        if (i + 1 >= argc) {
            error = option + " needs a value";
            return false;
        }
        // Moves the caller's index onto the value, so its loop does not read the value as an
        // argument of its own. The value is taken as it stands, even when it begins with a dash.
        value = argv[++i];
    } else {
        // "--type=" is accepted with an empty value; `given` still becomes true.
        value = arg.substr(option.size() + 1);
    }
    given = true;
    return true;
}

// Options may stand anywhere; "--" ends them; "-" is an operand.
bool ParseArguments(int argc, char** argv, Options& o, std::string& error) {
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A negative number is an operand (a VALUE of set).
        const bool negative = arg.size() > 1 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-' || negative) {
            o.operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (zebcfg::IsEditOption(arg)) {
            if (!zebcfg::ParseEditOption(argc, argv, i, o.edit, error)) return false;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--compact") {
            o.compact = true;
        } else if (arg == "--written") {
            o.written = true;
        } else if (arg == "--format" || arg.compare(0, 9, "--format=") == 0 || arg == "--type" ||
                   arg.compare(0, 7, "--type=") == 0 || arg == "--base" || arg.compare(0, 7, "--base=") == 0 ||
                   arg == "--stdin-name" || arg.compare(0, 13, "--stdin-name=") == 0) {
            bool matched = false;
            if (!ValueOption("--format", argc, argv, i, o.hasFormat, o.findings.format, matched, error)) return false;
            if (!matched && !ValueOption("--type", argc, argv, i, o.hasType, o.findings.type, matched, error))
                return false;
            bool hasBase = !o.findings.base.empty();
            if (!matched && !ValueOption("--base", argc, argv, i, hasBase, o.findings.base, matched, error))
                return false;
            if (o.findings.base.empty() && hasBase) {
                error = "--base needs a DIR";
                return false;
            }
            if (hasBase && o.findingsOption.empty()) o.findingsOption = "--base";
            bool hasName = !o.findings.stdinName.empty();
            if (!matched && !ValueOption("--stdin-name", argc, argv, i, hasName, o.findings.stdinName, matched, error))
                return false;
            if (hasName && o.findings.stdinName.empty()) {
                error = "--stdin-name needs a NAME";
                return false;
            }
            if (hasName && o.findingsOption.empty()) o.findingsOption = "--stdin-name";
        } else if (arg == "--exclude" || arg.compare(0, 10, "--exclude=") == 0 || arg == "--ignore" ||
                   arg.compare(0, 9, "--ignore=") == 0 || arg == "--severity" ||
                   arg.compare(0, 11, "--severity=") == 0) {
            // Repeatable: each takes one value.
            const std::string name = arg.substr(0, arg.find('='));
            std::string value;
            if (arg == name) {
                if (i + 1 >= argc) {
                    error = name + " needs a value";
                    return false;
                }
                value = argv[++i];
            } else {
                value = arg.substr(name.size() + 1);
            }
            if (name == "--exclude")
                o.findings.excludes.push_back(value);
            else if (name == "--ignore" && !zebcfg::AddIgnore(value, o.findings, error))
                return false;
            else if (name == "--severity" && !zebcfg::AddSeverity(value, o.findings, error))
                return false;
            if (o.findingsOption.empty()) o.findingsOption = name;
        } else if (arg == "--quiet" || arg == "-q" || arg == "--no-summary") {
            if (arg == "--no-summary")
                o.findings.noSummary = true;
            else
                o.findings.quiet = true;
            if (o.findingsOption.empty()) o.findingsOption = arg == "-q" ? "--quiet" : arg;
        } else if (arg == "--def" || arg.compare(0, 6, "--def=") == 0) {
            if (o.hasDef) {
                error = "--def given twice";
                return false;
            }
            if (arg == "--def") {
                if (i + 1 >= argc) {
                    error = "--def needs a FILE";
                    return false;
                }
                o.def = argv[++i];
            } else {
                o.def = arg.substr(6);
            }
            o.hasDef = true;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------ records

class Session {
 public:
    // Keeps a reference to the entry and no copy, so the entry must outlive the session.
    Session(const IZEBCatalogEntry& entry, bool compact) : entry_(entry), compact_(compact) {}

    // The JSON kind of the record's form: "object", or "array" for the time of day.
    std::string FormKind() const {
        // The kind is taken from the record's own schema, so no list of array-shaped records has
        // to be kept here. When the schema cannot be produced, the kind falls back to "object".
        Json::Value schema;
        if (!entry_.Schema(schema)) return "object";
        const Json::Value& type = schema["type"];
        // A schema's "type" may be one name or a list of names; of a list, the first one counts.
        return type.isArray() ? type[0].asString() : type.asString();
    }

    // Reads and parses `file`, whose top level must be of the record's kind.
    bool Load(const std::string& file, Json::Value& json, std::string& error) const {
        // ReadJson accepts an object or an array for any record. The test that follows narrows
        // this to the one kind the record uses, so a file of the wrong shape gets a clear message
        // instead of being read as if it were empty.
        if (!zebcfg::ReadJson(file, json, error)) return false;
        const std::string kind = FormKind();
        if ((kind == "array" && !json.isArray()) || (kind == "object" && !json.isObject())) {
            error = zebcfg::InputName(file) + ": a " + entry_.Name() + " is a JSON " + kind;
            return false;
        }
        return true;
    }

    // A container of the record's own kind, used as the starting point for every exchange and as
    // an input that sets nothing.
    Json::Value Empty() const { return Json::Value(FormKind() == "array" ? Json::arrayValue : Json::objectValue); }

    // What a device stores: reset (with the default record), read, write.
    bool Normalize(const Json::Value& input, const IZEBCatalogRecord* def, Json::Value& out) const {
        // A fresh record for each call, so no value is carried over from an earlier input.
        IZEBCatalogRecord rec(entry_);
        Json::Value scratch = Empty();
        Json::Value read = input;  // reading changes the JSON it reads
        out = Empty();
        // The steps have to run in this order: the reset gives every member a value, the read lays
        // the input over it, and the write turns the result into `out`. The first failing step
        // stops the chain, and `out` is then not to be used. The default record goes to the reset
        // and the read, but not to the write.
        return rec.Get() != nullptr && rec.Exchange(scratch, 3, def) && rec.Exchange(read, 1, def) &&
               rec.Exchange(out, 0);
    }

    std::string Text(const Json::Value& value) const { return zebcfg::JsonText(value, compact_); }

 private:
    const IZEBCatalogEntry& entry_;
    bool compact_;
};

// Goes over the catalog twice, because the column width must be known before the first row is
// built. With a longest name of 10 characters, a name of 4 is followed by 8 spaces and the longest
// by 2. As `width` is the maximum, the subtraction cannot wrap below zero.
int List() {
    std::size_t width = 0;
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) width = std::max(width, std::strlen(e.Name()));
    std::string text;
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) {
        std::string name = e.Name();
        text += name + std::string(width + 2 - name.size(), ' ') + e.Description() + "\n";
    }
    return Emit(text);
}

// The default record from --def: reset, then read from the file.
bool LoadDefault(const Session& s, const Options& o, IZEBCatalogRecord& def, std::string& error) {
    // `def` is filled in place and belongs to the caller, who must keep it alive while Normalize
    // uses it. A file that cannot be loaded is reported with its own message; after that, a
    // failing record or exchange is reported as lack of memory.
    Json::Value json;
    if (!s.Load(o.def, json, error)) return false;
    Json::Value scratch = s.Empty();
    if (def.Get() == nullptr || !def.Exchange(scratch, 3) || !def.Exchange(json, 1)) {
        error = "out of memory";
        return false;
    }
    return true;
}

int Run(const Options& o) {
    const std::vector<std::string>& ops = o.operands;
    if (ops.empty()) return Usage("no command given");
    const std::string& command = ops[0];

    if (command == "check" || command == "diff") {
        if (o.hasDef) return Usage(command + ": --def is not an option of this command");
        if (command == "diff" && (!o.findings.excludes.empty() || o.findings.noSummary))
            return Usage(std::string("diff: ") + (o.findings.noSummary ? "--no-summary" : "--exclude") +
                         " is not an option of this command");
        zebcfg::FindingsOptions options = o.findings;
        options.compact = o.compact;
        const std::vector<std::string> operands(ops.begin() + 1, ops.end());
        return command == "check" ? zebcfg::RunCheck(operands, options) : zebcfg::RunDiff(operands, options);
    }
    if (o.hasFormat || o.hasType || !o.findingsOption.empty())
        return Usage(command + ": " + (o.hasFormat ? "--format" : o.hasType ? "--type" : o.findingsOption) +
                     " is not an option of this command");

    struct Shape {
        const char* name;
        std::size_t minOperands;  // after the command
        std::size_t maxOperands;
        bool takesDef;
    };
    static const Shape shapes[] = {
        {"list", 0, 0, false},
        {"defaults", 1, 1, true},
        {"schema", 1, 1, false},
    };
    const Shape* shape = nullptr;
    for (const Shape& s : shapes)
        if (command == s.name) shape = &s;
    if (shape == nullptr) return Usage("unknown command '" + command + "'");
    const std::size_t n = ops.size() - 1;
    if (n < shape->minOperands) return Usage(command + ": missing " + (n == 0 ? "TYPE" : "FILE"));
    if (n > shape->maxOperands) return Usage(command + ": too many arguments");
    if (o.hasDef && !shape->takesDef) return Usage(command + ": --def is not an option of this command");

    if (o.written && command != "schema") return Usage(command + ": --written is not an option of this command");
    if (command == "list") return List();

    const IZEBCatalogEntry* entry = IZEBCatalog::Find(ops[1].c_str());
    if (entry == nullptr) return Fail(zebcfg::UnknownType(ops[1]));
    Session s(*entry, o.compact);

    // Standard input can be read once only.
    std::vector<std::string> inputs(ops.begin() + 2, ops.end());
    if (o.hasDef) inputs.push_back(o.def);
    if (std::count(inputs.begin(), inputs.end(), std::string("-")) > 1)
        return Usage("standard input (\"-\") can be given only once");

    std::string error;
    if (command == "schema") {
        Json::Value schema;
        if (!(o.written ? entry->Schema(schema) : entry->InputSchema(schema))) return Fail("out of memory");
        return Emit(s.Text(schema));
    }

    IZEBCatalogRecord def(*entry);
    if (o.hasDef && !LoadDefault(s, o, def, error)) return Fail(error);
    const IZEBCatalogRecord* defRec = o.hasDef ? &def : nullptr;

    // defaults
    Json::Value out;
    if (!s.Normalize(s.Empty(), defRec, out)) return Fail("out of memory");
    return Emit(s.Text(out));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (zebcfg::IsStoreCommand(argc, argv)) return zebcfg::RunStore(argc, argv);
#ifdef ZEBCFG_REMOTE
        if (zebcfg::IsRemoteCommand(argc, argv)) return zebcfg::StartRemote(argv);
#endif
        Options o;
        std::string error;
        if (!ParseArguments(argc, argv, o, error)) return Usage(error);
        std::string help;
        if (o.help && !o.operands.empty() && zebcfg::CommandHelp(o.operands[0], help)) return Emit(help);
        if (o.help) return Emit(kUsage);
        if (o.version) return Emit("zebcfg (ZEBConfig) " ZEBCFG_VERSION "\n");
        const std::string command = o.operands.empty() ? "" : o.operands[0];
        if (command == "help" && o.operands.size() > 2) return Usage("help: too many arguments");
        if (command == "help" && o.operands.size() == 2 && !zebcfg::CommandHelp(o.operands[1], help))
            return Usage("help: unknown command '" + o.operands[1] + "'");
        if (command == "help") return Emit(o.operands.size() == 2 ? help : kUsage);
        if (zebcfg::IsEditCommand(command)) {
            zebcfg::EditOptions edit = o.edit;
            edit.compact = o.compact;
            edit.hasDef = o.hasDef;
            edit.def = o.def;
            if (o.hasFormat || !o.findingsOption.empty() || (o.hasType && command == "explain"))
                return Usage(command + ": " + (o.hasFormat ? "--format" : o.hasType ? "--type" : o.findingsOption) +
                             " is not an option of this command");
            edit.type = o.findings.type;
            return zebcfg::RunEdit(o.operands, edit);
        }
        if (!o.edit.firstGiven.empty())
            return Usage(command + ": " + o.edit.firstGiven + " is not an option of this command");
        return Run(o);
    } catch (const std::bad_alloc&) {
        return Fail(zebcfg::kOutOfMemory);
    } catch (const Json::Exception& e) {
        // JsonCpp throws Json::RuntimeError, not std::bad_alloc, when it
        // cannot allocate a text.
        if (std::strstr(e.what(), "allocate") != nullptr) return Fail(zebcfg::kOutOfMemory);
        return Fail(std::string("internal error: ") + e.what());
    } catch (const std::exception& e) {
        return Fail(std::string("internal error: ") + e.what());
    }
}
