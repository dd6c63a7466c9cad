#include "commands.h"

#include "check.h"
#include "jsonbody.h"

#include <ZEBCatalog.h>
#include <json/json.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace zebd {

namespace {

enum Code {
    kGetChanURI, kGetSYSInfo, kGetSYSCfg, kSetSYSCfg, kGetOSDInfo, kSetOSDInfo,
    kGetStreamCfg, kSetStreamCfg, kGetStreamVideoABI, kGetEncodeABI, kImportProfile, kExportProfile
};

IZEBCommand* Make(int code, unsigned timeout) {
    switch (code) {
        case kGetChanURI: return new IZEBCommandGetChanURI(timeout);
        case kGetSYSInfo: return new IZEBCommandGetSYSInfo(timeout);
        case kGetSYSCfg: return new IZEBCommandGetSYSCfg(timeout);
        case kSetSYSCfg: return new IZEBCommandSetSYSCfg(timeout);
        case kGetOSDInfo: return new IZEBCommandGetOSDInfo(timeout);
        case kSetOSDInfo: return new IZEBCommandSetOSDInfo(timeout);
        case kGetStreamCfg: return new IZEBCommandGetStreamCfg(timeout);
        case kSetStreamCfg: return new IZEBCommandSetStreamCfg(timeout);
        case kGetStreamVideoABI: return new IZEBCommandGetStreamVideoABI(timeout);
        case kGetEncodeABI: return new IZEBCommandGetEncodeABI(timeout);
        case kImportProfile: return new IZEBCommandImportProfile(timeout);
        case kExportProfile: return new IZEBCommandExportProfile(timeout);
    }
    return nullptr;
}

// The record type of a command's record parameter (input for Set and the
// profile commands, output for Get).
const char* RecordType(int code) {
    switch (code) {
        case kGetChanURI: return "ZEBCFG_CHANURI";
        case kGetSYSInfo: return "ZEBINFO_SYS";
        case kGetSYSCfg: case kSetSYSCfg: return "ZEBCFG_SYS";
        case kGetOSDInfo: case kSetOSDInfo: return "ZEBINFO_OSD";
        case kGetStreamCfg: case kSetStreamCfg: return "ZEBCFG_STREAM";
        case kGetStreamVideoABI: return "ZEBABI_STREAM_VIDEO";
        case kGetEncodeABI: return "ZEBCFG_ABI_ENCODE";
    }
    return nullptr;
}

bool IsSet(int code) { return code == kSetSYSCfg || code == kSetOSDInfo || code == kSetStreamCfg; }
bool IsProfile(int code) { return code == kImportProfile || code == kExportProfile; }

// Where each concrete command keeps its parameters.
void* RecordParam(IZEBCommand* c, int code) {
    switch (code) {
        case kGetChanURI: return &static_cast<IZEBCommandGetChanURI*>(c)->GetParamO();
        case kGetSYSInfo: return &static_cast<IZEBCommandGetSYSInfo*>(c)->GetParamO();
        case kGetSYSCfg: return &static_cast<IZEBCommandGetSYSCfg*>(c)->GetParamO();
        case kSetSYSCfg: return &static_cast<IZEBCommandSetSYSCfg*>(c)->GetParamI();
        case kGetOSDInfo: return &static_cast<IZEBCommandGetOSDInfo*>(c)->GetParamO();
        case kSetOSDInfo: return &static_cast<IZEBCommandSetOSDInfo*>(c)->GetParamI();
        case kGetStreamCfg: return &static_cast<IZEBCommandGetStreamCfg*>(c)->GetParamO();
        case kSetStreamCfg: return &static_cast<IZEBCommandSetStreamCfg*>(c)->GetParamI();
        case kGetStreamVideoABI: return &static_cast<IZEBCommandGetStreamVideoABI*>(c)->GetParamO();
        case kGetEncodeABI: return &static_cast<IZEBCommandGetEncodeABI*>(c)->GetParamO();
        case kImportProfile: return &static_cast<IZEBCommandImportProfile*>(c)->GetParamI();
        case kExportProfile: return &static_cast<IZEBCommandExportProfile*>(c)->GetParamI();
    }
    return nullptr;
}

// The integer parameter: the Get commands' input, the others' output.
long long IntParam(IZEBCommand* c, int code) {
    switch (code) {
        case kGetChanURI: return static_cast<IZEBCommandGetChanURI*>(c)->GetParamI();
        case kGetSYSInfo: return static_cast<IZEBCommandGetSYSInfo*>(c)->GetParamI();
        case kGetSYSCfg: return static_cast<IZEBCommandGetSYSCfg*>(c)->GetParamI();
        case kSetSYSCfg: return static_cast<IZEBCommandSetSYSCfg*>(c)->GetParamO();
        case kGetOSDInfo: return static_cast<IZEBCommandGetOSDInfo*>(c)->GetParamI();
        case kSetOSDInfo: return static_cast<IZEBCommandSetOSDInfo*>(c)->GetParamO();
        case kGetStreamCfg: return static_cast<IZEBCommandGetStreamCfg*>(c)->GetParamI();
        case kSetStreamCfg: return static_cast<IZEBCommandSetStreamCfg*>(c)->GetParamO();
        case kGetStreamVideoABI: return static_cast<IZEBCommandGetStreamVideoABI*>(c)->GetParamI();
        case kGetEncodeABI: return static_cast<IZEBCommandGetEncodeABI*>(c)->GetParamI();
        case kImportProfile: return static_cast<IZEBCommandImportProfile*>(c)->GetParamO();
        case kExportProfile: return static_cast<IZEBCommandExportProfile*>(c)->GetParamO();
    }
    return 0;
}

void SetIntParam(IZEBCommand* c, int code, long long v) {
    switch (code) {
        case kGetChanURI: static_cast<IZEBCommandGetChanURI*>(c)->GetParamI() = static_cast<unsigned>(v); break;
        case kGetSYSInfo: static_cast<IZEBCommandGetSYSInfo*>(c)->GetParamI() = static_cast<int>(v); break;
        case kGetSYSCfg: static_cast<IZEBCommandGetSYSCfg*>(c)->GetParamI() = static_cast<int>(v); break;
        case kSetSYSCfg: static_cast<IZEBCommandSetSYSCfg*>(c)->GetParamO() = static_cast<int>(v); break;
        case kGetOSDInfo: static_cast<IZEBCommandGetOSDInfo*>(c)->GetParamI() = static_cast<unsigned>(v); break;
        case kSetOSDInfo: static_cast<IZEBCommandSetOSDInfo*>(c)->GetParamO() = static_cast<unsigned>(v); break;
        case kGetStreamCfg: static_cast<IZEBCommandGetStreamCfg*>(c)->GetParamI() = static_cast<unsigned>(v); break;
        case kSetStreamCfg: static_cast<IZEBCommandSetStreamCfg*>(c)->GetParamO() = static_cast<unsigned>(v); break;
        case kGetStreamVideoABI: static_cast<IZEBCommandGetStreamVideoABI*>(c)->GetParamI() = static_cast<unsigned>(v); break;
        case kGetEncodeABI: static_cast<IZEBCommandGetEncodeABI*>(c)->GetParamI() = static_cast<unsigned>(v); break;
        case kImportProfile: static_cast<IZEBCommandImportProfile*>(c)->GetParamO() = static_cast<unsigned>(v); break;
        case kExportProfile: static_cast<IZEBCommandExportProfile*>(c)->GetParamO() = static_cast<unsigned>(v); break;
    }
}

// A heap copy for a record's text (freed by the record with free()).
char* HeapText(const std::string& text) {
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

struct Commands::Job {
    IZEBCommand* cmd;
    int code;
    int channel;
};

const std::vector<std::string>& Commands::Names() {
    static const std::vector<std::string> names = {
        "GetChanURI", "GetSYSInfo", "GetSYSCfg", "SetSYSCfg", "GetOSDInfo", "SetOSDInfo",
        "GetStreamCfg", "SetStreamCfg", "GetStreamVideoABI", "GetEncodeABI", "ImportProfile", "ExportProfile"};
    return names;
}

Commands::Commands(Tables& tables, int workers, int timeoutMs, int delayMs)
    : m_tables(tables), m_timeoutMs(timeoutMs), m_delayMs(delayMs) {
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { Worker(); });
}

Commands::~Commands() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_cv.notify_all();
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
            if (m_stop) return;
            job = m_queue.front();
            m_queue.pop_front();
        }
        if (m_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        if (job->cmd->CheckTimeout())
            job->cmd->Finish(kExpired);
        else
            Run(*job);
        job->cmd->Release();
        delete job;
    }
}

