// SPDX-License-Identifier: MIT
// The client's HTTP transport: libcurl easy handles kept in a pool, so that
// calls from many threads run side by side and each reuses a connection.
#include "internal.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace zebclient {

// Runs HTTP requests over libcurl and turns each outcome into a status and a filled error record.
// Request takes a handle from the mutex-guarded pool, or a new one, lets Setup reset and configure
// it, and performs the transfer while OnHeader and OnBody fill the Answer. On success the handle
// returns to the pool; on failure it is destroyed and Transport maps the curl code to a status.
// Follow works on a handle of its own and passes body pieces to the Stream's callbacks. Both block
// the calling thread, and both report ZEBCLIENT_OK for an answer such as 404, so callers must
// check the HTTP status themselves.
ZEBClientStatus Fail(ZEBClientError* error, ZEBClientStatus status, int http, const std::string& message) {
    if (error != nullptr) {
        error->status = status;
        error->http = http;
        // Cuts the text to leave room for the terminator: a 256-byte array would take at most 255
        // bytes. The cut counts bytes, so it can fall inside a UTF-8 character.
        std::size_t n = message.size() < sizeof error->message - 1 ? message.size() : sizeof error->message - 1;
        std::memcpy(error->message, message.data(), n);
        error->message[n] = '\0';
    }
    return status;
}

ZEBClientStatus Ok(ZEBClientError* error) {
    // Clears what an earlier failure left behind, so one error record can serve many calls.
    if (error != nullptr) {
        error->status = ZEBCLIENT_OK;
        error->http = 0;
        error->message[0] = '\0';
    }
    return ZEBCLIENT_OK;
}

bool ParseJson(const std::string& text, Json::Value& out) {
    try {
        // One strict reader a thread: building one costs more than a small answer.
        thread_local std::unique_ptr<Json::CharReader> reader;
        if (!reader) {
            Json::CharReaderBuilder b;
            // strictMode rewrites the settings, its own stackLimit among them, so the limit below
            // has to be set after it.
            Json::CharReaderBuilder::strictMode(&b.settings_);
            // Nesting deeper than this makes jsoncpp throw instead of returning false; the catch
            // below turns that into false.
            b["stackLimit"] = 200;
            reader.reset(b.newCharReader());
        }
        std::string errors;
        return reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (...) {
        return false;
    }
}

std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return Json::writeString(b, v);
}

namespace {

std::once_flag g_curlInit;

// What OnBody works on. With stream set, pieces go to its onData and body and max are not touched;
// otherwise they gather in body up to max bytes.
struct Sink {
    std::string* body;
    std::size_t max;
    bool tooLarge = false;
    Stream* stream = nullptr;
    Answer* answer = nullptr;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t len = size * n;
    // A return value other than len makes libcurl end the transfer with CURLE_WRITE_ERROR. This
    // test must come first, since Follow passes a null body.
    if (sink->stream != nullptr) return sink->stream->onData(data, len) ? len : 0;
    // Checked before appending, so body never grows past max: with max 100 and 90 bytes held, a
    // piece of 10 is taken and one of 11 is refused whole.
    if (sink->body->size() + len > sink->max) {
        sink->tooLarge = true;
        return 0;
    }
    // An exception must not unwind through libcurl's C frames, so it becomes a short return.
    try {
        sink->body->append(data, len);
    } catch (...) {
        sink->tooLarge = true;
        return 0;
    }
    return len;
}

// The ETag and Content-Type of the final answer (a new status line starts
// the header block afresh).
std::size_t OnHeader(char* data, std::size_t size, std::size_t n, void* user) {
    auto* answer = static_cast<Answer*>(user);
    const std::size_t len = size * n;
    std::string line(data, len);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        answer->etag.clear();
        answer->contentType.clear();
        return len;
    }
    const std::size_t colon = line.find(':');
    // The blank line that ends a header block has no colon; it still has to be reported as
    // consumed or the transfer would fail.
    if (colon == std::string::npos) return len;
    std::string name = line.substr(0, colon);
    // Header names are case-insensitive, so "ETag" and "etag" must compare equal.
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    // For ETag: "5" the colon is at 4 and start moves from 5 to 6, past the space; the quotes stay
    // part of the stored value.
    if (name == "etag") answer->etag = line.substr(start);
    if (name == "content-type") answer->contentType = line.substr(start);
    return len;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* stream = static_cast<Stream*>(user);
    // A non-zero return ends the transfer with CURLE_ABORTED_BY_CALLBACK, which Transport reports
    // as ZEBCLIENT_STOPPED. An empty stop function lets it run on.
    return stream->stop && stream->stop() ? 1 : 0;
}

}  // namespace

