// SPDX-License-Identifier: MIT
#include "service.h"

#include "jsonbody.h"
#include "token.h"

#include <ZEBCatalog.h>
#include <json/json.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace zebd {

namespace {

// Answers the HTTP API by routing requests to the tables, the commands, the event hub and the
// editor's files. The server works through the functions that Handlers returns: Check decides from
// a request's head whether it is served and how large its body may be, then Dispatch picks the
// route from the method and the path's segments, and Config, Profile, Events or Static complete
// the larger ones. Table work comes back as a Tables::Outcome, whose status and error are passed
// on to the client. Event streams outlive their request: an EventStream holds a hub subscription
// until it is closed.
const char* const kCsp =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// The error shape shared by this API: an object with an "error" text. Config adds "path" and
// "pointer" to it when it can name the place in the body.
Json::Value Error(const std::string& message) {
    Json::Value e(Json::objectValue);
    e["error"] = message;
    return e;
}

void Send(http::Response& res, int status, const Json::Value& body) {
    res.status = status;
    res.set_content(Compact(body), "application/json");
}

void SendError(http::Response& res, int status, const std::string& message) {
    Send(res, status, Error(message));
}

// Texts for statuses that come without a message of their own, from this code or from the server
// through the error handler. A status not listed gets the plain "error".
const char* StatusMessage(int status) {
    switch (status) {
        case 400: return "bad request";
        case 401: return "missing or wrong bearer token";
        case 403: return "forbidden";
        case 404: return "unknown route";
        case 405: return "method not allowed";
        case 408: return "request timed out";
        case 411: return "a request body needs a Content-Length";
        case 413: return "request body too large";
        case 414: return "request URI too long";
        case 415: return "unsupported content type: send application/json";
        case 431: return "request headers too large";
        case 500: return "internal error";
        case 503: return "service unavailable";
    }
    return "error";
}

// Cuts a path at its slashes, skipping the first character, which is taken to be the leading
// slash. "/api/config/X/3" gives "api", "config", "X", "3". A trailing slash yields an empty last
// segment, so "/api/records/" has three segments and does not match the route with two.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> out;
    std::size_t at = 1;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        out.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool IsStateChanging(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "DELETE" || method == "PATCH";
}

// Judges by the headers alone, since Check runs before the body is read. A Transfer-Encoding
// counts as a body because its length is not known in advance.
bool HasBody(const http::Request& req) {
    if (req.has_header("Transfer-Encoding")) return true;
    const std::string n = req.get_header_value("Content-Length");
    return !n.empty() && n != "0";
}

bool IsJsonType(const std::string& type) {
    // Parameters are cut off first: "Application/JSON ; charset=utf-8" becomes "application/json"
    // after the trim and the lower-casing. Without a semicolon find gives npos, and substr takes
    // the whole text.
    std::string t = type.substr(0, type.find(';'));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t == "application/json";
}

// Digits only, so no sign or space gets through. The limit of six digits keeps the value at or
// below 999999, which means stoi can neither overflow nor throw. Whether such a row exists is for
// the caller to find out. Also used for the ?channel= parameter.
bool RowIndex(const std::string& text, int& row) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    row = std::stoi(text);
    return true;
}

// The body as JSON; false (with the answer sent) when it is not.
bool Body(const http::Request& req, http::Response& res, Json::Value& out, bool emptyIsNull,
          bool anyRoot = false) {
    // With emptyIsNull a missing body is a null value rather than a parse error; Dispatch uses
    // this for commands that are sent without a parameter.
    if (req.body.empty() && emptyIsNull) {
        out = Json::Value();
        return true;
    }
    std::string why;
    const int parsed = ParseJson(req.body, out, why, anyRoot);
    if (parsed != kParsed) {
        // Running out of memory is not the client's mistake, so it gets 503; a text that does not
        // parse gets 400 with the parser's reason.
        SendError(res, parsed == kNoMemory ? 503 : 400, why);
        return false;
    }
    return true;
}

// HTTP wants an Allow header with each 405. GET routes take HEAD too, though the lists passed here
// name only GET.
void MethodNotAllowed(http::Response& res, const char* allow) {
    res.set_header("Allow", allow);
    SendError(res, 405, std::string("method not allowed; allowed: ") + allow);
}

}  // namespace

