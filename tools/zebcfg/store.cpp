// SPDX-License-Identifier: MIT
// `zebcfg store ...`: create, show, change, export, import, reset, verify
// and recover a store file. Output is built whole before anything is
// written; a store that cannot be opened (damaged, in use, of a newer
// format) is left untouched and is exit 2.
#include "store.h"

#include <ZEBConfig.h>
#include <ZEBStore.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "findings.h"
#include "io.h"

namespace zebcfg {

namespace {

// Carries out one subcommand on a store file. RunStore parses the command line into Args, checks
// the operands and options against a table of what each subcommand takes, and calls its function.
// Subcommands that take a JSON file read it before they open the store, so a bad file leaves the
// store alone. The work itself goes through IZEBStore. Failures end in Fail, while findings of a
// successful run are printed and give kExitFound. The one shared variable, g_wait, must be set
// before OpenStore is called.
const char* const kStoreUsage =
    "usage: zebcfg [--compact] store SUBCOMMAND DB [ARGUMENTS]\n"
    "\n"
    "Keeps the device's configuration in the store file DB.\n"
    "\n"
    "subcommands:\n"
    "  init DB [--profile FILE]     create a store: every record type as table 0\n"
    "                               of one row, from the defaults or a profile;\n"
    "                               made whole or not at all, and an existing\n"
    "                               file is never overwritten\n"
    "  show DB [TYPE] [--id N]      the committed rows of one table, or the whole\n"
    "                               profile, as JSON\n"
    "  set DB TYPE [FILE] [--id N]  commit the rows of FILE (a JSON array, or one\n"
    "                               object for a one-row table); prints what\n"
    "                               reading changed, as 'zebcfg check' does\n"
    "  export DB [-o FILE] [--defaults] [--salvage]\n"
    "                               the profile of the whole store; with\n"
    "                               --salvage, of every table that verifies\n"
    "                               in a damaged store, which is not changed\n"
    "  import DB FILE               apply a profile: all of it or nothing\n"
    "  reset DB [TYPE]              factory reset of one type or of everything\n"
    "  verify DB                    integrity, checksums, and that every row\n"
    "                               reads back unchanged\n"
    "  recover DB [--profile FILE]  keep every table of a damaged DB that\n"
    "                               verifies, rebuild the others from the\n"
    "                               defaults or a profile, keep the old file\n"
    "                               aside (never deleted); a sound DB is left\n"
    "                               as it is\n"
    "\n"
    "options of every subcommand:\n"
    "  --wait SECONDS               wait up to SECONDS for another opener of DB to\n"
    "                               let go (default 0: refuse at once)\n"
    "\n"
    "show, export and verify only read DB: they work on a read-only file or\n"
    "folder. While zebd holds DB, change the configuration through zebd.\n"
    "\n"
    "exit status: 0 success, 1 reading changed the input (set, import, init)\n"
    "or tables were lost (recover, export --salvage),\n"
    "2 usage or input error, or a store that is damaged, in use or cannot be\n"
    "written (then nothing changed).\n";

int StoreUsage(const std::string& message) { return Usage("store: " + message, "zebcfg store --help"); }

// What the command line said. The has... flags tell an option that was given from one left at its
// default: "--id 0" and no --id both leave id at 0, but reset treats them differently.
struct Args {
    bool compact = false;
    bool help = false;
    bool defaults = false;
    bool salvage = false;
    bool hasProfile = false, hasOut = false, hasId = false;
    std::string profile, out;
    unsigned id = 0;
    bool hasWait = false;
    double wait = 0;  // seconds
    std::vector<std::string> operands;  // subcommand first
};

// Takes the value of an option already known to match `name`, either from the next argument,
// moving `i` past it, or from behind the "=". For "--id=3" the part after the 5 characters "--id="
// is "3".
bool TakeValue(int argc, char** argv, int& i, const std::string& arg, const std::string& name, bool& has,
               std::string& value, std::string& error) {
    // Repeating an option is an error here and does not override the first value. -o and --output
    // share one flag, so giving one of each counts as twice too.
    if (has) {
        error = name + " given twice";
        return false;
    }
    if (arg == name) {
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        value = argv[++i];
    } else {
        value = arg.substr(name.size() + 1);
    }
    has = true;
    return true;
}

// Sorts the arguments into Args. Which options a subcommand accepts is not decided here but in
// RunStore, so options may stand anywhere on the line.
bool Parse(int argc, char** argv, Args& a, std::string& error) {
    bool end = false;
    bool seenStore = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // True for the bare name and for name=value, but not for a longer name: "--id" and
        // "--id=3" match, "--idx" does not.
        auto is = [&](const char* name) {
            const size_t n = std::strlen(name);
            return arg == name || (arg.compare(0, n, name) == 0 && arg.size() > n && arg[n] == '=');
        };
        if (end || arg == "-" || arg.empty() || arg[0] != '-') {
            // Only the first "store" is the command word. A later one is kept as an operand, so a
            // store file may itself be called "store".
            if (!seenStore && arg == "store") {
                seenStore = true;
                continue;
            }
            a.operands.push_back(arg);
        } else if (arg == "--") {
            end = true;
        } else if (arg == "--compact") {
            a.compact = true;
        } else if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--defaults") {
            a.defaults = true;
        } else if (arg == "--salvage") {
            a.salvage = true;
        } else if (is("--profile")) {
            if (!TakeValue(argc, argv, i, arg, "--profile", a.hasProfile, a.profile, error)) return false;
        } else if (arg == "-o" || is("--output")) {
            const std::string name = arg == "-o" ? "-o" : "--output";
            if (!TakeValue(argc, argv, i, arg, name, a.hasOut, a.out, error)) return false;
        } else if (is("--id")) {
            std::string value;
            if (!TakeValue(argc, argv, i, arg, "--id", a.hasId, value, error)) return false;
            char* endp = nullptr;
            errno = 0;
            const unsigned long id = std::strtoul(value.c_str(), &endp, 10);
            // Needs at least one character and no trailing ones, so "3x" fails. strtoul would
            // accept "-1" and wrap it round, hence the test for a minus. The upper limit is the
            // largest 32-bit int, because reset passes the ID on as an int.
            if (value.empty() || *endp != '\0' || value[0] == '-' || errno != 0 || id > 0x7fffffffUL) {
                error = "--id needs a table ID (a whole number from 0)";
                return false;
            }
            a.id = static_cast<unsigned>(id);
        } else if (is("--wait")) {
            std::string value;
            if (!TakeValue(argc, argv, i, arg, "--wait", a.hasWait, value, error)) return false;
            char* endp = nullptr;
            errno = 0;
            const double seconds = std::strtod(value.c_str(), &endp);
            // !(seconds >= 0) also catches NaN, for which each comparison is false. The value must
            // begin with a digit, which shuts out "inf", signs and leading spaces: "0.5" is
            // accepted, ".5" is not. 86400 seconds is one day.
            if (value.empty() || *endp != '\0' || errno != 0 || !(seconds >= 0) || seconds > 86400 ||
                !(value[0] >= '0' && value[0] <= '9')) {
                error = "--wait needs a number of seconds (0 to 86400)";
                return false;
            }
            a.wait = seconds;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    return true;
}

std::string Text(const Json::Value& value, bool compact) { return JsonText(value, compact); }

// Seconds to wait for another opener, as --wait gave them.
double g_wait = 0;

// An existing store; `readOnly` for the subcommands that only read it, which
// then work on a file or folder that cannot be written.
std::unique_ptr<IZEBStore> OpenStore(const std::string& db, std::string& error, bool readOnly = false) {
    IZEBStore::Options options;
    // A missing file is an error here, not a new store; only init makes one, through Create.
    options.create = false;
    options.readOnly = readOnly;
    options.wait = g_wait;
    ZEBStoreError why;
    std::unique_ptr<IZEBStore> store = IZEBStore::Open(db, options, &why);
    // `error` is set only when null is returned; callers test the pointer, not the text.
    if (!store) error = why.message;
    return store;
}

// Does not print; the caller passes `error` to Fail. Null always comes with `error` set.
const IZEBCatalogEntry* FindType(const std::string& name, std::string& error) {
    const IZEBCatalogEntry* entry = IZEBCatalog::Find(name.c_str());
    if (entry == nullptr) error = UnknownType(name);
    return entry;
}

// The findings of a profile as text lines, "path: message".
std::string FindingLines(const Json::Value& findings) {
    std::string text;
    for (const Json::Value& f : findings) text += f["path"].asString() + ": " + f["message"].asString() + "\n";
    return text;
}

// Writes `text` to `file` whole: a temporary file beside it, synced, then
// renamed over it.
bool WriteFile(const std::string& file, const std::string& text, std::string& error) {
    // The temporary file lies in the same folder because rename replaces a file in one step only
    // within a file system. Until then the old file stays complete under its name.
    const std::string temp = file + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write '" + file + "': " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        // write may take only part of the text, so the loop goes on from `done`. An interrupted
        // call is tried again, and a return of 0 counts as failure so that the loop cannot spin.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The data is synced before the rename. Otherwise a crash could leave the new name on a file
    // whose contents never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // Saved because close may overwrite errno before the message is built.
    const int err = errno;
    // close stands first in the expression so that the descriptor is closed even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        // With `ok` still true it was the rename that failed, so errno is its reason; else the
        // saved one applies. The message is built before unlink can change errno.
        error = "cannot write '" + file + "': " + std::strerror(ok ? errno : err);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// The profile of a --profile FILE, checked on a scratch store first.
bool LoadProfile(const std::string& file, Json::Value& profile, std::string& error) {
    if (!ReadJson(file, profile, error)) return false;
    // The check runs on a store in memory, so a profile that does not fit is refused before init
    // or recover goes near the real file.
    std::unique_ptr<IZEBStore> scratch = IZEBStore::Open(":memory:", IZEBStore::Options());
    ZEBStoreError why;
    Json::Value findings(Json::arrayValue);
    // Of the findings only the "bad-table" ones are added to the error. The others say what
    // reading would change and do not make the profile fail.
    if (!scratch || !scratch->CheckProfile(profile, &findings, &why)) {
        error = InputName(file) + ": " + why.message;
        for (const Json::Value& f : findings)
            if (f["kind"].asString() == "bad-table")
                error += "\n  " + f["path"].asString() + ": " + f["message"].asString();
        return false;
    }
    return true;
}

// Every record type as table 0, of one row when the store does not have it yet.
bool AttachEvery(IZEBStore& store, std::string& error) {
    // Stops at the first type that cannot be attached; the ones before it stay attached.
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        ZEBStoreError why;
        if (store.Attach(entry, 0, 0, nullptr, &why) == nullptr) {
            error = why.message;
            return false;
        }
    }
    return true;
}

// Creates the store with one Create call and not by opening and filling it, so a failure halfway
// does not leave a partial store behind.
int Init(const Args& a) {
    const std::string& db = a.operands[1];
    Json::Value profile;
    std::string error;
    if (a.hasProfile && !LoadProfile(a.profile, profile, error)) return Fail(error);
    // The whole store is made at once: every record type as table 0 beside
    // the profile's tables, or nothing.
    IZEBStore::Setup setup;
    // Setup holds a pointer to the local profile, which therefore has to live until Create
    // returns. Without --profile the pointer is left alone.
    if (a.hasProfile) setup.profile = &profile;
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) setup.tables.emplace_back(&entry, 0u);
    Json::Value findings(Json::arrayValue);
    ZEBStoreError why;
    IZEBStore::Options options;
    options.wait = a.wait;
    if (!IZEBStore::Create(db, options, setup, &findings, &why)) return Fail(why.message);
    const int written = Emit(FindingLines(findings));
    // By now the store exists. kExitFound says that the profile was changed in reading, not that
    // init failed.
    return written != kExitOk ? written : findings.empty() ? kExitOk : kExitFound;
}

// With TYPE it prints the rows of the one table that --id names, 0 by default; without TYPE it
// prints the whole profile. Only the latter takes --defaults into account.
int Show(const Args& a) {
    std::string error;
    std::unique_ptr<IZEBStore> store = OpenStore(a.operands[1], error, true);
    if (!store) return Fail(error);
    ZEBStoreError why;
    Json::Value out;
    if (a.operands.size() > 2) {
        const IZEBCatalogEntry* entry = FindType(a.operands[2], error);
        if (entry == nullptr) return Fail(error);
        if (!store->Rows(*entry, a.id, out, &why)) return Fail(why.message);
    } else if (!store->Export(out, a.defaults, &why)) {
        return Fail(why.message);
    }
    return Emit(Text(out, a.compact));
}

// The JSON kind of a record's form: "object", or "array" for the time of day.
std::string FormKind(const IZEBCatalogEntry& entry) {
    Json::Value schema;
    // Without a schema the usual kind is assumed.
    if (!entry.Schema(schema)) return "object";
    const Json::Value& type = schema["type"];
    // "type" may be a list, as in ["object", "null"]; its first entry is then taken as the kind.
    return type.isArray() ? type[0].asString() : type.asString();
}

// Checks the input's shape, opens the store, replaces the table's rows, commits, and then compares
// what was given with what was committed. Without FILE the input comes from stdin.
int Set(const Args& a) {
    const std::string& db = a.operands[1];
    std::string error;
    const IZEBCatalogEntry* entry = FindType(a.operands[2], error);
    if (entry == nullptr) return Fail(error);
    const std::string file = a.operands.size() > 3 ? a.operands[3] : "-";
    Json::Value input;
    if (!ReadJson(file, input, error)) return Fail(error);
    const std::string kind = FormKind(*entry);
    // Decides whether the input is a single row. For a record kept as an array, [12, 30] is one
    // row and [[12, 30], [13, 0]] is two; an empty array counts as one row. For the other kind, an
    // object is a row.
    const bool isRow =
        kind == "array" ? input.isArray() && !(input.size() > 0 && input[0].isArray()) : input.isObject();
    Json::Value rows = input;
    // A single row is wrapped, so the code below deals with an array of rows only; isRow remembers
    // it for the count check and for the paths in messages.
    if (isRow) {
        rows = Json::Value(Json::arrayValue);
        rows.append(input);
    } else if (!input.isArray()) {
        return Fail(InputName(file) + ": not a JSON array of rows");
    }
    // Each row is checked before the store is opened, so one row of the wrong kind refuses the
    // whole input.
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        if (kind == "array" ? !rows[i].isArray() : !rows[i].isObject())
            return Fail(InputName(file) + ": row " + std::to_string(i) + " is not a JSON " + kind);
    }

