// SPDX-License-Identifier: MIT
// What the client's parts share (internal): the HTTP transport over
// libcurl with its pool of connections, the client object, and the helpers
// that fill a ZEBClientError.
#ifndef ZEB_CLIENT_INTERNAL_H
#define ZEB_CLIENT_INTERNAL_H

#include "ZEBClient.h"

#include <curl/curl.h>
#include <json/value.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IZEBCommand;

namespace zebclient {

// The status and message of a failed call; `http` the answer's status.
ZEBClientStatus Fail(ZEBClientError* error, ZEBClientStatus status, int http, const std::string& message);
ZEBClientStatus Ok(ZEBClientError* error);

// A whole answer.
struct Answer {
    long status = 0;
    std::string body;
    std::string etag;
    std::string contentType;
};

// Parses strict JSON (one value, nothing after it); false for anything else.
bool ParseJson(const std::string& text, Json::Value& out);
std::string Compact(const Json::Value& v);

// One request in flight: what a streaming reader is told.
struct Stream {
    // Each piece of the body as it arrives; false stops the transfer.
    std::function<bool(const char* data, std::size_t size)> onData;
    // Called about once a second and more; true stops the transfer.
    std::function<bool()> stop;
    std::string lastEventId;  // sent as Last-Event-ID when not empty
};

class Http {
 public:
    Http(std::string base, std::string token, const ZEBClientOptions& options);
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // A whole request: the answer's status, body, ETag and content type.
    // `body` null: no body. `ifMatch` / `ifNoneMatch` empty: no header.
    // Failures of the transport (no answer, a broken or too large answer)
    // give their status and message; any HTTP status is ZEBCLIENT_OK here.
    ZEBClientStatus Request(const char* method, const std::string& path, const std::string* body,
                            const std::string& ifMatch, Answer& answer, ZEBClientError* error);
    // A streaming GET that runs until the stream ends, fails or is stopped;
    // `status` gets the answer's HTTP status.
    ZEBClientStatus Follow(const std::string& path, Stream& stream, long& status, std::string& contentType,
                           ZEBClientError* error);

    const std::string& Base() const { return m_base; }

 private:
    CURL* Take();
    void Give(CURL* handle);
    void Setup(CURL* handle, const char* method, const std::string& url, curl_slist* headers) const;
    ZEBClientStatus Transport(CURLcode code, const char* method, const std::string& path, bool tooLarge,
                              const char* detail, ZEBClientError* error) const;

    std::string m_base;
    std::string m_auth;  // "Authorization: Bearer ..."
    std::string m_caFile;
    bool m_insecure;
    long m_connectMs;
    long m_timeoutMs;
    std::size_t m_maxAnswer;
    std::mutex m_mutex;
    std::vector<CURL*> m_pool;
};

}  // namespace zebclient

// The client object behind the C handle.
struct ZEBClient {
    explicit ZEBClient(std::string base, std::string token, const ZEBClientOptions& options)
        : http(std::move(base), std::move(token), options) {}
    ~ZEBClient();

    zebclient::Http http;

    // Typed commands waiting for a worker, and the workers (started on the
    // first command).
    struct Job {
        IZEBCommand* cmd;
        unsigned channel;
    };
    std::mutex jobsMutex;
    std::condition_variable jobsCv;
    std::deque<Job> jobs;
    std::vector<std::thread> workers;
    bool stopping = false;
};

#endif  // ZEB_CLIENT_INTERNAL_H
