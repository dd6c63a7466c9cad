// SPDX-License-Identifier: MIT
// zebcfg --url: the commands turned onto a live device through ZEBClient.
//
//   zebcfg --url URL [--token-file F] [--compact] get TYPE [PATH] [--row N] [--raw]
//   zebcfg --url URL ... set TYPE PATH VALUE [--row N]
//   zebcfg --url URL ... check TYPE FILE
//   zebcfg --url URL ... diff TYPE FILE
//   zebcfg --url URL ... export -o FILE
//   zebcfg --url URL ... import FILE [--dry-run]
//   zebcfg --url URL ... reset [TYPE]
//   zebcfg --url URL ... watch [TYPE...]
//   zebcfg --url URL ... call COMMAND [JSON] [--channel N]
//
// The token comes from --token-file, else ZEB_TOKEN; it is never taken on
// the command line, where other users' ps would show it.
#include "commands.h"
#include "io.h"
#include "path.h"

#include <ZEBCatalog.h>
#include <ZEBClient.h>

#include <json/json.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>

namespace zebcfg {

namespace {

// Runs one command against a live device and turns its outcome into an exit status. RunRemote
// sorts the command line into options and operands, makes the client and hands both to Run, which
// picks the command by its first operand and the operand count. Record types are looked up in the
// local catalog before the command asks the device for anything. Objects the client hands out are
// held in Owned, and JSON answers pass through Parse before they are printed. A set depends on its
// order: it reads the table, changes one row, then writes that row back under the ETag of the
// table it read.
const char* const kRemoteUsage =
    "usage: zebcfg --url URL [--token-file FILE] [--compact] COMMAND ...\n"
    "  get TYPE [PATH] [--row N] [--raw]   the device's rows, or one member of row N\n"
    "  set TYPE PATH VALUE [--row N]       change one member (guarded by If-Match)\n"
    "  check TYPE FILE                     what the device would store of FILE (nothing written)\n"
    "  diff TYPE FILE                      the device against FILE: path: device -> file\n"
    "  export -o FILE                      the device's profile into FILE\n"
    "  import FILE [--dry-run]             a profile onto the device, in one commit\n"
    "  reset [TYPE]                        factory reset of one type, or of all\n"
    "  watch [TYPE...]                     commit events as JSON lines, until interrupted\n"
    "  call COMMAND [JSON] [--channel N]   a typed command (GetSYSCfg, SetStreamCfg, ...)\n"
    "The token is read from --token-file FILE, else from ZEB_TOKEN.\n";

// Values stay as text here; Run turns row and channel into numbers, where an empty text means the
// option was not given or was given empty.
struct RemoteOptions {
    std::string url, tokenFile, output, row, channel;
    bool compact = false, raw = false, dryRun = false, hasOutput = false;
    std::vector<std::string> operands;
};

// The overload is chosen by pointer type, so each client object meets its own free function. The
// char overload is for text the client allocated; an Owned<char> must not hold memory from
// anywhere else.
struct Freer {
    void operator()(ZEBClient* c) const { ZEBClient_Free(c); }
    void operator()(ZEBClientTable* t) const { ZEBClientTable_Free(t); }
    void operator()(ZEBClientResult* r) const { ZEBClientResult_Free(r); }
    void operator()(ZEBClientEvents* e) const { ZEBClientEvents_Free(e); }
    void operator()(char* s) const { ZEBClient_FreeText(s); }
};
// unique_ptr skips the deleter for a null pointer, so an Owned may wrap a result pointer the
// client left at null.
template <class T>
using Owned = std::unique_ptr<T, Freer>;

// Prefers the specific message and falls back to the status name, so the user does not get an
// empty error line.
int Failed(const ZEBClientError& e) { return Fail(e.message[0] != '\0' ? e.message : ZEBClient_StatusName(e.status)); }

// The parser's own message is dropped; export and call report a failure in their own words
// instead.
bool Parse(const std::string& text, Json::Value& out) {
    std::string error;
    return ParseJson("(answer)", text, out, error, true);
}

// Takes digits only, so signs, spaces and an empty text are refused. Seven digits at most,
// 9999999, fit in unsigned and keep stoul from throwing out of range.
bool Index(const std::string& text, unsigned& out) {
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = static_cast<unsigned>(std::stoul(text));
    return true;
}

// The record read from `json` as a device reads it, then written: what the
// device stores.
bool Normalize(const IZEBCatalogEntry& e, const Json::Value& json, Json::Value& out) {
    IZEBCatalogRecord rec(e);
    Json::Value scratch;
    // The caller's value is const, so Exchange works on a copy and the input stays as it was
    // given.
    Json::Value in = json;
    out = Json::Value();
    // The order matters: the record goes through the scratch call first, then takes in the
    // caller's JSON, and last fills `out`. The chain stops at the first failure, so `out` means
    // something only when true is returned.
    return rec.Get() != nullptr && rec.Exchange(scratch, 3) && rec.Exchange(in, 1) && rec.Exchange(out, 0);
}

// Differences of two written forms, "path: a -> b", in key order.
void Differences(const Json::Value& a, const Json::Value& b, const std::string& path, std::vector<std::string>& out) {
    // One side of a difference as compact text. A null pointer stands for an absent member and
    // gives "(none)", while a JSON null gives "null". Texts over 200 bytes are cut to 197 and
    // "...", which is 200 again.
    auto show = [](const Json::Value* v) {
        if (v == nullptr) return std::string("(none)");
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        w["emitUTF8"] = true;
        std::string s = Json::writeString(w, *v);
        return s.size() > 200 ? s.substr(0, 197) + "..." : s;
    };
    if (a.isObject() && b.isObject()) {
        // The set joins the keys of both sides, each once and sorted, so a member found on one
        // side only is reported too and the output order is stable.
        std::set<std::string> keys;
        for (const auto& k : a.getMemberNames()) keys.insert(k);
        for (const auto& k : b.getMemberNames()) keys.insert(k);
        for (const auto& k : keys) {
            const std::string p = path.empty() ? k : path + "." + k;
            // find returns a null pointer for a missing key and does not insert it, which keeps
            // absent apart from a member whose value is null.
            const Json::Value* av = a.find(k.data(), k.data() + k.size());
            const Json::Value* bv = b.find(k.data(), k.data() + k.size());
            if (av != nullptr && bv != nullptr)
                Differences(*av, *bv, p, out);
            else
                out.push_back(p + ": " + show(av) + " -> " + show(bv));
        }
        return;
    }
    if (a.isArray() && b.isArray()) {
        // Elements are compared by position up to the longer length. For [1,2] against [1,2,3] the
        // one line is "[2]: (none) -> 3"; an element inserted at the front therefore shows up as a
        // change of the elements after it.
        const Json::ArrayIndex n = a.size() > b.size() ? a.size() : b.size();
        for (Json::ArrayIndex i = 0; i < n; ++i) {
            const std::string p = path + "[" + std::to_string(i) + "]";
            if (i < a.size() && i < b.size())
                Differences(a[i], b[i], p, out);
            else
                out.push_back(p + ": " + show(i < a.size() ? &a[i] : nullptr) + " -> " +
                              show(i < b.size() ? &b[i] : nullptr));
        }
        return;
    }
    // Reached by plain values and by two values of different kinds, such as an object against an
    // array. The root has an empty path and is shown as ".".
    if (a != b) out.push_back((path.empty() ? "." : path) + ": " + show(&a) + " -> " + show(&b));
}

// Findings as check prints them: "[rows[N].]path: message".
int PrintFindings(const ZEBClientResult* r, unsigned rows) {
    const unsigned n = ZEBClientResult_FindingCount(r);
    for (unsigned i = 0; i < n; ++i) {
        const ZEBClientFinding* f = ZEBClientResult_Finding(r, i);
        std::string where = f->path;
        // The row is named only when there is more than one to tell apart: with 3 rows, a finding
        // on Mode in row 2 reads "rows[2].Mode: ...", with one row just "Mode: ...". A negative
        // row adds no prefix.
        if (rows > 1 && f->row >= 0) where = "rows[" + std::to_string(f->row) + "]" + (where.empty() ? "" : "." + where);
        std::cout << (where.empty() ? "" : where + ": ") << f->message << "\n";
    }
    std::cout.flush();
    // Callers on an error path ignore this status and return the one from Failed instead.
    return n > 0 ? kExitFound : kExitOk;
}

// Reports the unknown type itself, so a caller that gets null only returns kExitError and prints
// nothing more.
const IZEBCatalogEntry* Entry(const std::string& type) {
    const IZEBCatalogEntry* e = IZEBCatalog::Find(type.c_str());
    if (e == nullptr) Fail("unknown record type '" + type + "' (see 'zebcfg list')");
    return e;
}

// The rows of the device's table with row `row` replaced by the record in
// `file` (an object), or all rows by `file` (an array).
bool RowsFromFile(ZEBClient* c, const IZEBCatalogEntry& e, const std::string& file, unsigned row, Json::Value& rows,
                  std::string& etag, int& status) {
    Json::Value input;
    std::string error;
    // The file is read before the device is asked, so an unreadable file costs no request. On each
    // false return `status` already holds the exit status and the message is printed.
    if (!ReadJson(file, input, error)) {
        status = Fail(error);
        return false;
    }
    ZEBClientTable* raw = nullptr;
    ZEBClientError err{};
    if (ZEBClient_Get(c, e.Name(), &raw, &err) != ZEBCLIENT_OK) {
        status = Failed(err);
        return false;
    }
    Owned<ZEBClientTable> t(raw);
    // The ETag is taken into the caller's string because the table is freed when this function
    // returns.
    etag = ZEBClientTable_ETag(t.get());
    Parse(ZEBClientTable_Json(t.get()), rows);
    if (input.isArray() && !(input.size() == 4 && rows.size() > 0 && rows[0].isArray())) {
        rows = input;
    } else {
        // A single record can only take the place of a row the device has: with 3 rows, --row 2 is
        // the last one accepted and --row 3 is refused.
        if (row >= rows.size()) {
            status = Fail(std::string(e.Name()) + " has " + std::to_string(rows.size()) + " rows on the device, no row " +
                          std::to_string(row));
            return false;
        }
        input.removeMember("$schema");
        rows[row] = input;
    }
    return true;
}

// The only thing the signal handler touches. The watch loop reads it between polls, so the events
// object and the client are released by normal returns, not inside the handler.
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

int Run(ZEBClient* c, const RemoteOptions& o) {
    const std::vector<std::string>& a = o.operands;
    const std::string command = a.empty() ? "" : a[0];
    // Without --row the commands work on row 0. A malformed --row is refused here for every
    // command, also for those that have no use for a row.
    unsigned row = 0;
    if (!o.row.empty() && !Index(o.row, row)) return Usage("--row wants a row number");
    ZEBClientError err{};

    // The operand count is part of the match, here and below. A known command with a wrong count
    // falls through to the usage error at the end.
    if (command == "get" && (a.size() == 2 || a.size() == 3)) {
        const IZEBCatalogEntry* e = Entry(a[1]);
        if (e == nullptr) return kExitError;
        ZEBClientTable* raw = nullptr;
        if (ZEBClient_Get(c, e->Name(), &raw, &err) != ZEBCLIENT_OK) return Failed(err);
        Owned<ZEBClientTable> t(raw);
        Json::Value rows;
        Parse(ZEBClientTable_Json(t.get()), rows);
        // Neither PATH nor --row: the whole table as an array. With either of them one row is
        // chosen, which is row 0 when only PATH was given.
        if (a.size() == 2 && o.row.empty()) return Emit(JsonText(rows, o.compact));
        if (row >= rows.size()) return Fail("no row " + std::to_string(row) + " on the device");
        Json::Value value = rows[row];
        if (a.size() == 3) {
            Json::Value schema;
            std::vector<PathStep> steps;
            std::vector<ResolvedStep> resolved;
            std::string error;
            // The steps run in order and stop at the first failure. When the schema cannot be had,
            // `error` is still empty, hence the general message.
            if (!e->Schema(schema) || !ParsePath(a[2], steps, error) || !ResolvePath(schema, steps, resolved, error))
                return Usage(error.empty() ? "cannot resolve the path" : error);
            // Follows the resolved path down the row. A member that is absent, or an index past
            // the end of the array, yields null and not an error, since the path itself is valid
            // by the schema. The size test also keeps operator[] from growing the array.
            for (const ResolvedStep& s : resolved) {
                Json::Value next = s.step.isIndex ? (value.isArray() && s.step.index < value.size() ? value[s.step.index]
                                                                                                    : Json::Value())
                                                  : (value.isObject() ? value[s.step.key] : Json::Value());
                value = next;
            }
        }
        // --raw changes strings only: they are printed without quotes and escapes. Other kinds are
        // printed as JSON as usual.
        if (o.raw && value.isString()) return Emit(value.asString() + "\n");
        return Emit(JsonText(value, o.compact));
    }

    if (command == "set" && a.size() == 4) {
        const IZEBCatalogEntry* e = Entry(a[1]);
        if (e == nullptr) return kExitError;
        Json::Value schema;
        std::vector<PathStep> steps;
        std::vector<ResolvedStep> resolved;
        std::string error;
        if (!e->Schema(schema) || !ParsePath(a[2], steps, error) || !ResolvePath(schema, steps, resolved, error))
            return Usage(error.empty() ? "cannot resolve the path" : error);
        // An empty path and "." both resolve to no steps, and the code below needs a last step for
        // its schema.
        if (resolved.empty()) return Usage("set: name a member, not the whole record");
        Json::Value value;
        // A string member takes VALUE literally, so the user needs no JSON quotes and 12 is stored
        // as "12". For other kinds VALUE must be JSON, such as 12, true or {"a":1}. This is
        // settled before the device is asked.
        if (SchemaKind(*resolved.back().schema) == "string")
            value = a[3];
        else if (!ParseJson("VALUE", a[3], value, error, true))
            return Usage(error);
        ZEBClientTable* raw = nullptr;
        if (ZEBClient_Get(c, e->Name(), &raw, &err) != ZEBCLIENT_OK) return Failed(err);
        Owned<ZEBClientTable> t(raw);
        Json::Value rows;
        Parse(ZEBClientTable_Json(t.get()), rows);
        if (row >= rows.size()) return Fail("no row " + std::to_string(row) + " on the device");
        // `at` points into `rows` and moves down one level per step, so the assignment after the
        // loop changes rows[row] in place. operator[] creates a member that is not there yet.
        Json::Value* at = &rows[row];
        for (const ResolvedStep& s : resolved) at = s.step.isIndex ? &(*at)[s.step.index] : &(*at)[s.step.key];
        *at = value;
        ZEBClientResult* r = nullptr;
        // Only the changed row is sent, with the ETag of the table it was read from. Had another
        // client committed in between, the row could carry its old values back; the ETag lets the
        // device refuse that.
        const ZEBClientStatus s =
            ZEBClient_PutRow(c, e->Name(), row, JsonText(rows[row], true).c_str(), ZEBClientTable_ETag(t.get()),
                             &r, &err);
        Owned<ZEBClientResult> result(r);
        // Told apart from other failures because running the command again reads the new table and
        // can succeed.
        if (s == ZEBCLIENT_CONFLICT) return Fail("another client changed " + std::string(e->Name()) + " meanwhile; nothing was written, run set again");
        // A refused write may still come with findings that say why, so they are printed before
        // the error. The result pointer may be null here.
        if (s != ZEBCLIENT_OK) {
            if (result) PrintFindings(result.get(), 1);
            return Failed(err);
        }
        // Notes on what the device did not keep as given, as the file form says.
        const unsigned n = ZEBClientResult_FindingCount(result.get());
        for (unsigned i = 0; i < n; ++i) {
            const ZEBClientFinding* f = ZEBClientResult_Finding(result.get(), i);
            std::cerr << "zebcfg: note: " << f->path << (f->path[0] != '\0' ? ": " : "") << f->message << "\n";
        }
        return kExitOk;
    }

    if ((command == "check" || command == "diff") && a.size() == 3) {
        const IZEBCatalogEntry* e = Entry(a[1]);
        if (e == nullptr) return kExitError;
        Json::Value rows;
        std::string etag;
        int status = 0;
        if (command == "check") {
            // RowsFromFile has printed its error by now; only its status is passed on.
            if (!RowsFromFile(c, *e, a[2], row, rows, etag, status)) return status;
            ZEBClientResult* r = nullptr;
            if (ZEBClient_CheckJson(c, e->Name(), JsonText(rows, true).c_str(), &r, &err) != ZEBCLIENT_OK) {
                // The result is owned on the failure path as well, since the client may have set
                // it together with an error.
                Owned<ZEBClientResult> result(r);
                if (result) PrintFindings(result.get(), rows.size());
                return Failed(err);
            }
            Owned<ZEBClientResult> result(r);
            return PrintFindings(result.get(), rows.size());
        }
        // diff: the device's row against the file, both as the device stores them.
        Json::Value file;
        std::string error;
        if (!ReadJson(a[2], file, error)) return Fail(error);
        file.removeMember("$schema");
        ZEBClientTable* raw = nullptr;
        if (ZEBClient_Get(c, e->Name(), &raw, &err) != ZEBCLIENT_OK) return Failed(err);
        Owned<ZEBClientTable> t(raw);
        Parse(ZEBClientTable_Json(t.get()), rows);
        if (row >= rows.size()) return Fail("no row " + std::to_string(row) + " on the device");
        Json::Value device, wanted;
        // Both sides pass through Normalize, so the comparison is between stored forms. A file
        // that merely writes a value differently from the way a record writes it back then shows
        // no difference.
        if (!Normalize(*e, rows[row], device) || !Normalize(*e, file, wanted)) return Fail(kOutOfMemory);
        std::vector<std::string> lines;
        Differences(device, wanted, "", lines);
        for (const auto& l : lines) std::cout << l << "\n";
        std::cout.flush();
        // Like the usual diff tools: one status for no differences and another for some, apart
        // from that of an error.
        return lines.empty() ? kExitOk : kExitFound;
    }

    if (command == "export" && a.size() == 1) {
        char* text = nullptr;
        if (ZEBClient_ExportProfile(c, &text, &err) != ZEBCLIENT_OK) return Failed(err);
        Owned<char> owned(text);
        Json::Value profile;
        // The text is parsed and written anew, so --compact decides the layout and an answer that
        // is not JSON never reaches the output file.
        if (!Parse(text, profile)) return Fail("the device's profile is not JSON");
        const std::string out = JsonText(profile, o.compact);
        // Without -o, or with "-", the profile goes to stdout.
        if (!o.hasOutput || o.output == "-") return Emit(out);
        std::string error;
        if (!WriteFileAtomically(o.output, out, error)) return Fail(error);
        return kExitOk;
    }

    if (command == "import" && a.size() == 2) {
        Json::Value profile;
        std::string error;
        if (!ReadJson(a[1], profile, error)) return Fail(error);
        ZEBClientResult* r = nullptr;
        // The result is owned and its findings printed before the status is looked at, so a
        // refused import also tells which parts it was refused for.
        const ZEBClientStatus s = ZEBClient_ImportProfile(c, JsonText(profile, true).c_str(), o.dryRun, &r, &err);
        Owned<ZEBClientResult> result(r);
        const unsigned n = ZEBClientResult_FindingCount(result.get());
        for (unsigned i = 0; i < n; ++i) {
            const ZEBClientFinding* f = ZEBClientResult_Finding(result.get(), i);
            std::cout << (f->path[0] != '\0' ? std::string(f->path) + ": " : "") << f->message << "\n";
        }
        std::cout.flush();
        if (s != ZEBCLIENT_OK) return Failed(err);
        // The import succeeded; kExitFound only says that there were findings.
        return n > 0 ? kExitFound : kExitOk;
    }

    if (command == "reset" && a.size() <= 2) {
        // A null entry means every type, so a name that was given but not found must stop here.
        // Passing it on as null would reset the whole device.
        const IZEBCatalogEntry* e = a.size() == 2 ? Entry(a[1]) : nullptr;
        if (a.size() == 2 && e == nullptr) return kExitError;
        if (ZEBClient_Reset(c, e != nullptr ? e->Name() : nullptr, &err) != ZEBCLIENT_OK) return Failed(err);
        return kExitOk;
    }

    if (command == "watch") {
        // Left empty when no type is named, and then commits of every type are shown. Names are
        // checked before subscribing, so a misspelt one fails at once.
        std::set<std::string> types;
        for (std::size_t i = 1; i < a.size(); ++i) {
            const IZEBCatalogEntry* e = Entry(a[i]);
            if (e == nullptr) return kExitError;
            types.insert(e->Name());
        }
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // With SIGPIPE ignored, a reader that goes away makes the write fail instead of killing
        // the process; the test of std::cout below then ends the loop.
        std::signal(SIGPIPE, SIG_IGN);
        ZEBClientEvents* raw = nullptr;
        if (ZEBClient_Subscribe(c, nullptr, nullptr, &raw, &err) != ZEBCLIENT_OK) return Failed(err);
        Owned<ZEBClientEvents> events(raw);
        while (!g_stop) {
            ZEBClientEvent ev{};
            ZEBClientError perr{};
            // A poll without an event is no reason to stop: the loop goes round and looks at
            // g_stop again.
            if (ZEBClientEvents_Poll(events.get(), &ev, 200, &perr) != ZEBCLIENT_OK) continue;
            if (std::strcmp(ev.kind, "connected") == 0) continue;
            Json::Value data;
            // Data that is not JSON is replaced by an empty object, so the lookups below work and
            // the event itself can still be shown.
            if (!Parse(ev.data, data)) data = Json::Value(Json::objectValue);
            // Only commits are filtered by type; other kinds of event pass whatever types were
            // named. When types were named, a commit without a type string is dropped.
            if (!types.empty() && std::strcmp(ev.kind, "commit") == 0 &&
                (!data["type"].isString() || types.count(data["type"].asString()) == 0))
                continue;
            Json::Value line(Json::objectValue);
            line["event"] = ev.kind;
            // An ID of 0 is treated as none and left out of the line.
            if (ev.id != 0) line["id"] = static_cast<Json::UInt64>(ev.id);
            line["data"] = data;
            // Flushed line by line, so a program reading from a pipe gets each event as it comes.
            std::cout << JsonText(line, true) << std::flush;
            if (!std::cout) return kExitError;
        }
        return kExitOk;
    }

    if (command == "call" && (a.size() == 2 || a.size() == 3)) {
        unsigned channel = 0;
        if (!o.channel.empty() && !Index(o.channel, channel)) return Usage("--channel wants a channel number");
        char* answer = nullptr;
        // Without the JSON operand the command is called with a null argument, and without
        // --channel on channel 0.
        if (ZEBClient_Call(c, a[1].c_str(), a.size() == 3 ? a[2].c_str() : nullptr, channel, &answer, &err) !=
            ZEBCLIENT_OK)
            return Failed(err);
        Owned<char> owned(answer);
        Json::Value v;
        if (!Parse(answer, v)) return Fail("the device's answer is not JSON");
        const int rc = Emit(JsonText(v, o.compact));
        // The answer is printed either way. A nonzero integer "error" in it becomes kExitFound, so
        // a script can notice it without parsing; a failed print takes precedence.
        return rc != kExitOk ? rc : (v["error"].isInt() && v["error"].asInt() != 0 ? kExitFound : kExitOk);
    }

    if (command.empty()) return Usage("--url: no command given", "zebcfg --url URL help");
    if (command == "help") return Emit(kRemoteUsage);
    return Usage("--url " + command + ": unknown command or wrong arguments", "zebcfg --url URL help");
}

}  // namespace

// Reads the whole command line, then makes the client. Options may stand before, between or after
// the operands, and when one is repeated the last value wins.
int RunRemote(int argc, char** argv) {
    RemoteOptions o;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tries one option that takes a value: 1 when it matched and `out` is set, 0 when it is
        // another option, -1 when the value is missing. The form with a separate value moves `i`
        // on past it.
        auto value = [&](const char* name, std::string& out) {
            const std::string n = name;
            if (arg == n) {
                if (i + 1 >= argc) return -1;
                out = argv[++i];
                return 1;
            }
            // For "--row=2" the first 6 characters are compared with "--row=" and "2" is the
            // value. "--rows=2" does not match, and "--row=" gives an empty value.
            if (arg.compare(0, n.size() + 1, n + "=") == 0) {
                out = arg.substr(n.size() + 1);
                return 1;
            }
            return 0;
        };
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
            continue;
        }
        // Words that start with a minus and a digit are operands, so "set TYPE PATH -5" works
        // without "--". A lone "-" is an operand as well.
        if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-" ||
            (arg.size() > 1 && arg[1] >= '0' && arg[1] <= '9')) {
            o.operands.push_back(arg);
            continue;
        }
        int got = 0;
        for (auto [name, out] : std::initializer_list<std::pair<const char*, std::string*>>{
                 {"--url", &o.url}, {"--token-file", &o.tokenFile}, {"--row", &o.row}, {"--channel", &o.channel},
                 {"--output", &o.output}, {"-o", &o.output}}) {
            // Stops at the first name that matches or lacks its value. hasOutput is found by
            // comparing addresses, because --output and -o fill the same string.
            got = value(name, *out);
            if (got != 0) {
                if (out == &o.output) o.hasOutput = true;
                break;
            }
        }
        if (got < 0) return Usage(arg + " needs a value");
        if (got > 0) continue;
        if (arg == "--compact") o.compact = true;
        else if (arg == "--raw") o.raw = true;
        else if (arg == "--dry-run") o.dryRun = true;
        else if (arg == "--token") return Usage("--token is not taken on the command line (others could read it); use --token-file or ZEB_TOKEN");
        else if (arg == "--help" || arg == "-h") return Emit(kRemoteUsage);
        else return Usage("--url: unknown option " + arg, "zebcfg --url URL help");
    }
    // Answered before the client is made, so help needs neither a valid URL nor a token.
    if (!o.operands.empty() && o.operands[0] == "help") return Emit(kRemoteUsage);
    ZEBClientOptions opts;
    ZEBClientOptions_Init(&opts);
    // The options point into the strings of `o`. `o` is declared before the client and so is
    // destroyed after it, and it must not change while the client is in use.
    opts.url = o.url.c_str();
    opts.token_file = o.tokenFile.empty() ? nullptr : o.tokenFile.c_str();
    ZEBClient* raw = nullptr;
    ZEBClientError err{};
    // A client that cannot be made is reported as a usage error, with the client's own message.
    if (ZEBClient_New(&opts, &raw, &err) != ZEBCLIENT_OK) return Usage(err.message, "zebcfg --url URL help");
    Owned<ZEBClient> client(raw);
    return Run(client.get(), o);
}

}  // namespace zebcfg