    std::unique_ptr<IZEBStore> store = OpenStore(db, error);
    if (!store) return Fail(error);
    ZEBStoreError why;
    Json::Value stored;
    // Rows fails for a table the store does not have. It has to run before Attach, which would
    // make the missing table and turn a mistyped --id into a new one.
    if (!store->Rows(*entry, a.id, stored, &why)) return Fail(why.message);  // only a table the store has
    IZEBCatalogTable* table = store->Attach(*entry, a.id, 0, nullptr, &why);
    if (table == nullptr) return Fail(why.message);
    // A bare object is accepted only where there is no doubt which row it means.
    if (isRow && table->GetCount() != 1)
        return Fail(InputName(file) + ": the " + entry->Name() + " table has " + std::to_string(table->GetCount()) +
                    " rows; give them as a JSON array");

    // SetTable gets a copy, since `rows` must remain what the user gave for the comparison further
    // down.
    Json::Value read = rows;
    table->SetTable(read);
    // Checked before Commit, so rows that were read incompletely for want of memory are not
    // committed.
    if (table->LostMemory()) return Fail("out of memory reading " + InputName(file));
    const int result = table->Commit(-1, 0);
    // The result is a set of bits, so each is tested by itself; the first one that is set here
    // decides the message.
    if (result & ZEBCFG_TABLE_NOTSTORED) return Fail(db + ": the rows could not be stored; nothing was committed");
    if (result & ZEBCFG_TABLE_NOMEMORY) return Fail("out of memory; nothing was committed");
    if (result & ZEBCFG_TABLE_INVALID)
        return Fail(InputName(file) + ": a row failed validation; nothing was committed");