// Numeric options that are not above zero take the defaults: 5 seconds to connect, 30 seconds for
// a request, and 64 << 20 = 67108864 bytes for an answer.
Http::Http(std::string base, std::string token, const ZEBClientOptions& options)
    : m_base(std::move(base)),
      m_auth("Authorization: Bearer " + token),
      m_caFile(options.ca_file != nullptr ? options.ca_file : ""),
      m_insecure(options.insecure != 0),
      m_connectMs(options.connect_timeout_ms > 0 ? options.connect_timeout_ms : 5000),
      m_timeoutMs(options.timeout_ms > 0 ? options.timeout_ms : 30000),
      m_maxAnswer(options.max_answer_bytes > 0 ? options.max_answer_bytes : std::size_t(64) << 20) {
    // The flag is shared by every Http object, and a thread arriving during the first
    // initialisation waits for it to finish.
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Http::~Http() {
    // Reads the pool without the lock, so no call on this object may still be running in another
    // thread.
    for (CURL* h : m_pool) curl_easy_cleanup(h);
    // The token does not outlive the client in this process's memory.
    volatile char* p = &m_auth[0];
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // about to be freed.
    for (std::size_t i = 0; i < m_auth.size(); ++i) p[i] = 0;
}

CURL* Http::Take() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_pool.empty()) {
            // Takes the handle given back last, whose connection has been idle for the shortest
            // time.
            CURL* h = m_pool.back();
            m_pool.pop_back();
            return h;
        }
    }
    // Reached with the lock released, so creating a handle does not hold up other threads. The
    // result can be null.
    return curl_easy_init();
}

void Http::Give(CURL* handle) {
    if (handle == nullptr) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        // The pool has no upper limit; it grows to the largest number of requests that ran at
        // once.
        m_pool.push_back(handle);
    } catch (...) {
        curl_easy_cleanup(handle);
    }
}

void Http::Setup(CURL* h, const char* method, const std::string& url, curl_slist* headers) const {
    // Drops every option of the previous request but keeps the handle's open connections, which is
    // what makes pooling pay. Callers must therefore set their own options after Setup.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_connectMs);
    // libcurl keeps only the pointer to this list, so the caller must free it after the transfer
    // and not before. The URL string, by contrast, is copied.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
    // A redirect is handed to the caller as an ordinary 3xx answer.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, m_insecure ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, m_insecure ? 0L : 2L);
    if (!m_caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, m_caFile.c_str());
    // POST gets no option here because setting CURLOPT_POSTFIELDS in Request selects it. Other
    // methods, such as PUT or DELETE, only replace the word in the request line.
    if (std::strcmp(method, "GET") == 0)
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    else if (std::strcmp(method, "POST") != 0)
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
}

ZEBClientStatus Http::Transport(CURLcode code, const char* method, const std::string& path, bool tooLarge,
                                const char* detail, ZEBClientError* error) const {
    std::string where = m_base + ": " + method + " " + path + ": ";
    // Tested before the code, because libcurl reports a body refused by OnBody as a mere write
    // error, which would end up as ZEBCLIENT_CONNECT below.
    if (tooLarge)
        return Fail(error, ZEBCLIENT_BAD_ANSWER, 0,
                    where + "answer larger than " + std::to_string(m_maxAnswer) + " bytes, refused");
    // The error buffer usually says more than the generic text, but libcurl may leave it empty.
    const std::string why = detail != nullptr && *detail != '\0' ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return Fail(error, ZEBCLIENT_TIMEOUT, 0, where + "timed out (" + why + ")");
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
            return Fail(error, ZEBCLIENT_TLS, 0, where + "TLS: " + why);
        case CURLE_OUT_OF_MEMORY:
            return Fail(error, ZEBCLIENT_NO_MEMORY, 0, where + "out of memory");
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, where + why);
        case CURLE_ABORTED_BY_CALLBACK:
            return Fail(error, ZEBCLIENT_STOPPED, 0, where + "stopped");
        default:
            return Fail(error, ZEBCLIENT_CONNECT, 0, where + why);
    }
}

