// SPDX-License-Identifier: MIT
/*
 * ZEBClient: a client program's side of a recorder's configuration service
 * (zebd). It speaks the service's HTTP JSON API: the record list and
 * schemas, the tables as plain records or JSON with their ETags, writes
 * guarded by If-Match with the findings of what the device stored, resets,
 * profiles, the commit events (resumed across reconnects) and the typed
 * commands of the library, run remotely as IZEBCommand objects.
 *
 * Conventions of the C API (C11):
 *  - Every call returns a ZEBClientStatus; ZEBCLIENT_OK (0) is success.
 *    Every call takes a ZEBClientError* last, which may be NULL; when not,
 *    it receives the status, the HTTP status (0 when no answer came) and a
 *    message that says what failed ("http://127.0.0.1:8750: GET
 *    /api/config/ZEBCFG_SYS: 404 unknown record type"). The message never
 *    holds the token.
 *  - Texts handed out are the caller's, freed with ZEBClient_FreeText.
 *    Objects handed out are freed with their _Free; every _Free takes NULL.
 *  - Nothing throws across this API.
 *  - Threads: a ZEBClient may be shared by any number of threads; every call
 *    may be made from any thread at any time, and calls run side by side
 *    (each on a connection of its own from the client's pool). Results
 *    (tables, put results, events) belong to the thread that got them.
 *    ZEBClient_Free must not race another call on the same client; it waits
 *    for the client's own threads (subscriptions, command workers) to end.
 */
#ifndef ZEBCLIENT_H
#define ZEBCLIENT_H

#include <stddef.h>

#include "ZEBClientExport.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ZEBClientStatus {
    ZEBCLIENT_OK = 0,
    ZEBCLIENT_BAD_ARGUMENT,  /* a NULL or malformed argument, an unknown record type */
    ZEBCLIENT_NO_TOKEN,      /* no token given, none in the token file or ZEB_TOKEN */
    ZEBCLIENT_CONNECT,       /* the service could not be reached, or the connection broke */
    ZEBCLIENT_TIMEOUT,       /* no (whole) answer within the time-out */
    ZEBCLIENT_TLS,           /* TLS failed: unknown CA, wrong host name, handshake */
    ZEBCLIENT_UNAUTHORIZED,  /* 401: the token was refused */
    ZEBCLIENT_NOT_FOUND,     /* 404: no such record type, row or command */
    ZEBCLIENT_CONFLICT,      /* 412: If-Match named no current ETag; the result holds the current rows */
    ZEBCLIENT_REFUSED,       /* 400/413/415/422: the service refused the request (see the message and findings) */
    ZEBCLIENT_UNAVAILABLE,   /* 503: the service cannot store now; nothing was acknowledged */
    ZEBCLIENT_SERVER,        /* another HTTP status */
    ZEBCLIENT_BAD_ANSWER,    /* an answer that is not what the API says: not JSON, wrong shape, too large */
    ZEBCLIENT_NO_MEMORY,
    ZEBCLIENT_STOPPED        /* the subscription or client is being freed */
} ZEBClientStatus;

typedef struct ZEBClientError {
    ZEBClientStatus status;
    int http;           /* the HTTP status of the answer, 0 when none came */
    char message[512];
} ZEBClientError;

/* The text of a status ("conflict", "timeout"...). */
ZEBCLIENT_API const char* ZEBClient_StatusName(ZEBClientStatus status);

typedef struct ZEBClientOptions {
    const char* url;         /* "http://127.0.0.1:8750" or "https://host:port" (required) */
    const char* token;       /* the bearer token; NULL: from token_file, then ZEB_TOKEN */
    const char* token_file;  /* a file holding the token (its first line) */
    const char* ca_file;     /* PEM file of the CAs to trust for https (NULL: the system's) */
    int insecure;            /* 1: do not verify the TLS peer (tests only); default 0 */
    long connect_timeout_ms; /* default 5000 */
    long timeout_ms;         /* a whole request, default 30000 (events: none) */
    size_t max_answer_bytes; /* larger answers are ZEBCLIENT_BAD_ANSWER; default 64 MiB */
} ZEBClientOptions;