void Commands::Run(Job& job) {
    IZEBCommand* c = job.cmd;
    const int code = job.code;
    void* rec = RecordParam(c, code);
    int error = 0;
    if (code == kExportProfile) {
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
                std::free(ie->Text);
                ie->Text = copy;
                SetIntParam(c, code, static_cast<long long>(text.size()));
            }
        }
    } else if (code == kImportProfile) {
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(rec);
        Json::Value profile;
        std::string why;
        if (ParseJson(ie->Text != nullptr ? ie->Text : "", profile, why) != 0) {
            error = kBadProfile;
        } else {
            const Tables::Outcome out = m_tables.Import(profile, ie->Value == 1);
            SetIntParam(c, code, out.findings.size());
            if (out.status != 200) error = out.status == 400 ? static_cast<int>(kBadProfile) : static_cast<int>(Tables::kNotStored);
        }
    } else if (IsSet(code)) {
        error = m_tables.WriteRecord(RecordType(code), code == kSetSYSCfg ? 0 : job.channel, rec);
        SetIntParam(c, code, code == kSetSYSCfg ? 0 : job.channel);
    } else {
        const int row = (code == kGetSYSCfg || code == kGetSYSInfo) ? 0 : static_cast<int>(IntParam(c, code));
        error = m_tables.ReadRecord(RecordType(code), row, rec);
    }
    c->Finish(error);
}

