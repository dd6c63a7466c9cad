// SPDX-License-Identifier: MIT
// The C API of ZEBClient: connecting, the record list and schemas, tables
// as JSON and as plain records, writes with their findings and conflicts,
// resets, profiles and raw command calls.
#include "internal.h"

#include <ZEBCatalog.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>

// One record type's rows with the ETag they came under. The rows are kept parsed, and `json` is a
// cache over them, so a const call such as ZEBClientTable_Json may still write to the table.
// Pointers handed out by the accessors point into these members and end with the table.
struct ZEBClientTable {
    std::string type;
    std::string etag;
    mutable std::string json;  // the rows array, written when first asked for
    // A flag of its own, set after the text has been written: if writing throws, it stays false
    // and the next call tries again.
    mutable bool hasJson = false;
    // Starts as an empty array, not null, so a table that was never filled counts 0 rows and
    // writes as an array.
    Json::Value rows{Json::arrayValue};
};

// What a write or a check brought back. `table` means something only when `hasTable` is true, and
// `conflict` can be true without a table when fetching the current rows failed. It owns whatever
// its accessors return, so one ZEBClientResult_Free ends the table, the findings and the texts
// together.
struct ZEBClientResult {
    ZEBClientTable table;
    bool hasTable = false;
    bool conflict = false;
    std::string json;
    // Filled on success only; after a refusal or a conflict it stays null, while `json` may still
    // hold a body.
    Json::Value answer;  // json, parsed
    // The findings' texts and the views handed out over them.
    struct Texts {
        std::string kind, pointer, path, message;
        int row;
    };
    // Must not grow or change once `findings` is built: the findings hold c_str() pointers into
    // these strings, and a reallocation would leave them dangling.
    std::vector<Texts> texts;
    std::vector<ZEBClientFinding> findings;
};

using zebclient::Answer;
using zebclient::Fail;
using zebclient::Ok;