    // What reading changed, row by row, as 'zebcfg check' tells it. The
    // store keeps an emptied text, so that is no finding here.
    Json::Value schema;
    if (!entry->Schema(schema)) return Fail("out of memory");
    zebcheck::Options options;
    // Matches this store's behaviour: an emptied text is kept, so the comparison must not report
    // it as reverting.
    options.emptyTextReverts = false;
    std::string text;
    bool found = false;
    const int count = table->GetCount();
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const std::string prefix = isRow ? "" : "[" + std::to_string(i) + "]";
        // The table keeps its number of rows. With 5 rows given to a table of 3, rows [3] and [4]
        // are reported as ignored, and there is no committed row to compare them with.
        if (static_cast<int>(i) >= count) {
            text += prefix + ": beyond the table's " + std::to_string(count) + " rows, ignored\n";
            found = true;
            continue;
        }
        Json::Value written;
        if (!entry->WriteLossless(written, table->GetCommittedRow(static_cast<int>(i)),
                                  table->PeekDefaultRow(static_cast<int>(i))))
            return Fail("out of memory");
        // A "$schema" naming the document's schema is no member of the row.
        const std::string skip = rows[i].isObject() && rows[i].isMember("$schema") ? "$schema" : "";
        for (zebcheck::Finding& f : zebcheck::Compare(rows[i], written, schema, options, skip)) {
            // Joins the row to the finding's path: for row 1, "Mode" becomes "[1].Mode", "[2]"
            // becomes "[1][2]", and an empty path becomes "[1]". A single row given as such has no
            // prefix.
            if (!prefix.empty())
                f.path = f.path.empty() ? prefix : f.path[0] == '[' ? prefix + f.path : prefix + "." + f.path;
            text += zebcheck::Text(f) + "\n";
            found = true;
        }
    }
    const int emitted = Emit(text);
    return emitted != kExitOk ? emitted : found ? kExitFound : kExitOk;
}