/* The defaults above, url and token NULL. */
ZEBCLIENT_API void ZEBClientOptions_Init(ZEBClientOptions* options);

typedef struct ZEBClient ZEBClient;

/* A client of the service at options->url. No request is made yet. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_New(const ZEBClientOptions* options, ZEBClient** out, ZEBClientError* error);
ZEBCLIENT_API void ZEBClient_Free(ZEBClient* client);
ZEBCLIENT_API void ZEBClient_FreeText(char* text);

/* GET /api/records: {"records": [...]} as JSON text. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_Records(ZEBClient* client, char** json, ZEBClientError* error);
/* The JSON Schema of a record type. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_Schema(ZEBClient* client, const char* type, char** json, ZEBClientError* error);

/* ------------------------------------------------------------ tables */

/* A table's committed rows as the service sent them, with their ETag. */
typedef struct ZEBClientTable ZEBClientTable;
ZEBCLIENT_API void ZEBClientTable_Free(ZEBClientTable* table);
ZEBCLIENT_API const char* ZEBClientTable_Type(const ZEBClientTable* table);
ZEBCLIENT_API const char* ZEBClientTable_ETag(const ZEBClientTable* table);
/* The rows as one JSON array text (the lossless form). */
ZEBCLIENT_API const char* ZEBClientTable_Json(const ZEBClientTable* table);
ZEBCLIENT_API unsigned ZEBClientTable_Count(const ZEBClientTable* table);
/* Reads row `row` into `rec`, a record of the table's type (`size` its
 * sizeof, checked), as a device reads it: the record is reset, then read.
 * The record's texts and arrays are the caller's to release with the
 * record's _Clear. */
ZEBCLIENT_API ZEBClientStatus ZEBClientTable_Record(const ZEBClientTable* table, unsigned row, void* rec, size_t size,
                                                    ZEBClientError* error);

/* GET /api/config/TYPE. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_Get(ZEBClient* client, const char* type, ZEBClientTable** out,
                                            ZEBClientError* error);

/* One finding of what the device stored (the service's check): its kind
 * ("out-of-range", "unknown-member", ...), JSON Pointer and readable path
 * (within the row, or from the profile's root for a profile), message, and
 * the row it is in (-1 when it names no row). */
typedef struct ZEBClientFinding {
    const char* kind;
    const char* pointer;
    const char* path;
    const char* message;
    int row;
} ZEBClientFinding;

/* The result of a write: the rows as stored (or, after a conflict, the
 * current rows and ETag) and the findings. */
typedef struct ZEBClientResult ZEBClientResult;
ZEBCLIENT_API void ZEBClientResult_Free(ZEBClientResult* result);
/* The stored rows, or the current ones when the write was refused as stale;
 * NULL when the answer had none. */
ZEBCLIENT_API const ZEBClientTable* ZEBClientResult_Table(const ZEBClientResult* result);
ZEBCLIENT_API int ZEBClientResult_Conflict(const ZEBClientResult* result);
ZEBCLIENT_API unsigned ZEBClientResult_FindingCount(const ZEBClientResult* result);
ZEBCLIENT_API const ZEBClientFinding* ZEBClientResult_Finding(const ZEBClientResult* result, unsigned index);
/* The whole answer as JSON text. */
ZEBCLIENT_API const char* ZEBClientResult_Json(const ZEBClientResult* result);

/* PUT /api/config/TYPE with the rows (a JSON array text); `if_match` the
 * ETag the rows were based on (NULL: unconditional). On ZEBCLIENT_CONFLICT
 * `*out` still gets a result whose table is the current one. `*out` may be
 * NULL on other failures. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_PutJson(ZEBClient* client, const char* type, const char* rows_json,
                                                const char* if_match, ZEBClientResult** out, ZEBClientError* error);
/* The same with `count` plain records of the type (each `size` bytes). */
ZEBCLIENT_API ZEBClientStatus ZEBClient_PutRecords(ZEBClient* client, const char* type, const void* recs,
                                                   unsigned count, size_t size, const char* if_match,
                                                   ZEBClientResult** out, ZEBClientError* error);
