// SPDX-License-Identifier: MIT
// The Python module zebconfig: the catalogue, reading as a device reads
// (normalize, check, diff), the store and the client, each a thin layer over
// the C++ libraries, with their semantics and none of their rules copied.
#include "convert.h"

#include <check.h>
#include <strict_json.h>

#include <ZEBCatalog.h>
#include <ZEBClient.h>
#include <ZEBStore.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <json/json.h>

#include <chrono>
#include <cstring>
#include <shared_mutex>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace py = pybind11;
using zebpy::FromJson;
using zebpy::ToJson;

namespace {

// The exception classes, made at import.
PyObject* g_zebError = nullptr;
// These pointers stay null until PYBIND11_MODULE fills them through NewError; the raising code
// below borrows them without a null check, so it relies on the import having finished.
PyObject* g_conflictError = nullptr;
PyObject* g_damagedError = nullptr;
PyObject* g_storeError = nullptr;
PyObject* g_serviceError = nullptr;
PyObject* g_syntaxError = nullptr;

// Sets the Python error first and then throws error_already_set, which picks up the pending error
// and carries it to the binding boundary. The GIL must be held, so callers raise after their
// gil_scoped_release block has ended.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw py::error_already_set();
}

// JSON the client library handed out (already checked there).
Json::Value Json(const char* text) {
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value v;
    std::string errors;
    const std::size_t n = std::strlen(text);
    // A text that fails to parse becomes a null value instead of an error; callers then find its
    // members missing, and FindingsOf, for example, returns an empty list.
    if (!r->parse(text, text + n, &v, &errors)) return Json::Value();
    return v;
}

// Resolves a type name to its catalogue entry or raises KeyError. Methods call it before
// converting arguments or taking the store's lock, so a misspelt name is reported before anything
// else happens.
const IZEBCatalogEntry& Entry(const std::string& type) {
    const IZEBCatalogEntry* e = IZEBCatalog::Find(type.c_str());
    if (e == nullptr) {
        std::string near;
        // The list of names is built on the failing path alone, as input for the suggestion; an
        // empty suggestion leaves the hint out of the message.
        std::vector<std::string> names;
        for (const IZEBCatalogEntry& x : IZEBCatalog::All()) names.emplace_back(x.Name());
        near = zebcheck::Suggest(type, names);
        Raise(PyExc_KeyError, "unknown record type '" + type + "'" + (near.empty() ? "" : "; did you mean " + near + "?"));
    }
    return *e;
}

// ------------------------------------------------------------- findings

struct Finding {
    // A Finding owns Python objects in old and new_, so it must be created, copied and destroyed
    // with the GIL held.
    std::string kind, pointer, path, message;
    // Both stay unset when the input was a Python object or the finding came as JSON from the
    // store or service.
    std::optional<std::size_t> line, column;
    // The trailing underscore avoids the C++ keyword; Python sees this member as "new".
    py::object old = py::none(), new_ = py::none();
    std::optional<int> row;

    // Also the basis of __eq__, so a member added here takes part in comparing findings.
    py::dict Dict() const {
        py::dict d;
        d["kind"] = kind;
        d["pointer"] = pointer;
        d["path"] = path;
        d["message"] = message;
        d["line"] = line ? py::cast(*line) : py::none();
        d["column"] = column ? py::cast(*column) : py::none();
        d["old"] = old;
        d["new"] = new_;
        // Unlike line and column, which appear as None when unset, the row key is left out
        // altogether, so a finding with a row never equals one without.
        if (row) d["row"] = *row;
        return d;
    }
};

// Converts a finding of the check library; places is null when there is no source text to locate
// it in.
Finding Make(const zebcheck::Finding& f, const zebcheck::TextPositions* places) {
    Finding out;
    out.kind = f.kind;
    out.pointer = f.pointer;
    out.path = f.path;
    out.message = f.message;
    out.old = FromJson(f.before);
    out.new_ = FromJson(f.after);
    // A negative offset marks a finding that has no place in the text, so its line and column stay
    // None.
    if (places != nullptr && f.offset >= 0) {
        const auto at = places->At(f.offset);
        if (at.line > 0) {
            out.line = at.line;
            out.column = at.column;
        }
    }
    return out;
}

// A finding of the service or the store, as JSON.
Finding FromFindingJson(const Json::Value& j) {
    Finding out;
    // A missing member or one of another type reads as an empty string. The lookup is on a const
    // value, which yields null for an absent key and adds nothing.
    auto text = [&](const char* k) { return j[k].isString() ? j[k].asString() : std::string(); };
    out.kind = text("kind");
    out.pointer = text("pointer");
    out.path = text("path");
    out.message = text("message");
    out.old = FromJson(j["before"]);
    out.new_ = FromJson(j["after"]);
    if (j["row"].isInt()) out.row = j["row"].asInt();
    return out;
}