// Made before the listener is bound, when the port may still be unknown (port 0). main hands over
// the real one with SetPort before it runs the server; Check needs it for the Host test.
Service::Service(Tables& tables, Commands& commands, EventHub& hub, const WebFiles& web, const Settings& settings,
                 Log& log)
    : m_tables(tables), m_commands(commands), m_hub(hub), m_web(web), m_settings(settings), m_log(log) {}

// Called from main's watcher thread while requests may still be running, and before the server
// itself is stopped. Closing the hub is what ends the open event streams: their Pull then meets
// Closed.
void Service::Stop() {
    m_log.Event(Level::Info, "zebd: stopping: the listener and the event streams are closed");
    m_stopping = true;
    m_hub.Close();
}

// The check and handle functions keep a pointer to this Service, so it must outlive the server
// that holds them; main declares it first for that order of destruction.
http::Handlers Service::Handlers() {
    http::Handlers h;
    h.check = [this](const http::Request& req, http::Response& res, std::size_t& limit) {
        return Check(req, res, limit);
    };
    // Reads are answered on the event loop: the health check and the
    // editor's files need no store, and a table's rows are the snapshot
    // its last commit left (Current waits for no commit). A profile's
    // export, the writes and the commands run on the workers.
    h.quick = [](const http::Request& req) {
        if (req.method != "GET" && req.method != "HEAD") return false;
        // Matches by prefix, so "/api/profile" and all paths that begin with it go to the workers,
        // whatever the method.
        return req.path.compare(0, 12, "/api/profile") != 0;
    };
    h.handle = [this](const http::Request& req, http::Response& res) {
        try {
            Dispatch(req, res);
        } catch (...) {
            // Starts from a blank answer, so that a header set before the exception, such as an
            // ETag or a content type, does not go out with the 500.
            res = http::Response();
            SendError(res, 500, "internal error");
        }
    };
    h.error = [](http::Response& res, int status) { SendError(res, status, StatusMessage(status)); };
    h.finish = [](http::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        // Set only where the route chose nothing: table data must not be kept by a cache, while
        // Static has already asked for "no-cache".
        if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
    };
    return h;
}

// Sees the head of a request and either refuses it, with the answer filled in, or returns true and
// sets the largest body allowed. The order matters: length, Host and token come before anything
// that depends on the route, so a caller without the token learns nothing about the API beyond
// 401. Pages and /health are outside /api and pass without a token.
bool Service::Check(const http::Request& req, http::Response& res, std::size_t& bodyLimit) {
    // Zero until the end, so a refused request, a read or a page allows no body.
    bodyLimit = 0;
    if (req.path.size() > 2048) {
        SendError(res, 414, StatusMessage(414));
        return false;
    }
    // A page on another site may make a browser send requests to a loopback
    // service under a name that resolves to it; only the loopback names are
    // served.
    if (m_settings.loopback) {
        std::string host = req.get_header_value("Host");
        const std::string port = ":" + std::to_string(m_settings.port);
        // Removes the port only if it is our own: on port 8750, "localhost:8750" becomes
        // "localhost" and passes, while "localhost:9000" keeps its port and is refused below.
        if (host.size() > port.size() && host.compare(host.size() - port.size(), port.size(), port) == 0)
            host.resize(host.size() - port.size());
        if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") {
            SendError(res, 403, "unknown Host; use 127.0.0.1 or localhost");
            return false;
        }
    }
    // The bare "/api" is included so that it asks for the token too, although Dispatch has no API
    // route for it. A path such as "/apix" is not part of the API.
    const bool api = req.path.compare(0, 5, "/api/") == 0 || req.path == "/api";
    if (api) {
        // The scheme is matched without regard to case; the token exactly.
        const std::string auth = req.get_header_value("Authorization");
        // "Bearer " has seven characters; asking for more than seven makes sure that substr(7)
        // leaves at least one character of a token.
        const bool bearer = auth.size() > 7 && ::strncasecmp(auth.c_str(), "Bearer ", 7) == 0;
        if (!bearer || !TokenEquals(auth.substr(7), m_settings.token)) {
            res.set_header("WWW-Authenticate", "Bearer realm=\"zebd\"");
            SendError(res, 401, StatusMessage(401));
            return false;
        }
    }
    if (IsStateChanging(req.method)) {
        // Cross-site requests: a browser names the page's origin; only our own is served.
        if (req.has_header("Origin")) {
            const std::string origin = req.get_header_value("Origin");
            const std::string host = req.get_header_value("Host");
            if (origin != "http://" + host && origin != "https://" + host) {
                SendError(res, 403, "cross-origin request refused");
                return false;
            }
        }
        if (HasBody(req) && !req.has_header("Transfer-Encoding") && !IsJsonType(req.get_header_value("Content-Type"))) {
            SendError(res, 415, StatusMessage(415));
            return false;
        }
    }
    // The largest body of each route: none on a read or a page. The
    // transport refuses (413) a longer one before reading any of it.
    if (api && IsStateChanging(req.method))
        bodyLimit = req.path.compare(0, 14, "/api/commands/") == 0 ? m_settings.maxCommandBody : m_settings.maxBody;
    return true;
}