// Builds the profile in one of two ways and then shares the output code. Salvage works on the path
// itself and does not go through OpenStore, which refuses a damaged store.
int Export(const Args& a) {
    std::string error;
    ZEBStoreError why;
    Json::Value profile;
    Json::Value lost(Json::arrayValue);
    if (a.salvage) {
        // What verifies, from a store that may be damaged; its files stay as they are.
        IZEBStore::Options options;
        options.wait = a.wait;
        if (!IZEBStore::Salvage(a.operands[1], options, profile, a.defaults, &lost, &why))
            return Fail(why.message);
    } else {
        // Opened read-only, so an export works where the file or its folder cannot be written.
        std::unique_ptr<IZEBStore> store = OpenStore(a.operands[1], error, true);
        if (!store) return Fail(error);
        if (!store->Export(profile, a.defaults, &why)) return Fail(why.message);
    }
    // Lost tables are told on stderr, so stdout holds nothing but the profile and can be piped on.
    // Without --salvage the list is empty.
    for (const Json::Value& f : lost)
        std::fprintf(stderr, "zebcfg: %s: %s: %s\n", a.operands[1].c_str(), f["path"].asCString(),
                     f["message"].asCString());
    const std::string text = Text(profile, a.compact);
    const int found = lost.empty() ? kExitOk : kExitFound;
    // The file is written even when tables were lost, and the status then still says so.
    if (a.hasOut && a.out != "-") return WriteFile(a.out, text, error) ? found : Fail(error);
    const int written = Emit(text);
    return written != kExitOk ? written : found;
}