std::vector<Finding> FindingsOf(const Json::Value& list) {
    std::vector<Finding> out;
    // Anything but an array, such as the null of an absent "findings" member, counts as no
    // findings.
    if (list.isArray())
        for (const Json::Value& j : list) out.push_back(FromFindingJson(j));
    return out;
}

// ------------------------------------------------------------- catalogue

py::list Records() {
    py::list out;
    for (const IZEBCatalogEntry& e : IZEBCatalog::All()) {
        py::dict d;
        d["name"] = e.Name();
        d["description"] = e.Description();
        d["title"] = e.Title();
        // A record may have no task; the null is turned into None here, since building a
        // std::string from it would be undefined.
        d["task"] = e.Task() != nullptr ? py::cast(std::string(e.Task())) : py::none();
        d["per_channel"] = e.PerChannel();
        out.append(d);
    }
    return out;
}

py::object Schema(const std::string& type, bool written) {
    const IZEBCatalogEntry& e = Entry(type);
    Json::Value s;
    // Both calls report failure only as false, which is passed on as MemoryError.
    if (!(written ? e.Schema(s) : e.InputSchema(s))) throw std::bad_alloc();
    return FromJson(s);
}

// What a device stores when it reads `input` over a reset record, in the
// written or the lossless form. Input not of the record's JSON kind raises
// ValueError.
Json::Value Stored(const IZEBCatalogEntry& e, const Json::Value& input, bool lossless) {
    Json::Value out;
    std::string why;
    // The reason text tells the two failures apart: kOutOfMemory becomes MemoryError, anything
    // else ValueError, with a general wording when no reason was given.
    if (!zebcheck::Normalize(e, input, out, &why)) {
        if (why == zebcheck::kOutOfMemory) throw std::bad_alloc();
        Raise(PyExc_ValueError, why.empty() ? std::string("not a ") + e.Name() : why);
    }
    if (!lossless) return out;
    IZEBCatalogRecord rec(e);
    // The lossless form needs a pass of its own, because Normalize has already given the written
    // form. Exchange takes a mutable value, hence the copy of input.
    Json::Value scratch, in = input;
    out = Json::Value();
    // The order matters and is kept by the short-circuit: mode 3 resets the record, mode 1 reads
    // the input over it, and only then is it written out. A failure at any step ends the chain.
    if (rec.Get() == nullptr || !rec.Exchange(scratch, 3) || !rec.Exchange(in, 1) || !rec.WriteLossless(out))
        throw std::bad_alloc();
    return out;
}

py::object Defaults(const std::string& type) {
    const IZEBCatalogEntry& e = Entry(type);
    IZEBCatalogRecord rec(e);
    Json::Value scratch, out;
    // Mode 3 resets the record and mode 0 writes it; swapping them would write the record before
    // its defaults are in place.
    if (rec.Get() == nullptr || !rec.Exchange(scratch, 3) || !rec.Exchange(out, 0)) throw std::bad_alloc();
    return FromJson(out);
}

py::object Normalize(const std::string& type, py::handle obj, bool lossless) {
    const IZEBCatalogEntry& e = Entry(type);
    const Json::Value input = ToJson(obj);
    return FromJson(Stored(e, input, lossless));
}

// A text is read strictly, and its findings placed by line and column.
Json::Value Parsed(const std::string& text) {
    Json::Value v;
    zebcheck::StrictError err;
    // Running out of memory is sorted out first, so that it is not reported as a syntax error in
    // the caller's text.
    if (!zebcheck::ParseStrictJson(text, v, err)) {
        if (err.kind == zebcheck::StrictError::kNoMemory) throw std::bad_alloc();
        // The exception is built as an object, not through Raise, because line and column must be
        // attached before it is set; positions that are not above zero become None.
        py::object e = py::reinterpret_borrow<py::object>(g_syntaxError)(zebcheck::StrictErrorText(err));
        e.attr("line") = err.line > 0 ? py::cast(err.line) : py::none();
        e.attr("column") = err.column > 0 ? py::cast(err.column) : py::none();
        PyErr_SetObject(g_syntaxError, e.ptr());
        throw py::error_already_set();
    }
    return v;
}