/* POST /api/config/TYPE/check: the same answer, nothing stored. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_CheckJson(ZEBClient* client, const char* type, const char* rows_json,
                                                  ZEBClientResult** out, ZEBClientError* error);

/* A change of a table made again on the current rows when another client
 * committed first: gets `rows_json` (the current rows) and returns the rows
 * to write (malloc'd text, the client frees it) or NULL to give up. */
typedef char* (*ZEBClientMergeFn)(void* user, const char* rows_json);
/* Get, merge, put with If-Match; on a conflict merge again on the current
 * rows, at most `tries` times (0: 5). */
ZEBCLIENT_API ZEBClientStatus ZEBClient_Update(ZEBClient* client, const char* type, ZEBClientMergeFn merge,
                                               void* user, int tries, ZEBClientResult** out, ZEBClientError* error);

/* One row: GET /api/config/TYPE/ROW (the row's JSON text) and PUT. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_GetRow(ZEBClient* client, const char* type, unsigned row, char** json,
                                               ZEBClientError* error);
ZEBCLIENT_API ZEBClientStatus ZEBClient_PutRow(ZEBClient* client, const char* type, unsigned row,
                                               const char* value_json, const char* if_match, ZEBClientResult** out,
                                               ZEBClientError* error);

/* Factory reset of one type, or of every table (type NULL). */
ZEBCLIENT_API ZEBClientStatus ZEBClient_Reset(ZEBClient* client, const char* type, ZEBClientError* error);

/* The profile of the whole device, and its import (dry_run 1: only checked);
 * the findings are in the result. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_ExportProfile(ZEBClient* client, char** json, ZEBClientError* error);
ZEBCLIENT_API ZEBClientStatus ZEBClient_ImportProfile(ZEBClient* client, const char* profile_json, int dry_run,
                                                      ZEBClientResult** out, ZEBClientError* error);

/* A typed command by name ("GetSYSCfg"), its request as JSON text (NULL:
 * none); `*answer` the service's {"error", "response", ...}. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_Call(ZEBClient* client, const char* command, const char* request_json,
                                             unsigned channel, char** answer, ZEBClientError* error);

/* ------------------------------------------------------------ events */

/* A commit event (kind "commit"), a "resync" (events were lost: the
 * history no longer reached back, or the service said so; read the tables
 * again), or "connected" (the stream is (re)established). `data` is the
 * event's JSON text ("{}" for the client's own kinds). */
typedef struct ZEBClientEvent {
    unsigned long long id;
    const char* kind;
    const char* data;
} ZEBClientEvent;

/* Called on the subscription's own thread, one event at a time, in order. */
typedef void (*ZEBClientEventFn)(void* user, const ZEBClientEvent* event);

typedef struct ZEBClientEvents ZEBClientEvents;
/* Follows /api/events on a thread of its own, reconnecting with back-off
 * (100 ms doubling to 5 s) and resuming after the last event seen. With
 * `fn` each event goes to it; without, events are queued (at most 65536;
 * beyond that the queue is dropped and a "resync" queued) for
 * ZEBClientEvents_Poll. */
ZEBCLIENT_API ZEBClientStatus ZEBClient_Subscribe(ZEBClient* client, ZEBClientEventFn fn, void* user,
                                                  ZEBClientEvents** out, ZEBClientError* error);
/* The next queued event, waiting at most `timeout_ms`: ZEBCLIENT_OK with
 * `*event` filled (its texts valid until the next Poll or Free),
 * ZEBCLIENT_TIMEOUT when none came. */
ZEBCLIENT_API ZEBClientStatus ZEBClientEvents_Poll(ZEBClientEvents* events, ZEBClientEvent* event, long timeout_ms,
                                                   ZEBClientError* error);