namespace {

// Copies a text into malloc memory, because ZEBClient_FreeText releases it with free. Null when
// the allocation fails, which callers turn into ZEBCLIENT_NO_MEMORY.
char* Dup(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// A type name as the service spells it, or "" for one the catalogue lacks.
std::string TypeName(const char* type) {
    // Null gives "" too, so callers need a single empty() test for both a missing and an unknown
    // type.
    if (type == nullptr) return "";
    const IZEBCatalogEntry* e = IZEBCatalog::Find(type);
    return e != nullptr ? e->Name() : "";
}

// Percent-encodes nothing: record names and numbers are all a path holds.
std::string ConfigPath(const std::string& type) { return "/api/config/" + type; }

std::string Where(ZEBClient* c, const char* method, const std::string& path) {
    return c->http.Base() + ": " + method + " " + path + ": ";
}

// The message of an error answer: its "error" member when it has one.
std::string ErrorText(const Answer& a) {
    Json::Value v;
    // isObject() has to come before the lookup by key, which JsonCpp does not allow on arrays and
    // scalars.
    if (zebclient::ParseJson(a.body, v) && v.isObject() && v["error"].isString()) return v["error"].asString();
    // Any other body is quoted: its first 200 bytes at most, with control characters turned into
    // spaces so that the message stays on one line.
    std::string s = a.body.substr(0, 200);
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    return s.empty() ? "no message" : s;
}

// Maps an HTTP status that Call did not take as success. 412 must stay ZEBCLIENT_CONFLICT, since
// RowsResult and ZEBClient_Update branch on it; statuses not listed count as a server error.
ZEBClientStatus StatusOf(long http) {
    switch (http) {
        case 401: return ZEBCLIENT_UNAUTHORIZED;
        case 404: return ZEBCLIENT_NOT_FOUND;
        case 412: return ZEBCLIENT_CONFLICT;
        case 400: case 413: case 415: case 422: case 431: return ZEBCLIENT_REFUSED;
        case 503: return ZEBCLIENT_UNAVAILABLE;
        default: return ZEBCLIENT_SERVER;
    }
}

// Matches the media type as a whole word: "application/json" and "application/json; charset=utf-8"
// pass, "application/jsonp" does not. A shorter text already fails the compare, so t[16] is read
// only when the text is longer than 16 bytes. Upper-case spellings do not match.
bool IsJson(const Answer& a) {
    const std::string& t = a.contentType;
    return t.compare(0, 16, "application/json") == 0 && (t.size() == 16 || t[16] == ';' || t[16] == ' ');
}

// A request whose answer must be a JSON object: 2xx and 304 are success
// (the body parsed into `out`); any other status is its status, with the
// service's message. `keep` (when not null) receives the parsed body of an
// error answer too.
ZEBClientStatus Call(ZEBClient* c, const char* method, const std::string& path, const std::string* body,
                     const std::string& ifMatch, Json::Value& out, Answer& a, ZEBClientError* error,
                     Json::Value* keep = nullptr) {
    // When the request itself fails there is no answer to judge, so its status goes back before
    // `a` is looked at.
    ZEBClientStatus s = c->http.Request(method, path, body, ifMatch, a, error);
    if (s != ZEBCLIENT_OK) return s;
    const bool good = a.status >= 200 && a.status < 300;
    if (!good) {
        // The parse result is ignored on purpose of the signature: `keep` is an extra, and
        // RowsResult tests isObject() before it uses it. The call returns the error status either
        // way.
        if (keep != nullptr && IsJson(a)) zebclient::ParseJson(a.body, *keep);
        return Fail(error, StatusOf(a.status), static_cast<int>(a.status),
                    Where(c, method, path) + std::to_string(a.status) + " " + ErrorText(a));
    }
    // The content type is checked before parsing, so a page from something other than the service
    // is reported by its type, cut to 80 bytes.
    if (!IsJson(a))
        return Fail(error, ZEBCLIENT_BAD_ANSWER, static_cast<int>(a.status),
                    Where(c, method, path) + "answer is not JSON (content type \"" + a.contentType.substr(0, 80) +
                        "\")");
    // Past this point callers may index `out` by key without checking its kind again.
    if (!zebclient::ParseJson(a.body, out) || !out.isObject())
        return Fail(error, ZEBCLIENT_BAD_ANSWER, static_cast<int>(a.status),
                    Where(c, method, path) + "answer is not a JSON object (" + std::to_string(a.body.size()) +
                        " bytes)");
    return Ok(error);
}

// Takes the rows out of `rows` (left null).
bool FillTable(ZEBClientTable& t, const std::string& type, Json::Value& rows, const std::string& etag) {
    // Checked before anything is assigned, so a false return leaves the table as it was.
    if (!rows.isArray()) return false;
    t.type = type;
    t.etag = etag;
    // Swapped rather than copied, which spares a second copy of a large table. The caller's value
    // loses its rows, so whatever else needs them must be copied beforehand.
    t.rows.swap(rows);
    t.hasJson = false;
    return true;
}

// Writes the rows as compact JSON on the first call and returns the same string afterwards. The
// reference stays good until the table is filled again or freed.
const std::string& TableJson(const ZEBClientTable& t) {
    if (!t.hasJson) {
        t.json = zebclient::Compact(t.rows);
        t.hasJson = true;
    }
    return t.json;
}

// Turns the service's findings array into C structs in two passes: first the strings are stored in
// `texts`, then the views over them are made. Anything but an array leaves the result with no
// findings.
void FillFindings(ZEBClientResult& r, const Json::Value& findings) {
    if (!findings.isArray()) return;
    // `f` is const, so looking up a missing key yields null and inserts nothing; a missing or
    // non-string member becomes "", never a null pointer for the C caller.
    auto text = [](const Json::Value& f, const char* key) {
        const Json::Value& v = f[key];
        return v.isString() ? v.asString() : std::string();
    };
    for (const Json::Value& f : findings) {
        if (!f.isObject()) continue;
        // -1 stands for a finding without a usable row: the member is missing, not an integer, or
        // too large for int.
        const int row = f["row"].isInt() ? f["row"].asInt() : -1;
        r.texts.push_back({text(f, "kind"), text(f, "pointer"), text(f, "path"), text(f, "message"), row});
    }
    // A separate loop because push_back above may move the strings. Building each view right after
    // its text would leave earlier views pointing at old storage.
    for (const auto& t : r.texts)
        r.findings.push_back({t.kind.c_str(), t.pointer.c_str(), t.path.c_str(), t.message.c_str(), t.row});
}

// The result of a PUT or check of rows: stored rows, findings, or on 412
// the current rows (fetched afresh) and ETag.
ZEBClientStatus RowsResult(ZEBClient* c, const char* method, const std::string& type, const std::string& path,
                           const std::string& body, const std::string& ifMatch, ZEBClientResult** out,
                           ZEBClientError* error) {
    // Cleared first so that a caller can free *out after any return. When `out` is null, the
    // unique_ptr discards the result and only the status and `error` remain.
    if (out != nullptr) *out = nullptr;
    std::unique_ptr<ZEBClientResult> r(new (std::nothrow) ZEBClientResult);
    if (!r) return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    Json::Value v, refused;
    Answer a;
    // `v` receives a successful answer and `refused` the parsed body of an error answer, which is
    // where the findings of a refusal come from.
    ZEBClientStatus s = Call(c, method, path, &body, ifMatch, v, a, error, &refused);
    if (s == ZEBCLIENT_CONFLICT) {
        // The current state, so that the caller can merge and try again.
        ZEBClientError inner{};
        // The follow-up GET reports into `inner`, so `error` keeps the message of the 412 the
        // caller asked about.
        Json::Value cur;
        Answer ca;
        // Fetches the whole table by type, not `path`: after a conflict on a single row the result
        // holds the full table with its ETag. If this GET fails the conflict is still reported,
        // just without a table.
        if (Call(c, "GET", ConfigPath(type), nullptr, "", cur, ca, &inner) == ZEBCLIENT_OK &&
            FillTable(r->table, type, cur["rows"], ca.etag))
            r->hasTable = true;
        r->conflict = true;
        r->json = ca.body;
        if (out != nullptr) *out = r.release();
        return s;
    }
    if (s != ZEBCLIENT_OK) {
        // A refusal without a JSON object as its body leaves *out null; the caller then has just
        // the status and `error`.
        if (refused.isObject()) {
            FillFindings(*r, refused["findings"]);
            r->json = a.body;
            if (out != nullptr) *out = r.release();
        }
        return s;
    }
    // A successful answer may carry findings as well, so they are read here too.
    FillFindings(*r, v["findings"]);
    // Has to be copied before the next step, because FillTable takes the rows out of `v`; the
    // other way round, `answer` would have lost them.
    r->answer = v;
    // An answer without "rows" is no failure here: the result simply has no table.
    if (v.isMember("rows")) r->hasTable = FillTable(r->table, type, v["rows"], a.etag);
    r->json = a.body;
    if (out != nullptr) *out = r.release();
    return Ok(error);
}

// Takes the first line of the file as the token and drops trailing spaces, tabs and '\r', so "abc
// \r\n" gives "abc". Leading blanks stay and make ZEBClient_New refuse the token. False, with
// `why` set, when the file cannot be opened or the line is empty.
bool ReadToken(const char* file, std::string& token, std::string& why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = std::string(file) + ": cannot read the token file (" + std::strerror(errno) + ")";
        return false;
    }
    std::getline(in, token);
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ' || token.back() == '\t')) token.pop_back();
    if (token.empty()) {
        why = std::string(file) + ": the token file is empty";
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

// The strings are literals and must not be freed. The switch has no default, so compilers can warn
// when a new status lacks a name; a number outside the enum, which C code can pass, falls through
// to "unknown status".
const char* ZEBClient_StatusName(ZEBClientStatus status) {
    switch (status) {
        case ZEBCLIENT_OK: return "ok";
        case ZEBCLIENT_BAD_ARGUMENT: return "bad argument";
        case ZEBCLIENT_NO_TOKEN: return "no token";
        case ZEBCLIENT_CONNECT: return "cannot connect";
        case ZEBCLIENT_TIMEOUT: return "timeout";
        case ZEBCLIENT_TLS: return "TLS failure";
        case ZEBCLIENT_UNAUTHORIZED: return "unauthorized";
        case ZEBCLIENT_NOT_FOUND: return "not found";
        case ZEBCLIENT_CONFLICT: return "conflict";
        case ZEBCLIENT_REFUSED: return "refused";
        case ZEBCLIENT_UNAVAILABLE: return "unavailable";
        case ZEBCLIENT_SERVER: return "server error";
        case ZEBCLIENT_BAD_ANSWER: return "bad answer";
        case ZEBCLIENT_NO_MEMORY: return "out of memory";
        case ZEBCLIENT_STOPPED: return "stopped";
    }
    return "unknown status";
}

void ZEBClientOptions_Init(ZEBClientOptions* o) {
    if (o == nullptr) return;
    // Clears the whole struct, so this must run before the defaults below and before the caller
    // sets its own fields. Pointers left null count as not given in ZEBClient_New.
    std::memset(o, 0, sizeof *o);
    o->connect_timeout_ms = 5000;
    o->timeout_ms = 30000;
    // 64 shifted left by 20 is 67108864 bytes, or 64 MiB.
    o->max_answer_bytes = std::size_t(64) << 20;
}

// Checks the URL, finds a token and builds the client without calling the service itself. *out is
// null on every failure, and the catch blocks keep exceptions from crossing into C.
ZEBClientStatus ZEBClient_New(const ZEBClientOptions* o, ZEBClient** out, ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    if (o == nullptr || out == nullptr || o->url == nullptr)
        return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "ZEBClient_New: options, url and out are required");
    try {
        // Trailing slashes go first, since paths such as "/api/records" bring their own. It also
        // means that a slash still found after the host belongs to a path and is refused below.
        std::string url = o->url;
        while (!url.empty() && url.back() == '/') url.pop_back();
        if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0)
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "the URL must start with http:// or https://");
        const std::size_t hostAt = url.find("://") + 3;
        if (url.find('@', hostAt) != std::string::npos || url.find('/', hostAt) != std::string::npos ||
            hostAt == url.size())
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0,
                        "the URL names the service only (scheme://host[:port]), without user, path or query");
        std::string token, why;
        // The order is the token itself, then the token file, then ZEB_TOKEN. An empty string
        // counts as not given and passes on to the next source.
        if (o->token != nullptr && *o->token != '\0') {
            token = o->token;
        } else if (o->token_file != nullptr && *o->token_file != '\0') {
            // A file that was named but yields no token ends the search; the environment is not
            // tried in its place.
            if (!ReadToken(o->token_file, token, why)) return Fail(error, ZEBCLIENT_NO_TOKEN, 0, why);
        } else if (const char* env = std::getenv("ZEB_TOKEN"); env != nullptr && *env != '\0') {
            token = env;
        } else {
            return Fail(error, ZEBCLIENT_NO_TOKEN, 0, "no token: give one, a token file, or set ZEB_TOKEN");
        }
        // Runs for a token from any of the three sources. Only 0x21 to 0x7E pass, which shuts out
        // spaces, line breaks and bytes outside ASCII.
        for (char ch : token)
            if (static_cast<unsigned char>(ch) < 0x21 || static_cast<unsigned char>(ch) > 0x7E)
                return Fail(error, ZEBCLIENT_NO_TOKEN, 0, "the token holds a character a header cannot carry");
        *out = new ZEBClient(url, token, *o);
        return Ok(error);
    } catch (const std::bad_alloc&) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

