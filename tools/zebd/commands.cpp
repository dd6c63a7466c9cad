// SPDX-License-Identifier: MIT
#include "commands.h"

#include "check.h"
#include "jsonbody.h"

#include <ZEBCatalog.h>
#include <ZEBCommandCatalog.h>
#include <json/json.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zebd {

namespace {

// The commands that carry a profile (ZEBCFG_PROFILE_IE) rather than a record.
bool IsProfile(const IZEBCommandEntry& e) { return e.Record() == nullptr; }
// Commands are told apart by name here, so a profile command with a different name takes the
// import branch in Run.
bool IsExport(const IZEBCommandEntry& e) { return std::strcmp(e.Name(), "ExportProfile") == 0; }
// Profile commands are shut out because their Record() is null, and the set branches go on to use
// the record's catalog entry.
bool IsSet(const IZEBCommandEntry& e) { return e.RecordIsRequest() && !IsProfile(e); }

// The row a command reads or writes: the channel for a record kept per
// channel, else row 0.
int RowOf(const IZEBCommandEntry& e, long long channel) {
    // Needs a command with a record, since Record() is dereferenced. Channel 2 gives row 2 for a
    // per-channel record and row 0 for the others.
    return e.Record()->PerChannel() ? static_cast<int>(channel) : 0;
}

// A heap copy for a record's text (freed by the record with free()).
char* HeapText(const std::string& text) {
    // malloc rather than new, because the owner releases the text with free(). The extra byte
    // holds the terminating NUL; a null return means out of memory.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

Json::Value Error(const std::string& message) {
    Json::Value e(Json::objectValue);
    e["error"] = message;
    return e;
}

}  // namespace

// One queued call. The job owns one reference to cmd, released by whoever takes the job off the
// queue: a worker, or the destructor for what is left over.
struct Commands::Job {
    IZEBCommand* cmd;
    const IZEBCommandEntry* entry;
    int channel;
};

const std::vector<std::string>& Commands::Names() {
    // Built once on the first call; the language makes the initialisation of a local static
    // thread-safe, so concurrent callers need no lock.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const IZEBCommandEntry& e : IZEBCommandCatalog::All()) all.push_back(e.Name());
        return all;
    }();
    return names;
}

Commands::Commands(Tables& tables, int workers, int timeoutMs, int delayMs)
    : m_tables(tables), m_timeoutMs(timeoutMs), m_delayMs(delayMs) {
    // The threads start in the constructor body, when the mutex, queue and stop flag they use have
    // all been initialised.
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { Worker(); });
}

Commands::~Commands() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
    // Joining comes before the queue is drained: once the workers are gone, nobody else takes jobs
    // and the loop below can do without the mutex.
    for (auto& t : m_workers) t.join();
    // Commands nobody took up are finished as expired.
    for (Job* job : m_queue) {
        job->cmd->Finish(kExpired);
        job->cmd->Release();
        delete job;
    }
}

void Commands::Worker() {
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Stop wins over waiting jobs. The worker leaves them in the queue, and the destructor
            // finishes them.
            if (m_stop) return;
            job = m_queue.front();
            m_queue.pop_front();
        }
        // The delay is spent outside the lock, so other workers can take jobs meanwhile, and
        // before the time-out check. With a delay of 500 ms and a time-out of 200 ms, Call has
        // already answered 504 when the worker gets here.
        if (m_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        if (job->cmd->CheckTimeout())
            job->cmd->Finish(kExpired);
        else
            Run(*job);
        // Drops the reference Call took for the worker. If Call has given up waiting, this may be
        // the last one, so the command must not be touched afterwards.
        job->cmd->Release();
        delete job;
    }
}

// Fills the command's output parameters first and calls Finish last, because Finish is what lets
// the waiting Call read them.
void Commands::Run(Job& job) {
    IZEBCommand* c = job.cmd;
    const IZEBCommandEntry& e = *job.entry;
    void* rec = e.RecordParam(c);
    int error = 0;
    if (IsProfile(e) && IsExport(e)) {
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(rec);
        Json::Value profile;
        std::string why;
        ZEBStoreError err;
        if (!m_tables.Store().Export(profile, ie->Value == 1, &err)) {
            error = Tables::kNoMemory;
        } else {
            const std::string text = Compact(profile);
            char* copy = HeapText(text);
            if (copy == nullptr) {
                error = Tables::kNoMemory;
            } else {
                // The request may have brought a Text of its own, so the old buffer is freed
                // before the copy replaces it. On the failure paths above, the old text stays in
                // place and owned by the record.
                std::free(ie->Text);
                ie->Text = copy;
                e.SetNumberParam(c, static_cast<long long>(text.size()));
            }
        }
    } else if (IsProfile(e)) {
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(rec);
        Json::Value profile;
        std::string why;
        // A missing Text is parsed as an empty string, so the parser never gets a null pointer.
        if (ParseJson(ie->Text != nullptr ? ie->Text : "", profile, why) != 0) {
            error = kBadProfile;
        } else {
            const Tables::Outcome out = m_tables.Import(profile, ie->Value == 1);
            // Set before the status is looked at, so a refused import also reports how many
            // findings it had.
            e.SetNumberParam(c, static_cast<long long>(out.findings.size()));
            // Status 200 leaves the error at 0, 400 becomes -8, and any other status counts as
            // rows not stored.
            if (out.status != 200) error = out.status == 400 ? static_cast<int>(kBadProfile) : static_cast<int>(Tables::kNotStored);
        }
    } else if (IsSet(e)) {
        const int row = RowOf(e, job.channel);
        error = m_tables.WriteRecord(e.RecordType(), row, rec);
        // The row is reported whether or not the write succeeded; the caller tells the two apart
        // by the error.
        e.SetNumberParam(c, row);
    } else {
        // A read takes its channel from the command's integer input, not from job.channel, which
        // matters to the set commands alone.
        error = m_tables.ReadRecord(e.RecordType(), RowOf(e, e.NumberParam(c)), rec);
    }
    c->Finish(error);
}