// Accepts a str or bytes as JSON text and any other object as data. A str is therefore parsed,
// never taken as a JSON string value: the text "5" is checked as the number 5.
std::vector<Finding> Check(const std::string& type, py::handle obj) {
    const IZEBCatalogEntry& e = Entry(type);
    std::string text;
    Json::Value input;
    const bool isText = PyUnicode_Check(obj.ptr()) || PyBytes_Check(obj.ptr());
    // Bytes are copied as they are, while a str is encoded as UTF-8; either way the same buffer
    // later serves to turn offsets into lines and columns.
    if (PyBytes_Check(obj.ptr()))
        text = py::cast<std::string>(py::reinterpret_borrow<py::bytes>(obj));
    else if (isText)
        text = py::cast<std::string>(obj);
    input = isText ? Parsed(text) : ToJson(obj);
    std::vector<zebcheck::Finding> found;
    std::string why;
    // False means the record could not be checked at all; findings about its content come back in
    // found with a true result.
    if (!zebcheck::CheckRecord(e, input, found, &why)) {
        if (why == zebcheck::kOutOfMemory) throw std::bad_alloc();
        Raise(PyExc_ValueError, why);
    }
    std::unique_ptr<zebcheck::TextPositions> places;
    // The position index is built only for text input, and only once the check has succeeded; for
    // objects the null pointer tells Make to leave places out.
    if (isText) places = std::make_unique<zebcheck::TextPositions>(text);
    std::vector<Finding> out;
    for (const zebcheck::Finding& f : found) out.push_back(Make(f, places.get()));
    return out;
}

// Both sides go through Stored first, so the comparison is between what a device would keep.
// Inputs that differ only in something reading removes, such as an unknown member, show no
// difference.
std::vector<Finding> Diff(const std::string& type, py::handle a, py::handle b) {
    const IZEBCatalogEntry& e = Entry(type);
    const Json::Value sa = Stored(e, ToJson(a), false);
    const Json::Value sb = Stored(e, ToJson(b), false);
    std::vector<Finding> out;
    for (const zebcheck::Finding& f : zebcheck::Diff(sa, sb)) out.push_back(Make(f, nullptr));
    return out;
}

// ------------------------------------------------------------- store

class Store {
 public:
    Store(const std::string& path, bool create) : m_path(path) {
        struct stat st;
        // Must be asked before Open, which may create the file; afterwards a new store could not
        // be told from an old one.
        const bool existed = ::stat(path.c_str(), &st) == 0;
        IZEBStore::Options o;
        o.create = create;
        ZEBStoreError err;
        {
            // No Python object is touched inside this block, so other Python threads can run
            // during the file work. The failure is raised after it, when the GIL is back.
            py::gil_scoped_release unlocked;
            m_store = IZEBStore::Open(path, o, &err);
            // A new store holds every record's table, as zebcfg store init makes it.
            if (m_store && !existed)
                for (const IZEBCatalogEntry& e : IZEBCatalog::All())
                    if (m_store->Attach(e, 0, 0, nullptr, &err) == nullptr) {
                        // One table that cannot be attached gives up the whole open: with m_store
                        // empty, the check below raises the error that Attach left in err.
                        m_store.reset();
                        break;
                    }
        }
        if (!m_store) Fail(err);
    }

    std::vector<py::object> Show(const std::string& type) {
        const IZEBCatalogEntry& e = Entry(type);
        Json::Value rows;
        ZEBStoreError err;
        bool ok;
        // Declared outside the inner block so that the shared lock lasts to the end of the method;
        // Close cannot destroy the store while the reference is in use.
        std::shared_lock<std::shared_mutex> held;
        IZEBStore& store = Open(held);
        {
            py::gil_scoped_release unlocked;
            ok = store.Rows(e, 0, rows, &err);
        }
        if (!ok) Fail(err);
        std::vector<py::object> out;
        for (const Json::Value& r : rows) out.push_back(FromJson(r));
        return out;
    }

    // Wraps the rows in a profile with a single table and hands it to Import, so that both ways of
    // writing share one path for the transaction, the findings and the errors.
    std::vector<Finding> Set(const std::string& type, py::handle rows) {
        const IZEBCatalogEntry& e = Entry(type);
        Json::Value list = ToJson(rows);
        // A single row passed as a dict is refused here, before the store is touched; the rows
        // must be in a list even when there is just one.
        if (!list.isArray()) Raise(PyExc_TypeError, "rows are a list of the record's rows");
        Json::Value profile(Json::objectValue);
        profile["format"] = "zebconfig-profile";
        profile["version"] = 1;
        Json::Value table(Json::objectValue);
        table["type"] = e.Name();
        table["id"] = 0;
        table["rows"] = list;
        profile["tables"].append(table);
        // Import takes a Python object, so the profile is converted back. It also takes the lock
        // itself, which is why none is held here.
        return Import(FromJson(profile), true);
    }