// Runs after Check has let the request through, so nothing here looks at the token again. Each
// branch must fill in res and return; what falls through to the end is an unknown route. HEAD
// takes the same path as GET.
void Service::Dispatch(const http::Request& req, http::Response& res) {
    const std::string& m = req.method;
    const bool get = m == "GET" || m == "HEAD";
    if (req.path == "/health") {
        if (!get) return MethodNotAllowed(res, "GET");
        Json::Value ok(Json::objectValue);
        ok["status"] = "ok";
        return Send(res, 200, ok);
    }
    if (req.path.compare(0, 5, "/api/") != 0) {
        if (get && Static(req, res)) return;
        return SendError(res, 404, StatusMessage(404));
    }
    const std::vector<std::string> seg = Split(req.path);  // "api", ...
    const std::string area = seg.size() > 1 ? seg[1] : "";
    if (area == "records") {
        if (seg.size() == 2) {
            if (!get) return MethodNotAllowed(res, "GET");
            return Send(res, 200, m_tables.Records());
        }
        const IZEBCatalogEntry* e = IZEBCatalog::Find(seg[2].c_str());
        // The null test has to come before e->Name(). The path must also equal the entry's own
        // name, so another spelling that Find might accept does not become a second address for
        // the same schema.
        if (seg.size() == 4 && seg[3] == "schema" && e != nullptr && seg[2] == e->Name()) {
            if (!get) return MethodNotAllowed(res, "GET");
            Json::Value schema;
            if (!e->InputSchema(schema)) return SendError(res, 503, "out of memory");
            return Send(res, 200, schema);
        }
        // Tells an unknown type from a known one with a wrong rest of the path, such as a type
        // without "/schema".
        return SendError(res, 404, e == nullptr ? "unknown record type " + seg[2] : StatusMessage(404));
    }
    if (area == "config") return Config(req, res, seg);
    if (area == "profile") return Profile(req, res, seg);
    if (area == "reset" && seg.size() == 2) {
        if (m != "POST") return MethodNotAllowed(res, "POST");
        // Passes no table, where the reset in Config passes the one it found. The result arrives
        // in out.rows and is sent as "tables".
        const Tables::Outcome out = m_tables.Reset(nullptr);
        if (out.status != 200) return Send(res, out.status, out.error);
        Json::Value body(Json::objectValue);
        body["tables"] = out.rows;
        return Send(res, 200, body);
    }
    if (area == "events" && seg.size() == 2) {
        if (!get) return MethodNotAllowed(res, "GET");
        return Events(req, res);
    }
    if (area == "commands" && seg.size() == 3) {
        if (m != "POST") return MethodNotAllowed(res, "POST");
        // Channel 0 is used when the parameter is missing; an empty "?channel=" is an error. Only
        // the form is checked here, and the number goes on to Commands::Call as it is.
        int channel = 0;
        if (req.has_param("channel") && !RowIndex(req.get_param_value("channel"), channel))
            return SendError(res, 400, "?channel= wants a whole number");
        Json::Value param;
        if (!Body(req, res, param, true, true)) return;
        int status = 200;
        const Json::Value out = m_commands.Call(seg[2], param, channel, status);
        return Send(res, status, out);
    }
    SendError(res, 404, StatusMessage(404));
}