// Releases the texts that the calls with a char** parameter return. Those come from Dup's malloc,
// so delete would be wrong for them; null is allowed.
void ZEBClient_FreeText(char* text) { std::free(text); }

// Returns the service's body byte for byte. The parsed copy serves only to prove that it is an
// object with a "records" array.
ZEBClientStatus ZEBClient_Records(ZEBClient* c, char** json, ZEBClientError* error) {
    if (c == nullptr || json == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and out are required");
    *json = nullptr;
    try {
        Json::Value v;
        Answer a;
        ZEBClientStatus s = Call(c, "GET", "/api/records", nullptr, "", v, a, error);
        if (s != ZEBCLIENT_OK) return s;
        if (!v["records"].isArray())
            return Fail(error, ZEBCLIENT_BAD_ANSWER, 200, Where(c, "GET", "/api/records") + "no \"records\" array");
        *json = Dup(a.body);
        return *json != nullptr ? Ok(error) : Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

ZEBClientStatus ZEBClient_Schema(ZEBClient* c, const char* type, char** json, ZEBClientError* error) {
    if (c == nullptr || json == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and out are required");
    *json = nullptr;
    try {
        // The path is built from the catalogue's name and not from the caller's text, so an
        // unknown type never becomes a request.
        const std::string name = TypeName(type);
        if (name.empty()) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
        Json::Value v;
        Answer a;
        const std::string path = "/api/records/" + name + "/schema";
        ZEBClientStatus s = Call(c, "GET", path, nullptr, "", v, a, error);
        if (s != ZEBCLIENT_OK) return s;
        *json = Dup(a.body);
        return *json != nullptr ? Ok(error) : Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

// For tables from ZEBClient_Get. A table from ZEBClientResult_Table is a member of its result and
// must not be passed here.
void ZEBClientTable_Free(ZEBClientTable* t) { delete t; }
const char* ZEBClientTable_Type(const ZEBClientTable* t) { return t != nullptr ? t->type.c_str() : ""; }
const char* ZEBClientTable_ETag(const ZEBClientTable* t) { return t != nullptr ? t->etag.c_str() : ""; }
// The pointer belongs to the table and stays valid until it is freed. No table gives "[]", whereas
// a failure to write the text gives "", which is not JSON, so the two can be told apart.
const char* ZEBClientTable_Json(const ZEBClientTable* t) {
    if (t == nullptr) return "[]";
    try {
        return TableJson(*t).c_str();
    } catch (...) {
        return "";
    }
}
unsigned ZEBClientTable_Count(const ZEBClientTable* t) { return t != nullptr ? t->rows.size() : 0; }

// Reads one row into the caller's struct. As `rec` is untyped, `size` is the one check that the
// struct fits the table's type; pass sizeof of the real struct.
ZEBClientStatus ZEBClientTable_Record(const ZEBClientTable* t, unsigned row, void* rec, std::size_t size,
                                      ZEBClientError* error) {
    if (t == nullptr || rec == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "table and record are required");
    try {
        const IZEBCatalogEntry* e = IZEBCatalog::Find(t->type.c_str());
        if (e == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type " + t->type);
        if (size != e->Size())
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0,
                        "a record of " + std::to_string(size) + " bytes is not a " + t->type + " (" +
                            std::to_string(e->Size()) + " bytes)");
        if (row >= t->rows.size())
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0,
                        t->type + " has " + std::to_string(t->rows.size()) + " rows, no row " + std::to_string(row));
        Json::Value scratch;
        // Works on a copy, so nothing Exchange does to its argument reaches the table.
        Json::Value json = t->rows[row];
        // The first call has already been given `rec` when the second can fail, so do not rely on
        // the record's contents after an error.
        if (!e->Exchange(scratch, rec, 3) || !e->Exchange(json, rec, 1))
            return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory reading " + t->type);
        return Ok(error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

ZEBClientStatus ZEBClient_Get(ZEBClient* c, const char* type, ZEBClientTable** out, ZEBClientError* error) {
    if (c == nullptr || out == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and out are required");
    *out = nullptr;
    try {
        const std::string name = TypeName(type);
        if (name.empty()) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
        Json::Value v;
        Answer a;
        const std::string path = ConfigPath(name);
        ZEBClientStatus s = Call(c, "GET", path, nullptr, "", v, a, error);
        if (s != ZEBCLIENT_OK) return s;
        std::unique_ptr<ZEBClientTable> t(new ZEBClientTable);
        // An answer without an ETag is refused although its rows may be fine: ZEBClient_Update
        // sends the ETag back with its write to notice changes made in between.
        if (!FillTable(*t, name, v["rows"], a.etag) || a.etag.empty())
            return Fail(error, ZEBCLIENT_BAD_ANSWER, 200, Where(c, "GET", path) + "no rows array or no ETag");
        *out = t.release();
        return Ok(error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

void ZEBClientResult_Free(ZEBClientResult* r) { delete r; }
// Borrowed from the result, and null when the answer held no rows.
const ZEBClientTable* ZEBClientResult_Table(const ZEBClientResult* r) {
    return r != nullptr && r->hasTable ? &r->table : nullptr;
}
int ZEBClientResult_Conflict(const ZEBClientResult* r) { return r != nullptr && r->conflict ? 1 : 0; }
unsigned ZEBClientResult_FindingCount(const ZEBClientResult* r) {
    return r != nullptr ? static_cast<unsigned>(r->findings.size()) : 0;
}
// Null past the last finding. The struct and the texts it points to live as long as the result.
const ZEBClientFinding* ZEBClientResult_Finding(const ZEBClientResult* r, unsigned i) {
    return r != nullptr && i < r->findings.size() ? &r->findings[i] : nullptr;
}
const char* ZEBClientResult_Json(const ZEBClientResult* r) { return r != nullptr ? r->json.c_str() : ""; }


// Replaces a type's rows. The text is parsed here first, so a malformed one costs no request, then
// wrapped as {"rows": [...]}. Whether the rows suit the type is left to the service.
ZEBClientStatus ZEBClient_PutJson(ZEBClient* c, const char* type, const char* rows, const char* ifMatch,
                                  ZEBClientResult** out, ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    if (c == nullptr || rows == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and rows are required");
    try {
        const std::string name = TypeName(type);
        if (name.empty()) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
        Json::Value parsed;
        if (!zebclient::ParseJson(rows, parsed) || !parsed.isArray())
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "the rows are not a JSON array");
        Json::Value body(Json::objectValue);
        body["rows"] = parsed;
        // A null `ifMatch` is passed on as "", the same value the calls without a condition use.
        return RowsResult(c, "PUT", name, ConfigPath(name), zebclient::Compact(body), ifMatch ? ifMatch : "", out,
                          error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

ZEBClientStatus ZEBClient_PutRecords(ZEBClient* c, const char* type, const void* recs, unsigned count,
                                     std::size_t size, const char* ifMatch, ZEBClientResult** out,
                                     ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    // Null records are fine with a count of 0, which sends an empty table.
    if (c == nullptr || (recs == nullptr && count > 0))
        return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and records are required");
    try {
        const IZEBCatalogEntry* e = type != nullptr ? IZEBCatalog::Find(type) : nullptr;
        if (e == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
        // Also protects the loop below, which steps through `recs` by `size` bytes: a wrong size
        // would read every record after the first from the wrong place.
        if (size != e->Size())
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0,
                        std::string("a record of ") + std::to_string(size) + " bytes is not a " + e->Name());
        // Made an array explicitly, so that no records yield "rows": [] and not null.
        Json::Value rows(Json::arrayValue);
        for (unsigned i = 0; i < count; ++i) {
            Json::Value row;
            // The lossless form, so that an emptied text stays empty.
            void* rec = const_cast<char*>(static_cast<const char*>(recs) + std::size_t(i) * size);
            // One failing record stops the call before anything is sent, so a partial table never
            // reaches the service.
            if (!e->WriteLossless(row, rec)) return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
            rows.append(row);
        }
        Json::Value body(Json::objectValue);
        body["rows"] = rows;
        return RowsResult(c, "PUT", e->Name(), ConfigPath(e->Name()), zebclient::Compact(body),
                          ifMatch ? ifMatch : "", out, error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

// Takes the same rows as ZEBClient_PutJson but posts them to the type's "/check" path, without an
// ETag. Findings arrive in the result both on success and on a refusal.
ZEBClientStatus ZEBClient_CheckJson(ZEBClient* c, const char* type, const char* rows, ZEBClientResult** out,
                                    ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    if (c == nullptr || rows == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and rows are required");
    try {
        const std::string name = TypeName(type);
        if (name.empty()) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
        Json::Value parsed;
        if (!zebclient::ParseJson(rows, parsed) || !parsed.isArray())
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "the rows are not a JSON array");
        Json::Value body(Json::objectValue);
        body["rows"] = parsed;
        return RowsResult(c, "POST", name, ConfigPath(name) + "/check", zebclient::Compact(body), "", out, error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

// Reads a table, lets `merge` change it and writes it back under the ETag it was read with. On a
// conflict it merges again into the rows that came with the conflict, with no further read of its
// own. `merge` can therefore run several times and must work from the rows it is given, not from
// an earlier run.
ZEBClientStatus ZEBClient_Update(ZEBClient* c, const char* type, ZEBClientMergeFn merge, void* user, int tries,
                                 ZEBClientResult** out, ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    if (c == nullptr || merge == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and merge are required");
    // `tries` counts writes, not repeats after the first one; zero or less means 5.
    if (tries <= 0) tries = 5;
    ZEBClientTable* current = nullptr;
    ZEBClientStatus s = ZEBClient_Get(c, type, &current, error);
    if (s != ZEBCLIENT_OK) return s;
    // Both are copied out because the table that owns them is freed on the next line.
    std::string rows = ZEBClientTable_Json(current), etag = current->etag;
    ZEBClientTable_Free(current);
    for (int i = 0; i < tries; ++i) {
        char* next = merge(user, rows.c_str());
        // Null from `merge` is its way to stop. Nothing is written in that round, and *out stays
        // null.
        if (next == nullptr) return Fail(error, ZEBCLIENT_STOPPED, 0, "the merge gave up");
        ZEBClientResult* r = nullptr;
        s = ZEBClient_PutJson(c, type, next, etag.c_str(), &r, error);
        // `next` is released with free, so `merge` must return memory from malloc.
        std::free(next);
        // Leaves the loop on success and on any error but a conflict. A conflict without the
        // current rows ends it too, as there is nothing to merge into.
        if (s != ZEBCLIENT_CONFLICT || r == nullptr || !r->hasTable) {
            if (out != nullptr)
                *out = r;
            else
                ZEBClientResult_Free(r);
            return s;
        }
        // Rows and ETag must come from the same answer and be copied before the result is freed
        // below.
        rows = ZEBClientTable_Json(&r->table);
        etag = r->table.etag;
        // The last conflict goes to the caller. With tries = 2, the first conflict (i = 0) is
        // freed and merged again; the second (i = 1) is handed over in *out.
        if (i + 1 == tries && out != nullptr) {
            *out = r;
        } else {
            ZEBClientResult_Free(r);
        }
    }
    // Reached when each try ended in a conflict, so `s` is ZEBCLIENT_CONFLICT.
    return s;
}

// Returns just the row's value, written compactly, and not the object the service wraps it in. The
// row number is not checked here; the service answers for one that does not exist.
ZEBClientStatus ZEBClient_GetRow(ZEBClient* c, const char* type, unsigned row, char** json, ZEBClientError* error) {
    if (c == nullptr || json == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and out are required");
    *json = nullptr;
    try {
        const std::string name = TypeName(type);
        if (name.empty()) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
        Json::Value v;
        Answer a;
        const std::string path = ConfigPath(name) + "/" + std::to_string(row);
        ZEBClientStatus s = Call(c, "GET", path, nullptr, "", v, a, error);
        if (s != ZEBCLIENT_OK) return s;
        // Tests for the member and not for null, so a row whose value is null still counts as an
        // answer.
        if (!v.isMember("value")) return Fail(error, ZEBCLIENT_BAD_ANSWER, 200, Where(c, "GET", path) + "no value");
        *json = Dup(zebclient::Compact(v["value"]));
        return *json != nullptr ? Ok(error) : Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

// Sends the row as the body itself, without the "rows" wrapper of ZEBClient_PutJson. On a conflict
// the result carries the type's whole table, not this row alone.
ZEBClientStatus ZEBClient_PutRow(ZEBClient* c, const char* type, unsigned row, const char* value,
                                 const char* ifMatch, ZEBClientResult** out, ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    if (c == nullptr || value == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and value are required");
    try {
        const std::string name = TypeName(type);
        if (name.empty()) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
        Json::Value parsed;
        if (!zebclient::ParseJson(value, parsed))
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "the row is not JSON");
        return RowsResult(c, "PUT", name, ConfigPath(name) + "/" + std::to_string(row), zebclient::Compact(parsed),
                          ifMatch ? ifMatch : "", out, error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

// Resets one type, or everything when `type` is null.
ZEBClientStatus ZEBClient_Reset(ZEBClient* c, const char* type, ZEBClientError* error) {
    if (c == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client is required");
    try {
        std::string path = "/api/reset";
        if (type != nullptr) {
            const std::string name = TypeName(type);
            // An unknown name must fail here: falling through would leave the path at "/api/reset"
            // and reset every type.
            if (name.empty()) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "unknown record type");
            path = ConfigPath(name) + "/reset";
        }
        Json::Value v;
        Answer a;
        // The body is dropped, but Call still demands a JSON object, so an answer of another kind
        // is reported as an error.
        return Call(c, "POST", path, nullptr, "", v, a, error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

ZEBClientStatus ZEBClient_ExportProfile(ZEBClient* c, char** json, ZEBClientError* error) {
    if (c == nullptr || json == nullptr) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and out are required");
    *json = nullptr;
    try {
        Json::Value v;
        Answer a;
        ZEBClientStatus s = Call(c, "GET", "/api/profile", nullptr, "", v, a, error);
        if (s != ZEBCLIENT_OK) return s;
        *json = Dup(a.body);
        return *json != nullptr ? Ok(error) : Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

// Writes a whole profile or, with a nonzero `dryRun`, has it checked only. No ETag is sent, so the
// write is not tied to an earlier read.
ZEBClientStatus ZEBClient_ImportProfile(ZEBClient* c, const char* profile, int dryRun, ZEBClientResult** out,
                                        ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    if (c == nullptr || profile == nullptr)
        return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and profile are required");
    try {
        Json::Value parsed;
        if (!zebclient::ParseJson(profile, parsed) || !parsed.isObject())
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "the profile is not a JSON object");
        // The method and the path below hang on the same flag and must change together: POST goes
        // with "/api/profile/check", PUT with "/api/profile".
        const char* method = dryRun ? "POST" : "PUT";
        return RowsResult(c, method, "", dryRun ? "/api/profile/check" : "/api/profile", zebclient::Compact(parsed), "",
                          out, error);
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

ZEBClientStatus ZEBClient_Call(ZEBClient* c, const char* command, const char* request, unsigned channel,
                               char** answer, ZEBClientError* error) {
    if (c == nullptr || command == nullptr || answer == nullptr)
        return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client, command and out are required");
    *answer = nullptr;
    try {
        // The name goes into the path unescaped; letting through letters and digits only keeps out
        // '/', '?' and '%', which would alter the path.
        for (const char* p = command; *p != '\0'; ++p)
            if (!((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')))
                return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "a command name is letters and digits");
        std::string body = request != nullptr ? request : "{}";
        Json::Value parsed;
        // Parsed just to catch bad JSON before sending; the caller's text goes out unchanged.
        if (!zebclient::ParseJson(body, parsed)) return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "the request is not JSON");
        std::string path = std::string("/api/commands/") + command;
        // Channel 0 means none and adds no query; channel 2 gives "?channel=2".
        if (channel > 0) path += "?channel=" + std::to_string(channel);
        Json::Value v;
        Answer a;
        ZEBClientStatus s = Call(c, "POST", path, &body, "", v, a, error);
        if (s != ZEBCLIENT_OK) return s;
        *answer = Dup(a.body);
        return *answer != nullptr ? Ok(error) : Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    } catch (...) {
        return Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    }
}

}  // extern "C"

namespace zebclient {
// Gives C++ code the parsed rows without writing and parsing them again. The pointer is borrowed
// and ends with the table.
const Json::Value* RowsJson(const ZEBClientTable* t) { return t != nullptr ? &t->rows : nullptr; }
// For a result from a refusal or a conflict this points to a null JSON value, so test its kind as
// well as the pointer.
const Json::Value* AnswerJson(const ZEBClientResult* r) { return r != nullptr ? &r->answer : nullptr; }
}  // namespace zebclient