    py::object Export(bool withDefaults) {
        Json::Value profile;
        ZEBStoreError err;
        bool ok;
        // The hold is shared, so several calls may be inside the store at once; only Close needs
        // it alone.
        std::shared_lock<std::shared_mutex> held;
        IZEBStore& store = Open(held);
        {
            py::gil_scoped_release unlocked;
            ok = store.Export(profile, withDefaults, &err);
        }
        if (!ok) Fail(err);
        return FromJson(profile);
    }

    // Findings with their pointers from the profile's root; `oneTable`:
    // relative to the row, with the row named, as a table's set gives them.
    std::vector<Finding> Import(py::handle profileObj, bool oneTable = false) {
        // Converted before the lock is taken and the GIL released, since reading Python objects
        // needs the GIL.
        const Json::Value profile = ToJson(profileObj);
        Json::Value findings(Json::arrayValue);
        ZEBStoreError err;
        bool ok;
        std::shared_lock<std::shared_mutex> held;
        IZEBStore& store = Open(held);
        {
            py::gil_scoped_release unlocked;
            ok = store.Import(profile, &findings, &err);
        }
        // A bad profile is let through, because its findings are still to be attached to the
        // exception below; other failures have nothing to add and raise at once.
        if (!ok && err.code != ZEBSTORE_BAD_PROFILE) Fail(err);
        std::vector<Finding> out = FindingsOf(findings);
        if (oneTable)
            for (Finding& f : out) {
                // With the 15 characters of this prefix, "/tables/0/rows/2/Enable" is searched for
                // a slash from the "2" on and becomes "/Enable", while "/tables/0/rows/2" has no
                // further slash and becomes empty, meaning the row itself.
                const std::string prefix = "/tables/0/rows/";
                if (f.pointer.compare(0, prefix.size(), prefix) == 0) {
                    std::size_t end = f.pointer.find('/', prefix.size());
                    f.pointer = end == std::string::npos ? "" : f.pointer.substr(end);
                    // The path is cut after the first "].", so "a[2].b[1].c" becomes "b[1].c" and
                    // later indexes survive; without that mark the finding is about the row and
                    // the path is empty.
                    const std::size_t dot = f.path.find("].");
                    f.path = dot == std::string::npos ? "" : f.path.substr(dot + 2);
                }
            }
        // The findings are attached after the trimming above, so the exception carries them in the
        // same form as a successful return.
        if (!ok) {
            py::object e = py::reinterpret_borrow<py::object>(g_storeError)(err.message);
            e.attr("findings") = py::cast(out);
            PyErr_SetObject(g_storeError, e.ptr());
            throw py::error_already_set();
        }
        return out;
    }

    void Reset(std::optional<std::string> type) {
        // No type gives a null entry, which resets every table. The name is resolved before the
        // lock is taken.
        const IZEBCatalogEntry* e = type ? &Entry(*type) : nullptr;
        ZEBStoreError err;
        bool ok;
        std::shared_lock<std::shared_mutex> held;
        IZEBStore& store = Open(held);
        {
            py::gil_scoped_release unlocked;
            ok = store.Reset(e, -1, &err);
        }
        if (!ok) Fail(err);
    }

    std::vector<std::string> Verify() {
        std::vector<std::string> problems;
        ZEBStoreError err;
        bool ok;
        std::shared_lock<std::shared_mutex> held;
        IZEBStore& store = Open(held);
        {
            py::gil_scoped_release unlocked;
            ok = store.Verify(&problems, &err);
        }
        // Damage that was found is a result, not an error: the list is returned even though the
        // call failed. Only a failure with nothing to list raises.
        if (!ok && problems.empty()) Fail(err);
        return problems;
    }

    void Close() {
        // The GIL has to go before the wait for the exclusive lock. A call that holds the shared
        // lock needs the GIL to finish, so waiting with it held would deadlock. On return the lock
        // is dropped first and the GIL taken back after.
        py::gil_scoped_release unlocked;
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        m_store.reset();
    }
    bool Closed() const { return !m_store; }
    const std::string& Path() const { return m_path; }