// Serves one table: three segments address the whole of it, and a fourth is "check", "reset" or a
// row number. The If-Match text is handed to the tables unread, empty when the client sent none.
void Service::Config(const http::Request& req, http::Response& res, const std::vector<std::string>& seg) {
    const std::string& m = req.method;
    const bool get = m == "GET" || m == "HEAD";
    if (seg.size() < 3 || seg.size() > 4) return SendError(res, 404, StatusMessage(404));
    Tables::Table* t = m_tables.Find(seg[2]);
    if (t == nullptr) return Send(res, 404, Tables::NoTable(seg[2]));
    const std::string type = seg[2];
    const std::string ifMatch = req.get_header_value("If-Match");
    // A row is read in the record's own JSON form: an object, or for a few
    // records (a time of day) an array.
    const bool arrayRows = Tables::RowsAreArrays(*t);
    const std::string rowKind = arrayRows ? "an array" : "an object";

    // Turns an Outcome into the answer for writes and checks. A row of -1 means the whole table,
    // and the rows are sent as "rows"; otherwise the one row is sent as "value". The ETag goes out
    // before the status is looked at, so a refused write carries it too if the Outcome has one.
    auto answer = [&](const Tables::Outcome& out, int row) {
        if (!out.etag.empty()) res.set_header("ETag", out.etag);
        if (out.status != 200) return Send(res, out.status, out.error);
        Json::Value body(Json::objectValue);
        body["findings"] = out.findings;
        if (row >= 0) {
            body["row"] = row;
            body["value"] = out.rows;
        } else {
            body["rows"] = out.rows;
        }
        Send(res, 200, body);
    };
    // Tests the shape of a whole-table body before the tables see it. On false the answer is
    // already sent. A wrong row is named in two forms: for row 2, "rows[2]" and the JSON Pointer
    // "/rows/2".
    auto rowsOf = [&](Json::Value& body, Json::Value& rows) {
        if (!body.isObject() || !body.isMember("rows") || !body["rows"].isArray()) {
            Json::Value e = Error("the body is an object whose \"rows\" is an array of rows");
            e["path"] = "rows";
            e["pointer"] = "/rows";
            Send(res, 400, e);
            return false;
        }
        rows = body["rows"];
        for (Json::ArrayIndex i = 0; i < rows.size(); ++i)
            if (arrayRows ? !rows[i].isArray() : !rows[i].isObject()) {
                Json::Value e = Error("row " + std::to_string(i) + " is not " + rowKind);
                e["path"] = "rows[" + std::to_string(i) + "]";
                e["pointer"] = "/rows/" + std::to_string(i);
                Send(res, 400, e);
                return false;
            }
        return true;
    };

    if (seg.size() == 3) {
        if (get) {
            // One snapshot serves the whole answer. Calling Current twice could pair the ETag of
            // one commit with the rows of the next.
            const auto snap = m_tables.Current(*t);
            if (!snap) return SendError(res, 503, "out of memory");
            res.set_header("ETag", snap->etag);
            if (req.get_header_value("If-None-Match") == snap->etag) {
                res.status = 304;
                return;
            }
            res.status = 200;
            // The rows are in the snapshot as finished JSON text, so they are joined in without
            // being built and written again. The type needs no escaping because it has just been
            // found as a table's name.
            res.set_content("{\"type\":\"" + type + "\",\"id\":0,\"rows\":" + snap->text + "}", "application/json");
            return;
        }
        if (m != "PUT") return MethodNotAllowed(res, "GET, PUT");
        Json::Value body, rows;
        if (!Body(req, res, body, false) || !rowsOf(body, rows)) return;
        return answer(m_tables.Put(*t, rows, ifMatch, false), -1);
    }
    const std::string& what = seg[3];
    if (what == "check" || what == "reset") {
        if (m != "POST") return MethodNotAllowed(res, "POST");
        if (what == "reset") {
            const Tables::Outcome out = m_tables.Reset(t);
            if (!out.etag.empty()) res.set_header("ETag", out.etag);
            if (out.status != 200) return Send(res, out.status, out.error);
            Json::Value body(Json::objectValue);
            body["type"] = type;
            body["id"] = 0;
            body["rows"] = out.rows;
            return Send(res, 200, body);
        }
        Json::Value body, rows;
        if (!Body(req, res, body, false) || !rowsOf(body, rows)) return;
        // Takes the same path as the PUT above, up to the last argument, which marks this as a
        // check.
        return answer(m_tables.Put(*t, rows, ifMatch, true), -1);
    }
    int row = 0;
    if (!RowIndex(what, row)) return SendError(res, 404, StatusMessage(404));
    if (get) {
        const auto snap = m_tables.Current(*t);
        if (!snap) return SendError(res, 503, "out of memory");
        res.set_header("ETag", snap->etag);
        // Rows count from 0: with 3 rows in use, row 2 is the last and row 3 gets this 404. The
        // ETag is set already, so the client can tell which state of the table lacked the row.
        if (row >= static_cast<int>(snap->rows.size()))
            return SendError(res, 404, "no row " + what + " (the table has " + std::to_string(snap->rows.size()) +
                                           " rows in use)");
        Json::Value body(Json::objectValue);
        body["type"] = type;
        body["id"] = 0;
        body["row"] = row;
        body["value"] = snap->rows[static_cast<Json::ArrayIndex>(row)];
        return Send(res, 200, body);
    }
    if (m != "PUT") return MethodNotAllowed(res, "GET, PUT");
    Json::Value body;
    if (!Body(req, res, body, false)) return;
    if (arrayRows ? !body.isArray() : !body.isObject()) return SendError(res, 400, "the body is one row, " + rowKind);
    // The row number has not been compared with the table's size here; PutRow receives it as the
    // path gave it.
    answer(m_tables.PutRow(*t, row, body, ifMatch), row);
}

