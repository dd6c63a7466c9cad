// SPDX-License-Identifier: MIT
// The typed commands run on a device: the client's command workers send a
// started command's request parameter to POST /api/commands/NAME and finish
// the command with the device's answer, as a device's own workers would.
#include "internal.h"

#include <ZEBCatalog.h>
#include <ZEBCommands.h>

#include <cstdlib>
#include <cstring>

namespace {

// What the client needs of each typed command: its name on the wire, the
// record type of its record parameter, and where its parameters are.
struct Kind {
    const char* name;
    const char* recordType;  // null for the profile commands
    // This also sets which way the integer parameter goes: when false, the integer is sent and the
    // record is filled from the response; when true, the record is sent and the integer comes
    // back.
    bool recordIsInput;      // Set and profile commands send a record
    bool perChannel;         // Set commands that take ?channel=
};

// The command code is the index into this table, so the row order must agree with the case numbers
// in RecordParam, IntParam and SetOutputInt, and with the literal 11 in Apply. Row 5, for example,
// is SetOSDInfo in all of them.
const Kind kKinds[] = {
    {"GetChanURI", "ZEBCFG_CHANURI", false, false},      {"GetSYSInfo", "ZEBINFO_SYS", false, false},
    {"GetSYSCfg", "ZEBCFG_SYS", false, false},           {"SetSYSCfg", "ZEBCFG_SYS", true, false},
    {"GetOSDInfo", "ZEBINFO_OSD", false, false},         {"SetOSDInfo", "ZEBINFO_OSD", true, true},
    {"GetStreamCfg", "ZEBCFG_STREAM", false, false},     {"SetStreamCfg", "ZEBCFG_STREAM", true, true},
    {"GetStreamVideoABI", "ZEBABI_STREAM_VIDEO", false, false},
    {"GetEncodeABI", "ZEBCFG_ABI_ENCODE", false, false}, {"ImportProfile", nullptr, true, false},
    {"ExportProfile", nullptr, true, false},
};
// StartCommand refuses codes from this count upwards, which is why the functions here index kKinds
// without a check of their own.
constexpr unsigned kKindCount = sizeof kKinds / sizeof kKinds[0];

// The parameter accessors belong to the concrete command classes, hence the downcast; CMD must
// match the command's code. The result points at the command's own parameter, so it is used only
// while the job holds its reference.
template <class CMD>
void* Record(IZEBCommand* c, bool input) {
    auto* t = static_cast<CMD*>(c);
    if (input) return &t->GetParamI();
    return &t->GetParamO();
}

// The record parameter (input or output, as the kind says) of command `code`.
void* RecordParam(IZEBCommand* c, unsigned code) {
    const bool in = kKinds[code].recordIsInput;
    switch (code) {
        case 0: return Record<IZEBCommandGetChanURI>(c, in);
        case 1: return Record<IZEBCommandGetSYSInfo>(c, in);
        case 2: return Record<IZEBCommandGetSYSCfg>(c, in);
        case 3: return Record<IZEBCommandSetSYSCfg>(c, in);
        case 4: return Record<IZEBCommandGetOSDInfo>(c, in);
        case 5: return Record<IZEBCommandSetOSDInfo>(c, in);
        case 6: return Record<IZEBCommandGetStreamCfg>(c, in);
        case 7: return Record<IZEBCommandSetStreamCfg>(c, in);
        case 8: return Record<IZEBCommandGetStreamVideoABI>(c, in);
        case 9: return Record<IZEBCommandGetEncodeABI>(c, in);
        case 10: return Record<IZEBCommandImportProfile>(c, in);
        case 11: return Record<IZEBCommandExportProfile>(c, in);
    }
    // Not reached for codes 0 to 11, the only ones StartCommand lets through.
    return nullptr;
}

// The integer parameter: the Get commands' input (the channel), the others'
// output. Stored through its own type.
template <class T>
void SetInt(T& dst, long long v) {
    dst = static_cast<T>(v);
}
// Codes without a case here are the ones that send a record, and Request asks for the integer only
// when recordIsInput is false.
long long IntParam(IZEBCommand* c, unsigned code) {
    switch (code) {
        case 0: return static_cast<IZEBCommandGetChanURI*>(c)->GetParamI();
        case 1: return static_cast<IZEBCommandGetSYSInfo*>(c)->GetParamI();
        case 2: return static_cast<IZEBCommandGetSYSCfg*>(c)->GetParamI();
        case 4: return static_cast<IZEBCommandGetOSDInfo*>(c)->GetParamI();
        case 6: return static_cast<IZEBCommandGetStreamCfg*>(c)->GetParamI();
        case 8: return static_cast<IZEBCommandGetStreamVideoABI*>(c)->GetParamI();
        case 9: return static_cast<IZEBCommandGetEncodeABI*>(c)->GetParamI();
    }
    return 0;
}
// The complement of IntParam: the cases are the codes whose record is the input. Apply returns
// before this call for the others.
void SetOutputInt(IZEBCommand* c, unsigned code, long long v) {
    switch (code) {
        case 3: SetInt(static_cast<IZEBCommandSetSYSCfg*>(c)->GetParamO(), v); break;
        case 5: SetInt(static_cast<IZEBCommandSetOSDInfo*>(c)->GetParamO(), v); break;
        case 7: SetInt(static_cast<IZEBCommandSetStreamCfg*>(c)->GetParamO(), v); break;
        case 10: SetInt(static_cast<IZEBCommandImportProfile*>(c)->GetParamO(), v); break;
        case 11: SetInt(static_cast<IZEBCommandExportProfile*>(c)->GetParamO(), v); break;
    }
}

// Allocated with malloc because the profile's text is released with std::free. The extra byte
// carries the terminator, so "abc" takes 4 bytes. Null means no memory, and the caller has to
// check.
char* HeapText(const std::string& text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (p != nullptr) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// The request body of a started command.
bool Request(IZEBCommand* c, unsigned code, std::string& body) {
    const Kind& k = kKinds[code];
    if (!k.recordIsInput) {
        // The body is a bare JSON number: channel 3 is sent as 3, with no object around it.
        body = std::to_string(IntParam(c, code));
        return true;
    }
    void* rec = RecordParam(c, code);
    Json::Value json(Json::objectValue);
    if (k.recordType == nullptr) {
        const auto* ie = static_cast<const ZEBCFG_PROFILE_IE*>(rec);
        json["Value"] = ie->Value;
        // A null text leaves the key out altogether; a Json::Value must not be built from a null
        // char pointer.
        if (ie->Text != nullptr) json["Text"] = ie->Text;
    } else {
        const IZEBCatalogEntry* e = IZEBCatalog::Find(k.recordType);
        // Here the exchange goes from the record into json, which is what gets sent. On false,
        // RunJob finishes the command without contacting the device.
        if (e == nullptr || !e->Exchange(json, rec, 0)) return false;
    }
    body = zebclient::Compact(json);
    return true;
}

// Fills the command's output from the answer; the device's error, or the
// client's own when the answer is not of the command's shape.
int Apply(IZEBCommand* c, unsigned code, const Json::Value& answer) {
    const Kind& k = kKinds[code];
    // Looking up a missing key in a const Json::Value yields a null value and inserts nothing, so
    // an absent "error" fails isInt, and an absent "response" or "profile" is skipped by the type
    // tests below.
    if (!answer.isObject() || !answer["error"].isInt()) return zebclient::ZEBCLIENT_CMD_TRANSPORT;
    const int deviceError = answer["error"].asInt();
    const Json::Value& response = answer["response"];
    if (!k.recordIsInput) {
        const IZEBCatalogEntry* e = IZEBCatalog::Find(k.recordType);
        if (e == nullptr) return zebclient::ZEBCLIENT_CMD_TRANSPORT;
        void* rec = RecordParam(c, code);
        // A response of another type, such as null beside a device error, leaves the record
        // untouched and still hands back the device's code.
        if (response.isObject() || response.isArray()) {
            Json::Value scratch;
            // Exchange takes a value it may modify, while response is a const reference into the
            // answer, so it works on a copy.
            Json::Value json = response;
            if (!e->Exchange(scratch, rec, 3) || !e->Exchange(json, rec, 1)) return zebclient::ZEBCLIENT_CMD_TRANSPORT;
        }
        return deviceError;
    }
    // jsoncpp also counts a real without a fraction as integral, so 2.0 is accepted as 2. With any
    // other type the output keeps its former value.
    if (response.isIntegral()) SetOutputInt(c, code, response.asLargestInt());
    if (code == 11) {
        // The exported profile comes back in the parameter's text.
        const Json::Value& profile = answer["profile"];
        auto* ie = static_cast<ZEBCFG_PROFILE_IE*>(RecordParam(c, code));
        if (profile.isObject() && profile["Text"].isString()) {
            // The new text is allocated before the old one is freed, so when memory runs out the
            // parameter still owns its previous text.
            char* text = HeapText(profile["Text"].asString());
            if (text == nullptr) return zebclient::ZEBCLIENT_CMD_TRANSPORT;
            std::free(ie->Text);
            ie->Text = text;
        }
    }
    return deviceError;
}

// Runs on a worker thread. Past the first check each way out finishes the command, since whoever
// waits for it learns the result only from that. The reference is left for Worker to release.
void RunJob(ZEBClient* client, IZEBCommand* c, unsigned channel) {
    const unsigned code = c->GetCommand();
    // Finished meanwhile by someone else (cancelled): nothing to send.
    if (c->IsFinished()) return;
    // The command may have waited in the queue behind others, so its time is checked again just
    // before sending.
    if (c->CheckTimeout()) {
        c->Finish(zebclient::ZEBCLIENT_CMD_EXPIRED);
        return;
    }
    // An exception that left a thread function would end the process, so failures from building,
    // sending or parsing become a transport error here.
    try {
        std::string body;
        if (!Request(c, code, body)) {
            c->Finish(zebclient::ZEBCLIENT_CMD_TRANSPORT);
            return;
        }
        std::string path = std::string("/api/commands/") + kKinds[code].name;
        // For code 7 on channel 2 the path becomes /api/commands/SetStreamCfg?channel=2. Get
        // commands carry their channel in the body.
        if (kKinds[code].perChannel) path += "?channel=" + std::to_string(channel);
        zebclient::Answer a;
        ZEBClientError err{};
        if (client->http.Request("POST", path, &body, "", a, &err) != ZEBCLIENT_OK) {
            c->Finish(err.status == ZEBCLIENT_TIMEOUT ? zebclient::ZEBCLIENT_CMD_EXPIRED
                                                      : zebclient::ZEBCLIENT_CMD_TRANSPORT);
            return;
        }
        // A gateway timeout counts as expiry, just like the client's own timeout. Other HTTP
        // statuses are not examined: the integer "error" in the body decides.
        if (a.status == 504) {
            c->Finish(zebclient::ZEBCLIENT_CMD_EXPIRED);
            return;
        }
        Json::Value answer;
        if (!zebclient::ParseJson(a.body, answer)) {
            c->Finish(zebclient::ZEBCLIENT_CMD_TRANSPORT);
            return;
        }
        c->Finish(Apply(c, code, answer));
    } catch (...) {
        c->Finish(zebclient::ZEBCLIENT_CMD_TRANSPORT);
    }
}

void Worker(ZEBClient* client) {
    for (;;) {
        ZEBClient::Job job{};
        {
            std::unique_lock<std::mutex> lock(client->jobsMutex);
            // The predicate covers spurious wake-ups and jobs queued before this thread began to
            // wait.
            client->jobsCv.wait(lock, [client] { return client->stopping || !client->jobs.empty(); });
            // An empty queue after the wait means the client is stopping. Testing the queue and
            // not the flag makes the workers drain what is left, so queued commands are still
            // finished and released.
            if (client->jobs.empty()) return;
            job = client->jobs.front();
            client->jobs.pop_front();
        }
        if (client->stopping && !job.cmd->IsFinished())
            job.cmd->Finish(zebclient::ZEBCLIENT_CMD_TRANSPORT);
        else
            RunJob(client, job.cmd, job.channel);
        // Gives back the reference StartCommand took when it queued the job.
        job.cmd->Release();
    }
}

constexpr unsigned kWorkers = 4;

}  // namespace

ZEBClient::~ZEBClient() {
    {
        // The flag is set under the mutex so that a worker cannot test it, miss the notification
        // and then sleep for good.
        std::lock_guard<std::mutex> lock(jobsMutex);
        stopping = true;
    }
    jobsCv.notify_all();
    // The threads use the client's queue and http member, so they must end before the members are
    // destroyed. This waits for requests already under way.
    for (auto& t : workers) t.join();
}

namespace zebclient {

// A nonzero result means the command did not start and will not be finished from here. After 0 the
// outcome arrives through Finish, even if queueing failed.
int StartCommand(ZEBClient* client, IZEBCommand* command, unsigned sn, unsigned channel) {
    if (client == nullptr || command == nullptr) return ZEBCLIENT_CMD_UNKNOWN;
    if (command->GetCommand() >= kKindCount) return ZEBCLIENT_CMD_UNKNOWN;
    const int started = command->Start(sn);
    if (started != 0) return started;
    // Taken only after a successful Start, so a refused command has nothing to undo. It keeps the
    // command alive while it is queued and run, even if the caller lets go.
    command->AddRef();
    try {
        std::lock_guard<std::mutex> lock(client->jobsMutex);
        // Threads are created on demand: each of the first four commands adds one, and later ones
        // share them. Holding jobsMutex keeps parallel callers from exceeding kWorkers.
        if (client->workers.size() < kWorkers)
            client->workers.emplace_back(Worker, client);
        client->jobs.push_back({command, channel});
    } catch (...) {
        // If creating the thread or queueing throws, the job is not in the queue, so no worker can
        // finish or release it a second time.
        command->Finish(ZEBCLIENT_CMD_TRANSPORT);
        command->Release();
        return 0;
    }
    client->jobsCv.notify_one();
    return 0;
}

}  // namespace zebclient

// Null is allowed, as delete ignores it. Subscriptions keep a plain pointer to the client, so they
// have to be freed first.
extern "C" void ZEBClient_Free(ZEBClient* client) { delete client; }