/* The ID of the last event delivered. */
ZEBCLIENT_API unsigned long long ZEBClientEvents_LastId(ZEBClientEvents* events);
/* Stops the thread (waiting for a callback in progress) and frees. */
ZEBCLIENT_API void ZEBClientEvents_Free(ZEBClientEvents* events);

#ifdef __cplusplus
} /* extern "C" */

#include <string>

class IZEBCommand;
namespace Json {
class Value;
}

namespace zebclient {

/* The rows of a table, and the whole answer of a write, as parsed JSON
 * (valid while the object lives): for C++ callers that want the JSON
 * without writing and reading it again. */
ZEBCLIENT_API const Json::Value* RowsJson(const ZEBClientTable* table);
ZEBCLIENT_API const Json::Value* AnswerJson(const ZEBClientResult* result);

/* Runs a typed command of the library on the device: the command is
 * started with `sn` (its time-out starts), its request parameter is sent
 * on one of the client's command workers, and it is finished there with the
 * device's answer: the response parameter filled and Finish(error) with the
 * device's error, or a negative error of the client's own
 * (ZEBCLIENT_CMD_TRANSPORT: no answer; ZEBCLIENT_CMD_EXPIRED: its time-out
 * ran out first, or the device answered 504). Wait on the command as on any
 * other. The client holds a reference until it is finished. Returns Start's
 * result (ZEB_COMMAND_NOT_IDLE for a command already started), or
 * ZEBCLIENT_CMD_UNKNOWN for a command class the client does not know. */
enum { ZEBCLIENT_CMD_EXPIRED = -9, ZEBCLIENT_CMD_TRANSPORT = -20, ZEBCLIENT_CMD_UNKNOWN = -21 };
ZEBCLIENT_API int StartCommand(ZEBClient* client, IZEBCommand* command, unsigned sn, unsigned channel = 0);

/* A thin owner of a ZEBClient* for C++ callers. */
class Client {
 public:
    Client() = default;
    explicit Client(const ZEBClientOptions& options, ZEBClientError* error = nullptr) {
        ZEBClient_New(&options, &m_client, error);
    }
    ~Client() { ZEBClient_Free(m_client); }
    Client(Client&& o) noexcept : m_client(o.m_client) { o.m_client = nullptr; }
    Client& operator=(Client&& o) noexcept {
        if (this != &o) {
            ZEBClient_Free(m_client);
            m_client = o.m_client;
            o.m_client = nullptr;
        }
        return *this;
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    explicit operator bool() const { return m_client != nullptr; }
    ZEBClient* get() const { return m_client; }

    /* Typed rows: `rows` gets one record per row, read as a device reads. */
    template <class REC>
    ZEBClientStatus Get(const char* type, REC* rows, unsigned max, unsigned* count, std::string* etag,
                        ZEBClientError* error = nullptr) const {
        ZEBClientTable* t = nullptr;
        ZEBClientStatus s = ZEBClient_Get(m_client, type, &t, error);
        if (s == ZEBCLIENT_OK) {
            unsigned n = ZEBClientTable_Count(t);
            if (n > max) n = max;
            for (unsigned i = 0; i < n && s == ZEBCLIENT_OK; ++i)
                s = ZEBClientTable_Record(t, i, &rows[i], sizeof(REC), error);
            if (count != nullptr) *count = n;
            if (etag != nullptr) *etag = ZEBClientTable_ETag(t);
        }
        ZEBClientTable_Free(t);
        return s;
    }
    template <class REC>
    ZEBClientStatus Put(const char* type, const REC* rows, unsigned count, const std::string& ifMatch,
                        ZEBClientResult** out, ZEBClientError* error = nullptr) const {
        return ZEBClient_PutRecords(m_client, type, rows, count, sizeof(REC), ifMatch.empty() ? nullptr : ifMatch.c_str(),
                                    out, error);
    }
    int Start(IZEBCommand* command, unsigned sn, unsigned channel = 0) const {
        return StartCommand(m_client, command, sn, channel);
    }

 private:
    ZEBClient* m_client = nullptr;
};

}  // namespace zebclient

#endif /* __cplusplus */

#endif /* ZEBCLIENT_H */