 private:
    // The open store, held (shared) until the lock is dropped; a closed
    // store raises. Called with the GIL held.
    IZEBStore& Open(std::shared_lock<std::shared_mutex>& lock) {
        {
            // Close may hold the mutex for a while, so the GIL is given up during this wait as
            // well.
            py::gil_scoped_release unlocked;
            lock = std::shared_lock<std::shared_mutex>(m_mutex);
        }
        // Tested only once the lock is held, because Close may have run during the wait. When this
        // raises, unwinding drops the lock in the caller's variable.
        if (!m_store) Raise(g_storeError, m_path + ": the store is closed");
        return *m_store;
    }
    // Maps a store error to a Python exception and never returns. Call it with the GIL held.
    [[noreturn]] void Fail(const ZEBStoreError& err) {
        PyObject* type = err.code == ZEBSTORE_DAMAGED || err.code == ZEBSTORE_NOT_DATABASE ? g_damagedError : g_storeError;
        if (err.code == ZEBSTORE_NO_MEMORY) throw std::bad_alloc();
        // One code covers two cases, told apart by the message: with "no such" in it the error
        // stays a StoreError, otherwise it becomes FileNotFoundError. Rewording the library's
        // message would change the exception type.
        if (err.code == ZEBSTORE_NOT_FOUND && err.message.find("no such") == std::string::npos)
            Raise(PyExc_FileNotFoundError, err.message);
        Raise(type, err.message);
    }

    std::string m_path;
    std::shared_mutex m_mutex;  // shared by calls, exclusive for Close
    // Empty means closed; methods that work on the store reach it through Open, which checks this
    // under the lock.
    std::unique_ptr<IZEBStore> m_store;
};

// ------------------------------------------------------------- client

struct ClientFree {
    // Lets unique_ptr release the handle through the C interface that created it.
    void operator()(ZEBClient* c) const { ZEBClient_Free(c); }
};

class Client {
 public:
    Client(const std::string& url, std::optional<std::string> token, std::optional<std::string> tokenFile,
           double timeout) {
        ZEBClientOptions o;
        // Fills in the defaults first, so that the fields not assigned below have defined values.
        ZEBClientOptions_Init(&o);
        // The options borrow these strings; the constructor's parameters keep them alive until
        // ZEBClient_New has returned.
        o.url = url.c_str();
        o.token = token ? token->c_str() : nullptr;
        o.token_file = tokenFile ? tokenFile->c_str() : nullptr;
        // Seconds become milliseconds, so 2.5 gives 2500; zero or a negative value keeps the
        // default set by ZEBClientOptions_Init.
        if (timeout > 0) o.timeout_ms = static_cast<long>(timeout * 1000);
        ZEBClient* c = nullptr;
        ZEBClientError err{};
        if (ZEBClient_New(&o, &c, &err) != ZEBCLIENT_OK) Fail(err);
        m_client.reset(c);
        m_url = url;
    }

    py::tuple Get(const std::string& type) {
        const IZEBCatalogEntry& e = Entry(type);
        ZEBClientTable* t = nullptr;
        ZEBClientError err{};
        ZEBClientStatus s;
        {
            py::gil_scoped_release unlocked;
            s = ZEBClient_Get(m_client.get(), e.Name(), &t, &err);
        }
        if (s != ZEBCLIENT_OK) Fail(err);
        // The ETag is copied and the rows are converted before the table is freed, since both are
        // read out of it.
        const std::string etag = ZEBClientTable_ETag(t);
        py::object rows = FromJson(*zebclient::RowsJson(t));
        ZEBClientTable_Free(t);
        return py::make_tuple(rows, etag);
    }

    py::tuple Put(const std::string& type, py::handle rows, std::optional<std::string> ifMatch) {
        const IZEBCatalogEntry& e = Entry(type);
        // The rows are turned into text while the GIL is held; the request below then works on C++
        // data alone.
        const std::string text = Compact(ToJson(rows));
        ZEBClientResult* r = nullptr;
        ZEBClientError err{};
        ZEBClientStatus s;
        {
            py::gil_scoped_release unlocked;
            // Without if_match a null pointer is passed, and the write is not guarded by an ETag.
            s = ZEBClient_PutJson(m_client.get(), e.Name(), text.c_str(), ifMatch ? ifMatch->c_str() : nullptr, &r, &err);
        }
        // Taken into ownership straight after the call, so the result is freed on each way out,
        // including the exceptions thrown below.
        std::unique_ptr<ZEBClientResult, void (*)(ZEBClientResult*)> result(r, ZEBClientResult_Free);
        if (s == ZEBCLIENT_CONFLICT) {
            // On a conflict the result carries the service's current table, which goes into the
            // exception so that the caller can merge and retry without another get. If there is
            // none, etag is None.
            const ZEBClientTable* cur = ZEBClientResult_Table(result.get());
            Json::Value current;
            if (cur != nullptr) current = *zebclient::RowsJson(cur);
            py::object ex = py::reinterpret_borrow<py::object>(g_conflictError)(err.message);
            ex.attr("rows") = FromJson(current);
            ex.attr("etag") = cur != nullptr ? py::cast(std::string(ZEBClientTable_ETag(cur))) : py::none();
            PyErr_SetObject(g_conflictError, ex.ptr());
            throw py::error_already_set();
        }
        // The result goes along so that Fail can read the findings from it; it is freed
        // afterwards, as the exception unwinds.
        if (s != ZEBCLIENT_OK) Fail(err, result.get());
        // A reference into the result, so it must be converted before result goes out of scope.
        const Json::Value& answer = *zebclient::AnswerJson(result.get());
        return py::make_tuple(FromJson(answer["rows"]), py::cast(FindingsOf(answer["findings"])));
    }