ZEBClientStatus Http::Request(const char* method, const std::string& path, const std::string* body,
                              const std::string& ifMatch, Answer& answer, ZEBClientError* error) {
    // OnBody appends, so an Answer used before must be emptied first.
    answer = Answer();
    CURL* h = Take();
    if (h == nullptr) return Fail(error, ZEBCLIENT_NO_MEMORY, 0, m_base + ": out of memory");
    curl_slist* headers = nullptr;
    curl_slist* more = nullptr;
    std::string ifMatchLine = "If-Match: " + ifMatch;
    // Null entries are skipped below. "Expect:" without a value removes the header libcurl may add
    // to larger bodies, and with it the wait for a 100 Continue.
    const char* lines[] = {m_auth.c_str(), "Accept: application/json", "Expect:",
                           body != nullptr ? "Content-Type: application/json" : nullptr,
                           ifMatch.empty() ? nullptr : ifMatchLine.c_str()};
    for (const char* line : lines) {
        if (line == nullptr) continue;
        // On failure curl_slist_append returns null and leaves the old list alone, so the result
        // goes into a second variable and the old list can still be freed.
        more = curl_slist_append(headers, line);
        if (more == nullptr) {
            curl_slist_free_all(headers);
            Give(h);
            return Fail(error, ZEBCLIENT_NO_MEMORY, 0, m_base + ": out of memory");
        }
        headers = more;
    }
    const std::string url = m_base + path;
    Setup(h, method, url, headers);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_timeoutMs);
    if (body != nullptr) {
        // The explicit size lets the body contain zero bytes. libcurl does not copy the data, so
        // body must stay unchanged until the transfer ends.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
    } else if (std::strcmp(method, "POST") == 0 || std::strcmp(method, "PUT") == 0) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        // Without this a POST with no body would go out as libcurl's default, a GET.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    }
    Sink sink{&answer.body, m_maxAnswer};
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
    // The handle may outlive this call in the pool, so its pointers to the local buffer and the
    // header list are removed first.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        // A broken connection is not put back for reuse.
        curl_easy_cleanup(h);
        return Transport(code, method, path, sink.tooLarge, detail, error);
    }
    Give(h);
    return Ok(error);
}

ZEBClientStatus Http::Follow(const std::string& path, Stream& stream, long& status, std::string& contentType,
                             ZEBClientError* error) {
    // This handle never enters the pool; each way out below has to clean it up.
    CURL* h = curl_easy_init();
    if (h == nullptr) return Fail(error, ZEBCLIENT_NO_MEMORY, 0, m_base + ": out of memory");
    curl_slist* headers = nullptr;
    std::string idLine = "Last-Event-ID: " + stream.lastEventId;
    for (const char* line : {m_auth.c_str(), "Accept: text/event-stream",
                             stream.lastEventId.empty() ? static_cast<const char*>(nullptr) : idLine.c_str()}) {
        if (line == nullptr) continue;
        curl_slist* more = curl_slist_append(headers, line);
        if (more == nullptr) {
            curl_slist_free_all(headers);
            curl_easy_cleanup(h);
            return Fail(error, ZEBCLIENT_NO_MEMORY, 0, m_base + ": out of memory");
        }
        headers = more;
    }
    const std::string url = m_base + path;
    Setup(h, "GET", url, headers);
    // No time-out for the whole stream; the service's keep-alive comments
    // come every few seconds, so a silent half minute is a dead connection.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Less than 1 byte a second for 30 seconds ends the transfer as CURLE_OPERATION_TIMEDOUT, so
    // the caller sees ZEBCLIENT_TIMEOUT.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    Answer answer;
    Sink sink{nullptr, 0};
    sink.stream = &stream;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    // libcurl calls the progress function only with this set to 0. It also runs while no data
    // arrives, so stop works on a silent stream.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stream);
    char detail[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(h);
    status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    contentType = answer.contentType;
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    // The server closing the stream normally lands here whatever the HTTP status, and the body of
    // an error answer has gone to onData as well.
    if (code == CURLE_OK) return Ok(error);
    // Here onData returned false; a stop through the progress callback arrives as a different code
    // and is mapped by Transport.
    if (code == CURLE_WRITE_ERROR) return Fail(error, ZEBCLIENT_BAD_ANSWER, static_cast<int>(status),
                                               m_base + ": GET " + path + ": stream ended by the reader");
    return Transport(code, "GET", path, false, detail, error);
}

}  // namespace zebclient