// GET exports the profile, PUT imports it, and POST on "/check" runs the same Import with its
// check flag set. The answer to an import holds only the findings.
void Service::Profile(const http::Request& req, http::Response& res, const std::vector<std::string>& seg) {
    const std::string& m = req.method;
    const bool get = m == "GET" || m == "HEAD";
    const bool check = seg.size() == 3 && seg[2] == "check";
    if (seg.size() != 2 && !check) return SendError(res, 404, StatusMessage(404));
    if (seg.size() == 2 && get) {
        Json::Value profile;
        std::string why;
        if (!m_tables.Export(profile, why)) return SendError(res, 503, "export failed: " + why);
        return Send(res, 200, profile);
    }
    if (check ? m != "POST" : m != "PUT") return MethodNotAllowed(res, check ? "POST" : "GET, PUT");
    Json::Value profile;
    if (!Body(req, res, profile, false)) return;
    const Tables::Outcome out = m_tables.Import(profile, check);
    if (out.status != 200) return Send(res, out.status, out.error);
    Json::Value body(Json::objectValue);
    body["findings"] = out.findings;
    Send(res, 200, body);
}

namespace {

// One subscriber's stream: what the hub queued, in the event-stream format,
// after what a resumed stream missed (or its "resync").
class EventStream : public http::Stream {
 public:
    EventStream(EventHub& hub, std::shared_ptr<EventHub::Subscriber> sub, const History* history, std::string first,
                std::uint64_t skip)
        : m_hub(hub), m_sub(std::move(sub)), m_history(history), m_first(std::move(first)), m_skip(skip) {}
    // Close may have run already; its flag makes the second call harmless. Closing here makes sure
    // the subscription ends with the stream. The hub is held by reference and must outlive the
    // stream.
    ~EventStream() override { Close(); }
    void SetWake(std::function<void()> wake) override { m_sub->SetWake(std::move(wake)); }
    // Adds to out whatever is ready and returns false when the stream is over; text added before a
    // false still has to be sent. Pop is given no time to wait, so this never holds up the calling
    // thread for new events, and the wake function tells when to call again.
    bool Pull(std::string& out) override {
        if (!m_started) {
            m_started = true;
            out += m_first;
            m_first.clear();
        }
        for (;;) {
            EventHub::Event e;
            switch (m_sub->Pop(e, std::chrono::milliseconds(0))) {
                case EventHub::Subscriber::Next::Event:
                    // If the replay ended at event 41, queued events 40 and 41 are dropped and 42
                    // is the first one sent.
                    if (e.seq <= m_skip) continue;  // sent in the replay already
                    out += Format(m_history, e);
                    // Bounds what one call collects. The size is tested after adding, so out can
                    // pass 65536 by up to one event.
                    if (out.size() > 65536) return true;  // the rest on the next call
                    continue;
                case EventHub::Subscriber::Next::Timeout:
                    return true;
                case EventHub::Subscriber::Next::Overflowed:
                    // Said before the stream ends, so the client knows to read the tables again.
                    out += "event: overflow\ndata: {}\n\n";
                    return false;
                case EventHub::Subscriber::Next::Closed:
                    return false;
            }
        }
    }
    std::string Heartbeat() const override { return ": ping\n\n"; }
    void Close() override {
        if (m_closed) return;
        m_closed = true;
        // The wake function is taken away before unsubscribing, so the hub has no way left to call
        // into a connection that is going away.
        m_sub->SetWake(nullptr);
        m_hub.Unsubscribe(m_sub);
    }