    py::object Call(const std::string& command, py::handle request, unsigned channel) {
        // No request is sent as an empty object, so the command always gets a JSON body.
        const std::string body = request.is_none() ? "{}" : Compact(ToJson(request));
        char* answer = nullptr;
        ZEBClientError err{};
        ZEBClientStatus s;
        {
            py::gil_scoped_release unlocked;
            s = ZEBClient_Call(m_client.get(), command.c_str(), body.c_str(), channel, &answer, &err);
        }
        if (s != ZEBCLIENT_OK) Fail(err);
        // Parsed into a value of its own before the text is freed.
        const Json::Value v = Json(answer);
        ZEBClient_FreeText(answer);
        return FromJson(v);
    }

    // Lends the handle to Events; the Client still owns it.
    ZEBClient* Handle() { return m_client.get(); }

    // Static, because Events raises through it too. Memory and argument errors become MemoryError
    // and ValueError; the rest become ServiceError with its details attached.
    [[noreturn]] static void Fail(const ZEBClientError& err, const ZEBClientResult* r = nullptr) {
        if (err.status == ZEBCLIENT_NO_MEMORY) throw std::bad_alloc();
        if (err.status == ZEBCLIENT_BAD_ARGUMENT) Raise(PyExc_ValueError, err.message);
        py::object e = py::reinterpret_borrow<py::object>(g_serviceError)(std::string(err.message));
        e.attr("status") = ZEBClient_StatusName(err.status);
        e.attr("http") = err.http;
        std::vector<Finding> findings;
        // Only Put has a result to pass; for other calls the findings are an empty list, so the
        // attribute exists on every ServiceError.
        if (r != nullptr) {
            const Json::Value answer = Json(ZEBClientResult_Json(r));
            findings = FindingsOf(answer["findings"]);
        }
        e.attr("findings") = py::cast(findings);
        PyErr_SetObject(g_serviceError, e.ptr());
        throw py::error_already_set();
    }

    static std::string Compact(const Json::Value& v) {
        Json::StreamWriterBuilder b;
        // An empty indentation makes the writer put everything on one line; emitUTF8 keeps
        // non-ASCII text as it is instead of escaping it.
        b["indentation"] = "";
        b["emitUTF8"] = true;
        return Json::writeString(b, v);
    }

 private:
    std::unique_ptr<ZEBClient, ClientFree> m_client;
    std::string m_url;
};