Json::Value Commands::Call(const std::string& name, const Json::Value& param, int channel, int& status) {
    const auto& names = Names();
    int code = -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) code = static_cast<int>(i);
    if (code < 0) {
        status = 404;
        Json::Value e = Error("unknown command " + name);
        return e;
    }
    IZEBCommand* c = Make(code, static_cast<unsigned>(m_timeoutMs));
    if (c == nullptr) {
        status = 503;
        return Error("out of memory");
    }
    Json::Value findings(Json::arrayValue);
    const bool empty = param.isNull() || (param.isObject() && param.empty());
    const char* type = RecordType(code);
    if (IsProfile(code)) {
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(RecordParam(c, code));
        if (!param.isObject()) {
            c->Release();
            status = 400;
            return Error("the parameter of " + name + " is an object {\"Value\": n, \"Text\": \"...\"}");
        }
        const Json::Value* v = param.find("Value", "Value" + 5);
        const Json::Value* t = param.find("Text", "Text" + 4);
        if ((v != nullptr && (!v->isUInt() || v->asUInt() > 65535)) || (t != nullptr && !t->isString())) {
            c->Release();
            status = 400;
            Json::Value e = Error("\"Value\" is a whole number 0..65535 and \"Text\" a string");
            return e;
        }
        ie->Value = v != nullptr ? static_cast<u16>(v->asUInt()) : 0;
        if (t != nullptr) ie->Text = HeapText(t->asString());
    } else if (IsSet(code)) {
        if (!param.isObject()) {
            c->Release();
            status = 400;
            return Error(std::string("the parameter of ") + name + " is a " + type + " object");
        }
        const IZEBCatalogEntry* e = IZEBCatalog::Find(type);
        Json::Value copy = param;
        std::vector<zebcheck::Finding> found;
        std::string why;
        zebcheck::CheckRecord(*e, param, found, &why);
        for (const auto& f : found) findings.append(zebcheck::ToJson(f));
        void* rec = RecordParam(c, code);
        Json::Value none;
        e->Exchange(none, rec, 3);
        e->Exchange(copy, rec, 1);
    } else if (!empty) {
        if (!param.isIntegral() || !param.isInt64() || param.asInt64() < INT_MIN || param.asInt64() > UINT_MAX) {
            c->Release();
            status = 400;
            return Error("the parameter of " + name + " is a whole number (the channel), {} or empty for 0");
        }
        SetIntParam(c, code, param.asInt64());
    }

    c->Start(++m_sn);
    c->AddRef();  // the worker's
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(new Job{c, code, channel});
    }
    m_cv.notify_one();

    Json::Value out(Json::objectValue);
    if (c->Wait(static_cast<unsigned>(m_timeoutMs)) != 0 || c->GetError() == kExpired) {
        c->Release();
        status = 504;
        return Error(name + " timed out after " + std::to_string(m_timeoutMs) + " ms");
    }
    status = 200;
    out["error"] = c->GetError();
    if (IsProfile(code)) {
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(RecordParam(c, code));
        out["response"] = static_cast<Json::UInt>(IntParam(c, code));
        Json::Value p(Json::objectValue);
        p["Value"] = ie->Value;
        p["Text"] = ie->Text != nullptr ? ie->Text : "";
        out["profile"] = p;
    } else if (IsSet(code)) {
        out["response"] = static_cast<Json::Int64>(IntParam(c, code));
        out["findings"] = findings;
    } else if (c->GetError() == 0) {
        Json::Value rec(Json::objectValue);
        IZEBCatalog::Find(type)->Exchange(rec, RecordParam(c, code), 0);
        out["response"] = rec;
    } else {
        out["response"] = Json::Value();
    }
    c->Release();
    return out;
}

}  // namespace zebd