int Import(const Args& a) {
    const std::string& file = a.operands[2];
    Json::Value profile;
    std::string error;
    if (!ReadJson(file, profile, error)) return Fail(error + "; nothing was applied");
    std::unique_ptr<IZEBStore> store = OpenStore(a.operands[1], error);
    if (!store) return Fail(error);
    ZEBStoreError why;
    Json::Value findings(Json::arrayValue);
    // The import is one step: when it is refused, the message lists the tables that were at fault
    // and the store keeps what it had.
    if (!store->Import(profile, &findings, &why)) {
        std::string message = InputName(file) + ": " + why.message;
        for (const Json::Value& f : findings)
            if (f["kind"].asString() == "bad-table")
                message += "\n  " + f["path"].asString() + ": " + f["message"].asString();
        return Fail(message);
    }
    const int written = Emit(FindingLines(findings));
    return written != kExitOk ? written : findings.empty() ? kExitOk : kExitFound;
}

int Reset(const Args& a) {
    std::string error;
    const IZEBCatalogEntry* entry = nullptr;
    // A name that is not found must fail here, because a null entry asks for a reset of every
    // type.
    if (a.operands.size() > 2 && (entry = FindType(a.operands[2], error)) == nullptr) return Fail(error);
    std::unique_ptr<IZEBStore> store = OpenStore(a.operands[1], error);
    if (!store) return Fail(error);
    ZEBStoreError why;
    // Without --id the table is given as -1, so that it differs from an explicit --id 0.
    if (!store->Reset(entry, a.hasId ? static_cast<int>(a.id) : -1, &why)) return Fail(why.message);
    return kExitOk;
}