// Commit events as an iterator that resumes across reconnects; polls in
// short slices with the GIL released, so that Ctrl-C reaches Python.
class Events {
 public:
    Events(py::object client, std::optional<std::vector<std::string>> types) : m_owner(std::move(client)) {
        Client& c = m_owner.cast<Client&>();
        // Unknown names raise KeyError here, before subscribing. An empty list leaves the set
        // empty and so filters nothing, just like None.
        if (types)
            for (const std::string& t : *types) m_types.insert(Entry(t).Name());
        ZEBClientError err{};
        if (ZEBClient_Subscribe(c.Handle(), nullptr, nullptr, &m_events, &err) != ZEBCLIENT_OK) Client::Fail(err);
    }
    ~Events() { Close(); }
    void Close() {
        // The null check makes a second close do nothing, so an explicit close and the destructor
        // can both run.
        if (m_events != nullptr) {
            py::gil_scoped_release unlocked;
            ZEBClientEvents_Free(m_events);
            m_events = nullptr;
        }
    }
    py::dict Next() {
        // A closed iterator simply ends.
        if (m_events == nullptr) throw py::stop_iteration();
        for (;;) {
            ZEBClientEvent ev{};
            ZEBClientError err{};
            ZEBClientStatus s;
            {
                py::gil_scoped_release unlocked;
                // Waits at most 200 ms per round; a timeout only goes round the loop again, which
                // gives the signal check below its regular turn.
                s = ZEBClientEvents_Poll(m_events, &ev, 200, &err);
            }
            // Needs the GIL, hence its place after the block. A nonzero result means that a signal
            // handler raised, for example KeyboardInterrupt, and that exception is passed on.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (s == ZEBCLIENT_TIMEOUT) continue;
            // Any status other than success or a timeout ends the iteration without an exception.
            if (s != ZEBCLIENT_OK) throw py::stop_iteration();
            if (std::strcmp(ev.kind, "connected") == 0) continue;
            const Json::Value data = Json(ev.data);
            // The filter applies to commits alone: with types given, a commit of another type, or
            // one without a type name, is skipped, while a "resync" event still reaches the
            // caller.
            if (!m_types.empty() && std::strcmp(ev.kind, "commit") == 0 &&
                (!data["type"].isString() || m_types.count(data["type"].asString()) == 0))
                continue;
            py::dict d;
            d["event"] = std::string(ev.kind);
            d["id"] = ev.id;
            d["data"] = FromJson(data);
            return d;
        }
    }

 private:
    py::object m_owner;  // keeps the client alive while the iterator is
    // Null once closed.
    ZEBClientEvents* m_events = nullptr;
    std::set<std::string> m_types;
};

// Creates an exception class and publishes it in the module. The module takes a reference of its
// own; the one returned stays in the global for as long as the process runs.
PyObject* NewError(py::module_& m, const char* name, PyObject* base, const char* doc) {
    const std::string full = std::string("zebconfig.") + name;
    PyObject* type = PyErr_NewExceptionWithDoc(full.c_str(), doc, base, nullptr);
    if (type == nullptr) throw py::error_already_set();
    m.add_object(name, py::handle(type));
    return type;
}

}  // namespace