    static std::string Format(const History* history, const EventHub::Event& e) {
        const std::string id = history != nullptr ? history->Id(e.seq) : std::to_string(e.seq);
        // The data goes on a single "data:" line, so e.data must not contain a line break: a break
        // would end the field, and an empty line the event.
        return "id: " + id + "\nevent: commit\ndata: " + e.data + "\n\n";
    }

 private:
    EventHub& m_hub;
    std::shared_ptr<EventHub::Subscriber> m_sub;
    const History* m_history;
    std::string m_first;
    std::uint64_t m_skip;
    bool m_started = false;
    bool m_closed = false;
};

}  // namespace

void Service::Events(const http::Request& req, http::Response& res) {
    // Subscribed before the answer starts, so every commit after the first
    // bytes of the stream is in it. A stream that resumes (Last-Event-ID)
    // first gets what it missed, or a "resync" when the history cannot
    // tell; the history is read after subscribing, so that nothing falls
    // between the two, and queued events it already covers are skipped.
    auto sub = m_hub.Subscribe();
    const History* history = m_settings.history;
    // Tells the client to wait 1000 ms before it reconnects. The line that begins with a colon is
    // a comment, which clients ignore; it gives the stream its first bytes at once.
    std::string first = "retry: 1000\n: subscribed\n\n";
    std::uint64_t skip = 0;
    const std::string last = req.get_header_value("Last-Event-ID");
    if (history != nullptr && !last.empty()) {  // an empty one names no event
        const History::Replay replay = history->After(last);
        // Taken for a resync as well: a client told to read the tables again has no need of the
        // queued events up to that point.
        skip = replay.lastSeq;
        if (replay.resync) {
            Json::Value why(Json::objectValue);
            why["reason"] = replay.reason;
            // Echoed only when it is a number, never other text a client sent.
            if (last.size() <= 20 && last.find_first_not_of("0123456789") == std::string::npos)
                why["lastEventId"] = last;
            // The ID to resume from once the tables are read again.
            first += "id: " + history->Id(replay.lastSeq) + "\nevent: resync\ndata: " + Compact(why) + "\n\n";
        } else {
            for (const EventHub::Event& e : replay.events) first += EventStream::Format(history, e);
        }
    }
    res.stream = std::make_shared<EventStream>(m_hub, std::move(sub), history, std::move(first), skip);
    res.set_header("Content-Type", "text/event-stream");
    res.set_header("Cache-Control", "no-store");
    // Asks a proxy that knows this header to pass events on as they come instead of collecting
    // them.
    res.set_header("X-Accel-Buffering", "no");
}

// Finds the page through WebFiles and reads it from disk for each request. False means nothing has
// been set in res, and Dispatch answers 404. With "no-cache" a browser may keep the file but has
// to ask again before using it.
bool Service::Static(const http::Request& req, http::Response& res) {
    std::string file, type;
    if (!m_web.Find(req.path, file, type)) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    res.status = 200;
    res.set_header("Content-Security-Policy", kCsp);
    res.set_header("Cache-Control", "no-cache");
    res.set_content(text.str(), type.c_str());
    return true;
}

}  // namespace zebd