// There are three outcomes: sound, with a summary; not sound, with the problems listed; or a check
// that could not be carried out.
int Verify(const Args& a) {
    std::string error;
    std::unique_ptr<IZEBStore> store = OpenStore(a.operands[1], error, true);
    if (!store) return Fail(error);
    std::vector<std::string> problems;
    ZEBStoreError why;
    if (store->Verify(&problems, &why)) {
        std::vector<ZEBStoreTableInfo> tables;
        if (!store->Tables(tables, &why)) return Fail(why.message);
        int rows = 0;
        for (const ZEBStoreTableInfo& t : tables) rows += t.count;
        return Emit(a.operands[1] + ": sound, " + std::to_string(tables.size()) + " tables, " + std::to_string(rows) +
                    " rows\n");
    }
    // No problems listed means that Verify itself failed, and `why` holds the reason.
    if (problems.empty()) return Fail(why.message);
    // The problems are printed one per line, and the status is that of an error, not of a finding.
    for (const std::string& p : problems) std::fprintf(stderr, "zebcfg: %s\n", Shown(a.operands[1] + ": " + p).c_str());
    return kExitError;
}

// The profile is checked first, so a bad one cannot interrupt the recovery. Tables that cannot be
// kept are rebuilt from it, or from the defaults when it is not given.
int Recover(const Args& a) {
    const std::string& db = a.operands[1];
    Json::Value profile;
    std::string error;
    if (a.hasProfile && !LoadProfile(a.profile, profile, error)) return Fail(error);
    std::string movedTo;
    Json::Value findings(Json::arrayValue);
    ZEBStoreError why;
    bool sound = false;
    IZEBStore::Options options;
    options.wait = a.wait;
    std::unique_ptr<IZEBStore> store =
        IZEBStore::Recover(db, options, a.hasProfile ? &profile : nullptr, &movedTo, &findings, &why, &sound);
    if (!store) return Fail(why.message);
    // Nothing was moved or rebuilt, so this returns before AttachEvery could add tables to a sound
    // store.
    if (sound) return Emit(db + ": sound, nothing to recover\n");
    // The tables rebuilt from the defaults are made again here.
    if (!AttachEvery(*store, error)) return Fail(error);
    // Closes the store before anything is reported, so another program can open it even if
    // printing takes long.
    store.reset();
    // Goes to stderr, apart from the findings on stdout; the user needs this name to get back to
    // the old file.
    if (!movedTo.empty()) std::fprintf(stderr, "zebcfg: %s\n", Shown(db + ": the old file is kept as " + movedTo).c_str());
    const int written = Emit(FindingLines(findings));
    return written != kExitOk ? written : findings.empty() ? kExitOk : kExitFound;
}

}  // namespace