Json::Value Commands::Call(const std::string& name, const Json::Value& param, int channel, int& status) {
    const IZEBCommandEntry* entry = IZEBCommandCatalog::Find(name.c_str());
    if (entry == nullptr) {
        status = 404;
        Json::Value e = Error("unknown command " + name);
        return e;
    }
    const IZEBCommandEntry& command = *entry;
    IZEBCommand* c = command.Create(static_cast<unsigned>(m_timeoutMs));
    if (c == nullptr) {
        // An answer callers must expect besides 200, 400, 404 and 504: the command object could
        // not be created.
        status = 503;
        return Error("out of memory");
    }
    Json::Value findings(Json::arrayValue);
    // Used by the read commands alone. A set command accepts {} but refuses null, as its parameter
    // must be an object.
    const bool empty = param.isNull() || (param.isObject() && param.empty());
    const char* type = command.RecordType();
    if (IsProfile(command)) {
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(command.RecordParam(c));
        if (!param.isObject()) {
            c->Release();
            status = 400;
            return Error("the parameter of " + name + " is an object {\"Value\": n, \"Text\": \"...\"}");
        }
        static const char kValue[] = "Value", kText[] = "Text";
        // find takes the key as a begin and end pointer, hence the -1 for the NUL. It returns null
        // for an absent key, which keeps "absent" apart from "present with the wrong type".
        const Json::Value* v = param.find(kValue, kValue + sizeof kValue - 1);
        const Json::Value* t = param.find(kText, kText + sizeof kText - 1);
        // Value must fit the 16-bit field it is cast to below: 65535 passes, while 65536, -1 and
        // an explicit null are answered with 400.
        if ((v != nullptr && (!v->isUInt() || v->asUInt() > 65535)) || (t != nullptr && !t->isString())) {
            c->Release();
            status = 400;
            Json::Value e = Error("\"Value\" is a whole number 0..65535 and \"Text\" a string");
            return e;
        }
        ie->Value = v != nullptr ? static_cast<u16>(v->asUInt()) : 0;
        if (t != nullptr) ie->Text = HeapText(t->asString());
    } else if (IsSet(command)) {
        if (!param.isObject()) {
            c->Release();
            status = 400;
            return Error(std::string("the parameter of ") + name + " is a " + type + " object");
        }
        const IZEBCatalogEntry* e = command.Record();
        Json::Value copy = param;
        std::vector<zebcheck::Finding> found;
        std::string why;
        // Findings do not stop the call here. They are collected for the answer, and the record is
        // still filled and queued.
        zebcheck::CheckRecord(*e, param, found, &why);
        for (const auto& f : found) findings.append(zebcheck::ToJson(f));
        void* rec = command.RecordParam(c);
        Json::Value none;
        e->Exchange(none, rec, 3);
        e->Exchange(copy, rec, 1);
    } else if (!empty) {
        // The range spans both signed and unsigned 32-bit values: -1 and 4294967295 pass,
        // 4294967296 does not. The type tests come first, so asInt64 is not called on a value it
        // cannot convert.
        if (!param.isIntegral() || !param.isInt64() || param.asInt64() < INT_MIN || param.asInt64() > UINT_MAX) {
            c->Release();
            status = 400;
            return Error("the parameter of " + name + " is a whole number (the channel), {} or empty for 0");
        }
        command.SetNumberParam(c, param.asInt64());
    }

    c->Start(++m_sn);
    // Must happen before the job is queued. A worker could otherwise finish and release the
    // command while this thread is still waiting on it.
    c->AddRef();  // the worker's
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(new Job{c, &command, channel});
    }
    m_cv.notify_one();

    Json::Value out(Json::objectValue);
    // Two cases end in 504: the wait ran out, or a worker found the command expired. In the first
    // a worker may still be running it, so a set or import can take effect after this answer; the
    // worker's own reference keeps the command alive.
    if (c->Wait(static_cast<unsigned>(m_timeoutMs)) != 0 || c->GetError() == kExpired) {
        c->Release();
        status = 504;
        return Error(name + " timed out after " + std::to_string(m_timeoutMs) + " ms");
    }
    status = 200;
    out["error"] = c->GetError();
    if (IsProfile(command)) {
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(command.RecordParam(c));
        out["response"] = static_cast<Json::UInt>(command.NumberParam(c));
        Json::Value p(Json::objectValue);
        p["Value"] = ie->Value;
        p["Text"] = ie->Text != nullptr ? ie->Text : "";
        out["profile"] = p;
    } else if (IsSet(command)) {
        out["response"] = static_cast<Json::Int64>(command.NumberParam(c));
        out["findings"] = findings;
    } else if (c->GetError() == 0) {
        Json::Value rec(Json::objectValue);
        command.Record()->Exchange(rec, command.RecordParam(c), 0);
        out["response"] = rec;
    } else {
        // After a failed read the response is null, so the contents of a record that was not read
        // are not shown as data.
        out["response"] = Json::Value();
    }
    // Everything the answer needs has been copied into out by now; the record and its Text may go
    // with this reference.
    c->Release();
    return out;
}

}  // namespace zebd