PYBIND11_MODULE(zebconfig, m) {
    m.doc() =
        "The recorder's configuration as a device reads it: the catalogue of records, normalize, check and diff "
        "with the library's own rules, the store (ZEBStore) and a client of the configuration service (zebd).";

    // Bases come before the classes derived from them, as NewError needs the finished base:
    // ZebError first, StoreError before DamagedStoreError, ServiceError before ConflictError.
    // Catching a base also catches what derives from it.
    g_zebError = NewError(m, "ZebError", PyExc_Exception, "The base of every zebconfig error.");
    g_syntaxError = NewError(m, "JsonSyntaxError", g_zebError,
                             "A text that is not strict JSON; .line and .column name the first fault.");
    g_storeError = NewError(m, "StoreError", g_zebError, "A store that cannot serve the call (in use, I/O, closed).");
    g_damagedError = NewError(m, "DamagedStoreError", g_storeError,
                              "A store file that is damaged or not a store; nothing was changed.");
    g_serviceError = NewError(m, "ServiceError", g_zebError,
                              "The service refused or could not answer; .status, .http and .findings say more.");
    g_conflictError = NewError(m, "ConflictError", g_serviceError,
                               "A write refused as stale: .rows and .etag are the current state.");

    // No constructor is bound, so Python code receives findings but cannot make them, and the
    // members are read-only.
    py::class_<Finding>(m, "Finding",
                        "What reading a configuration as a device does changes or ignores (or, for diff, where two "
                        "differ): kind, pointer (RFC 6901), path, message, line and column (when read from a "
                        "text), old and new values with secrets hidden.")
        .def_readonly("kind", &Finding::kind)
        .def_readonly("pointer", &Finding::pointer)
        .def_readonly("path", &Finding::path)
        .def_readonly("message", &Finding::message)
        .def_readonly("line", &Finding::line)
        .def_readonly("column", &Finding::column)
        .def_readonly("old", &Finding::old)
        .def_readonly("new", &Finding::new_)
        .def_readonly("row", &Finding::row)
        .def("to_dict", &Finding::Dict, "The finding as a dict.")
        .def("__eq__", [](const Finding& a, const Finding& b) { return a.Dict().equal(b.Dict()); })
        .def("__repr__", [](const Finding& f) {
            return "Finding(" + f.kind + ", " + (f.path.empty() ? "(root)" : f.path) + ": " + f.message + ")";
        })
        .def("__str__", [](const Finding& f) { return (f.path.empty() ? "(root)" : f.path) + ": " + f.message; });

    m.def("records", &Records,
          "Every record type: a list of dicts with name, description, title, task and per_channel.");
    m.def("schema", &Schema, py::arg("type"), py::arg("written") = false,
          "The JSON Schema of a record: what a correct file may hold (the input schema), or with written=True "
          "the form a device writes.");
    m.def("defaults", &Defaults, py::arg("type"), "The record after a factory reset, in its written form.");
    m.def("normalize", &Normalize, py::arg("type"), py::arg("obj"), py::arg("lossless") = false,
          "What a device stores when it reads obj (a dict, or a list for the time of day): reset, read, write. "
          "Unknown members are dropped, numbers clamped, wrong types replaced. lossless=True keeps emptied texts "
          "as \"\".");
    m.def("check", &Check, py::arg("type"), py::arg("obj_or_text"),
          "The findings of reading obj_or_text (a dict, or a JSON text, whose findings then carry line and "
          "column) as a device reads it, as `zebcfg check --format json` gives them. A text that is not strict "
          "JSON raises JsonSyntaxError.");
    m.def("diff", &Diff, py::arg("type"), py::arg("a"), py::arg("b"),
          "Where a and b differ once both are read as a device reads them: findings of kind differs, added, "
          "removed.");

    py::class_<Store>(m, "Store",
                      "A store file (ZEBStore), held by this object until close() or the end of a with block; "
                      "another opener meanwhile gets StoreError.")
        .def(py::init<const std::string&, bool>(), py::arg("path"), py::arg("create") = false,
             "Opens the store at path; create=True makes a new one (with every record's table) when there is "
             "none. A damaged file raises DamagedStoreError and is left as it is.")
        .def("show", &Store::Show, py::arg("type"), "The committed rows of a type's table, as a list of dicts.")
        .def("set", &Store::Set, py::arg("type"), py::arg("rows"),
             "Replaces the rows of a type's table in one commit, read as a device reads them; the findings "
             "say what reading changed. Rows that cannot be read raise StoreError and change nothing.")
        .def("export", &Store::Export, py::arg("with_defaults") = false, "The profile of the whole store (a dict).")
        .def("import_", &Store::Import, py::arg("profile"), py::arg("one_table") = false,
             "Applies a profile in one transaction, or nothing (StoreError with .findings); returns findings.")
        .def("reset", &Store::Reset, py::arg("type") = py::none(), "Factory reset of one type, or of every table.")
        .def("verify", &Store::Verify, "The problems found (an empty list: the store is sound).")
        .def("close", &Store::Close, "Releases the store; later calls raise StoreError.")
        .def_property_readonly("closed", &Store::Closed)
        .def_property_readonly("path", &Store::Path)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Store& s, py::args) {
            // Returning false lets an exception raised inside the with block carry on after the
            // store is closed.
            s.Close();
            return false;
        });

    py::class_<Client>(m, "Client",
                       "A client of a recorder's configuration service (zebd). The token is given, or read from "
                       "token_file, or from ZEB_TOKEN. Safe to share between threads; the GIL is released while "
                       "it waits.")
        .def(py::init<const std::string&, std::optional<std::string>, std::optional<std::string>, double>(),
             py::arg("url"), py::arg("token") = py::none(), py::arg("token_file") = py::none(),
             py::arg("timeout") = 30.0)
        .def("get", &Client::Get, py::arg("type"), "The table's rows and their ETag: (rows, etag).")
        .def("put", &Client::Put, py::arg("type"), py::arg("rows"), py::arg("if_match") = py::none(),
             "Writes the rows (guarded by if_match): (rows as stored, findings). A stale if_match raises "
             "ConflictError with the current rows and etag.")
        .def("call", &Client::Call, py::arg("command"), py::arg("request") = py::none(), py::arg("channel") = 0,
             "Runs a typed command (GetSYSCfg, SetStreamCfg, ...) and returns the device's answer.")
        .def(
            "events",
            [](py::object self, std::optional<std::vector<std::string>> types) {
                // The Python object itself is passed, not a Client reference, so that Events can
                // keep it alive.
                return std::make_unique<Events>(self, types);
            },
            py::arg("types") = py::none(),
            "An iterator of commit events ({'event', 'id', 'data'}) that reconnects and resumes by itself; an "
            "event 'resync' says events may have been missed: read the tables again.");

    // Has no constructor of its own in Python; instances come from Client.events.
    py::class_<Events>(m, "Events")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &Events::Next)
        .def("close", &Events::Close)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Events& e, py::args) {
            e.Close();
            return false;
        });
}