const char* StoreHelp() { return kStoreUsage; }

// Only --compact may stand before "store". The first other argument decides, so "--compact store"
// is a store command and "check store" is not.
bool IsStoreCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--compact") continue;
        return arg == "store";
    }
    return false;
}

int RunStore(int argc, char** argv) {
    try {
        Args a;
        std::string error;
        if (!Parse(argc, argv, a, error)) return StoreUsage(error);
        if (a.help) return Emit(kStoreUsage);
        if (a.operands.empty()) return StoreUsage("missing SUBCOMMAND");
        const std::string& sub = a.operands[0];
        // What one subcommand takes. DB counts among the operands, so show, with DB and an
        // optional TYPE, has 1 to 2.
        struct Shape {
            const char* name;
            size_t min, max;  // operands after the subcommand
            bool profile, out, id, defaults;
        };
        static const Shape shapes[] = {
            {"init", 1, 1, true, false, false, false},    {"show", 1, 2, false, false, true, true},
            {"set", 2, 3, false, false, true, false},     {"export", 1, 1, false, true, false, true},
            {"import", 2, 2, false, false, false, false}, {"reset", 1, 2, false, false, true, false},
            {"verify", 1, 1, false, false, false, false}, {"recover", 1, 1, true, false, false, false},
        };
        const Shape* shape = nullptr;
        for (const Shape& s : shapes)
            if (sub == s.name) shape = &s;
        if (shape == nullptr) return StoreUsage("unknown subcommand '" + sub + "'");
        // Leaves out the subcommand. Too few operands with DB present can only be set or import,
        // as the others need no more than DB; that is how the message knows what is missing.
        const size_t n = a.operands.size() - 1;
        if (n < shape->min) return StoreUsage(sub + ": missing " + (n == 0 ? "DB" : sub == "import" ? "FILE" : "TYPE"));
        if (n > shape->max) return StoreUsage(sub + ": too many arguments");
        // An option that the subcommand does not know is refused and not ignored, so a misplaced
        // --id or --profile cannot pass for having had an effect.
        if (a.hasProfile && !shape->profile) return StoreUsage(sub + ": --profile is not an option of this subcommand");
        if (a.hasOut && !shape->out) return StoreUsage(sub + ": -o is not an option of this subcommand");
        if (a.hasId && !shape->id) return StoreUsage(sub + ": --id is not an option of this subcommand");
        if (a.defaults && !shape->defaults) return StoreUsage(sub + ": --defaults is not an option of this subcommand");
        if (a.salvage && sub != "export") return StoreUsage(sub + ": --salvage is not an option of this subcommand");
        // "-" stands for stdin or stdout in other places, but a store has to be a real file.
        if (a.operands[1] == "-" || a.operands[1].empty()) return StoreUsage(sub + ": DB must name a file");
        // Has to come before the calls below, as OpenStore reads it. Init, Recover and a salvaging
        // export take a.wait directly.
        g_wait = a.wait;
        if (sub == "init") return Init(a);
        if (sub == "show") return Show(a);
        if (sub == "set") return Set(a);
        if (sub == "export") return Export(a);
        if (sub == "import") return Import(a);
        if (sub == "reset") return Reset(a);
        if (sub == "verify") return Verify(a);
        // Only recover is left, since other names were turned away by the lookup above. A
        // subcommand added to `shapes` also needs its own line here, or it would run a recovery.
        return Recover(a);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
}

}  // namespace zebcfg
