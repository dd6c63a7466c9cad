// SPDX-License-Identifier: MIT
#include "server.h"

#include <boost/asio.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http.hpp>
#ifdef ZEBD_TLS
#include <boost/asio/ssl.hpp>
#endif

#include <array>
#include <atomic>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace zebd {
namespace http {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Serves HTTP/1.1, with or without TLS, on one event loop per thread, and hands requests to the
// caller's handlers. A socket goes from Accept through OnAccepted into a Conn that stays on one
// loop, where Parse, OnHead, Dispatch, Done and Respond take each request in turn, and Wrote goes
// back to Parse or ends the connection. Handlers that are not quick run on a thread pool and post
// their answer back to that loop. The connection counts and the table of live connections are
// shared between threads under Impl::mutex. Listen must succeed before Run; Stop makes Run return
// after a bounded drain.
const char* Reason(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 204: return "No Content";
        case 304: return "Not Modified";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 422: return "Unprocessable Entity";
        case 428: return "Precondition Required";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 507: return "Insufficient Storage";
    }
    // The number is what clients act on, so a status missing from the list still makes a valid
    // status line.
    return "Status";
}

// The size is in hexadecimal: 26 bytes of data start with "1a". Empty data would give the chunk
// that ends the whole body, so Pull skips it and a Heartbeat must not be empty.
std::string Chunk(const std::string& data) {
    char size[24];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

// True when `text` (a header's value) is a decimal number and nothing else.
bool Digits(const std::string& text) {
    // At most 18 digits, so that the std::stoull in OnHead cannot go out of range.
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void SplitTarget(Request& req) {
    const std::size_t q = req.target.find('?');
    // The target is split before it is decoded, so an encoded "?" or "&" stays part of its name or
    // value. Without a query, q is npos and the whole target is the path.
    req.path = Decode(req.target.substr(0, q), false);
    if (q == std::string::npos) return;
    const std::string query = req.target.substr(q + 1);
    std::size_t at = 0;
    // The last part sets end to the query's size, which puts at one past it and ends the loop.
    // "a=1&&b" gives a with "1" and b with an empty value; the empty part between is skipped.
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string part = query.substr(at, end - at);
        if (!part.empty()) {
            const std::size_t eq = part.find('=');
            req.params.emplace(Decode(part.substr(0, eq), true),
                               eq == std::string::npos ? std::string() : Decode(part.substr(eq + 1), true));
        }
        at = end + 1;
    }
}

}  // namespace

// Lets the table of connections hold plain and TLS ones alike. Drain and Kill are called from the
// first loop, so an implementation has to move over to its own loop.
class ConnBase {
 public:
    virtual ~ConnBase() = default;
    virtual void Drain() = 0;  // on a stop: close when idle, else after the answer
    virtual void Kill() = 0;   // the drain time is over
};

struct Server::Impl {
    Impl(const Limits& l, Handlers h, Log& lg, int workers, int loopCount)
        : limits(l), handlers(std::move(h)), log(lg), pool(static_cast<std::size_t>(workers)) {
        // The hint 1 tells Asio that a single thread runs this loop; other threads may still post
        // to it. There is at least one loop, whatever count is asked for.
        for (int i = 0; i < std::max(1, loopCount); ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    }

    Limits limits;
    Handlers handlers;
    Log& log;
    // Declared before the loop: connections destroyed with the loop's
    // queued handlers still count themselves out here.
    std::mutex mutex;
    // Connections by client address. An entry is dropped when its count falls to zero, so the map
    // holds only addresses that are connected now.
    std::map<std::string, std::size_t> perPeer;
    // Weak, so that the table keeps no connection alive; the plain pointer is the key by which a
    // destructor takes its own entry out.
    std::map<ConnBase*, std::weak_ptr<ConnBase>> conns;
    // Counts connections from OnAccepted until their destructor, so one that is closed but still
    // held by a worker counts too.
    std::size_t open = 0;
    bool stopping = false;
    bool finished = false;  // the loop has returned

    // One loop per thread, each alone with its connections (no strand,
    // no lock between them); the listener is on the first.
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // Used without a lock because Accept runs only on the first loop, or before the loops start.
    std::size_t nextLoop = 0;
    asio::io_context& ioc() { return *loops.front(); }
    void StopLoops() {
        for (auto& l : loops) l->stop();
    }
    // Declared after the loops, as are the acceptor and the stop timer, so that these are
    // destroyed first: the workers post to the loops, and the other two are tied to one.
    asio::thread_pool pool;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> stopTimer;
    std::atomic<bool> stopAsked{false};
    int port = 0;
#ifdef ZEBD_TLS
    std::optional<asio::ssl::context> tls;
#endif

    void Accept();
    void OnAccepted(tcp::socket socket);
    // Called by the destructor of a connection, on whichever thread drops the last reference, and
    // so never while the mutex is held: it is not recursive. During a stop, the last connection to
    // go ends the loops without waiting for the drain timer.
    void Release(ConnBase* c, const std::string& peer) {
        std::lock_guard<std::mutex> lock(mutex);
        conns.erase(c);
        --open;
        auto it = perPeer.find(peer);
        if (it != perPeer.end() && --it->second == 0) perPeer.erase(it);
        if (stopping && open == 0 && !finished) asio::post(ioc(), [this] { StopLoops(); });
    }
    void BeginStop();
};

namespace {

template <class Socket>
class Conn : public ConnBase, public std::enable_shared_from_this<Conn<Socket>> {
 public:
    using Clock = std::chrono::steady_clock;
    using ReadBuffer = std::array<char, 16384>;
    // A request goes Idle, Head, Body (when it has one), Busy, Writing and back to Idle. Streaming
    // and Discard lead only to the end of the connection, and Closed is final: handlers that still
    // arrive check for it and do nothing.
    enum class Phase { Handshake, Idle, Head, Body, Busy, Writing, Streaming, Discard, Closed };

    // The timer takes the stream's executor, so its handlers run on the connection's own loop.
    // This needs m_stream to be declared before m_timer.
    template <class... Args>
    Conn(Server::Impl& srv, std::string peer, Args&&... args)
        : m_srv(srv), m_stream(std::forward<Args>(args)...), m_timer(m_stream.get_executor()), m_peer(std::move(peer)) {}

    // Runs when the last handler or worker lets go. The stream may have been closed by Close
    // already, so a Stream must accept a second Close.
    ~Conn() override {
        if (m_source) m_source->Close();
        m_srv.Release(this, m_peer);
    }

    tcp::socket& Lowest() { return boost::beast::get_lowest_layer(m_stream); }

    // Accepting happens on the first loop, so the work is moved to the connection's own. It cannot
    // be done in the constructor, as shared_from_this needs a finished shared_ptr.
    void Start() {
        auto self = this->shared_from_this();
        asio::dispatch(m_stream.get_executor(), [self] { self->Begin(); });
    }

    // A connection with a request under way only takes note: Respond then drops keep-alive, or
    // Parse closes once it is idle with nothing buffered. An event stream goes on until it ends or
    // Kill comes.
    void Drain() override {
        auto self = this->shared_from_this();
        asio::dispatch(m_stream.get_executor(), [self] {
            self->m_draining = true;
            if (self->m_phase == Phase::Idle || self->m_phase == Phase::Handshake) self->Close();
        });
    }
    void Kill() override {
        auto self = this->shared_from_this();
        asio::dispatch(m_stream.get_executor(), [self] { self->Close(); });
    }

 private:
    static constexpr bool kTls = !std::is_same<Socket, tcp::socket>::value;

    void Begin();
    void Handshake();
    void AfterHandshake() {
        m_phase = Phase::Idle;
        Arm(m_srv.limits.idleTimeoutMs);
        Parse();
    }

    // One timer per connection, moved only when a deadline comes sooner
    // than it is set for: most requests only change m_deadline.
    void Arm(int ms) {
        const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        m_deadline = at;
        // A timer due earlier is left alone and corrects itself. Due at 10 s with the deadline
        // moved to 15 s, it fires at 10, sees the later deadline and is set again for 15. A
        // deadline of 3 s moves it at once.
        if (m_timerSet && m_timer.expiry() <= at) return;
        SetTimer(at);
    }
    void Disarm() { m_deadline = Clock::time_point::max(); }
    void SetTimer(Clock::time_point at) {
        // A wait that was replaced may already be queued as completed, without an error. Its old
        // number shows that it no longer counts.
        const unsigned gen = ++m_timerGen;
        m_timerSet = true;
        m_timer.expires_at(at);
        auto self = this->shared_from_this();
        m_timer.async_wait([self, gen](const boost::system::error_code& ec) {
            if (ec || gen != self->m_timerGen) return;
            self->m_timerSet = false;
            if (self->m_phase == Phase::Closed || self->m_deadline == Clock::time_point::max()) return;
            if (Clock::now() < self->m_deadline) return self->SetTimer(self->m_deadline);
            // Cleared first, so that OnTimer acts once per deadline and may arm a new one.
            self->m_deadline = Clock::time_point::max();
            self->OnTimer();
        });
    }

    void OnTimer() {
        switch (m_phase) {
            case Phase::Head:
            case Phase::Body:
                // Only a request that has begun to arrive is told why. The other timed phases,
                // below, are closed without an answer.
                return Refuse(408, "request too slow");
            case Phase::Streaming:
                // Pull clears m_quiet when it sends, so a tick after traffic only sets it again.
                // With ticks at 5, 10 and 15 s and an event at 6 s, heartbeats go out at 5 and 15.
                if (m_quiet) Send(Chunk(m_source->Heartbeat()));
                m_quiet = true;
                Arm(5000);
                return;
            default:
                return Close();
        }
    }

    // Plain connections wait for bytes and then read them into the loop's
    // own buffer, so that a connection holds no read buffer while it waits.
    // TLS reads through its stream into a buffer of the connection's.
    void ReadMore() {
        // One read at a time: a second call while one is outstanding does nothing, and the first
        // one's handler carries on in whatever phase it then finds.
        if (m_reading || m_phase == Phase::Closed) return;
        m_reading = true;
        auto self = this->shared_from_this();
        if constexpr (kTls) {
            if (!m_chunk) m_chunk = std::make_unique<ReadBuffer>();
            m_stream.async_read_some(asio::buffer(*m_chunk), [self](const boost::system::error_code& ec,
                                                                    std::size_t n) {
                self->m_reading = false;
                self->OnRead(ec, self->m_chunk->data(), n);
            });
        } else {
            m_stream.async_wait(tcp::socket::wait_read, [self](const boost::system::error_code& ec) {
                self->m_reading = false;
                if (ec) return self->OnRead(ec, nullptr, 0);
                // Shared by the connections of this thread. That works because OnRead copies the
                // bytes into m_in, or drops them, before another handler can run on the loop.
                thread_local ReadBuffer chunk;
                boost::system::error_code rec;
                const std::size_t n = self->m_stream.read_some(asio::buffer(chunk), rec);
                // The wait can end with nothing to read. OnAccepted made the socket non-blocking,
                // so this shows as an error and not as a stalled loop.
                if (rec == asio::error::would_block || rec == asio::error::try_again) return self->ReadMore();
                self->OnRead(rec, chunk.data(), n);
            });
        }
    }

    void OnRead(const boost::system::error_code& ec, const char* data, std::size_t n) {
        if (m_phase == Phase::Closed) return;
        if (ec) {
            // The peer is gone or half-closed: what is buffered is still
            // answered (the write fails if it is gone).
            m_eof = true;
            // In these phases no answer is waiting to go out. While one is being written the
            // connection stays, and m_eof makes Wrote finish it afterwards.
            if (m_phase == Phase::Idle || m_phase == Phase::Head || m_phase == Phase::Body ||
                m_phase == Phase::Discard || m_phase == Phase::Streaming)
                return Close();
            return;
        }
        if (m_phase == Phase::Discard) {
            m_discarded += n;
            // Draining stops after 256 KiB (262144 bytes) even if the peer keeps sending; the
            // timer set by Finish bounds it in time.
            if (m_discarded > (256u << 10)) return Close();
            return ReadMore();
        }
        if (m_phase == Phase::Streaming) return ReadMore();  // nothing more is read as a request
        // Bytes can arrive while an answer is written, when a read was outstanding as the timer
        // refused the request. Parse does nothing with them in that phase.
        m_in.append(data, n);
        Parse();
    }

    // Goes on with what is buffered.
    void Parse() {
        if (m_phase == Phase::Idle) {
            if (m_in.empty()) {
                if (m_draining) return Close();
                return ReadMore();
            }
            m_phase = Phase::Head;
            // A Beast parser reads one message, so each request gets a new one.
            m_parser.emplace();
            m_parser->header_limit(static_cast<std::uint32_t>(m_srv.limits.maxHeaderBytes));
            // The route's limit is set once the head is checked.
            m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
            // Set once as the first bytes of a request arrive. Later bytes do not extend it, so a
            // head sent drop by drop still has to be complete in time.
            Arm(m_srv.limits.headerTimeoutMs);
        }
        boost::system::error_code ec;
        if (m_phase == Phase::Head) {
            // A CR is only ever the first half of a line end within the head.
            const std::size_t end = m_in.find("\r\n\r\n");
            // Only the head is scanned; a body may hold any byte. A CR that is the last byte
            // buffered is let through for now, as its LF may come with the next read.
            const std::size_t scan = end == std::string::npos ? m_in.size() : end + 4;
            for (std::size_t i = 0; i < scan; ++i)
                if (m_in[i] == '\r' && i + 1 < m_in.size() && m_in[i + 1] != '\n') return Refuse(400, "bare CR");
            const std::size_t used = m_parser->put(asio::buffer(m_in), ec);
            // The parser says how much it took. What it leaves stays in m_in: an unfinished head,
            // the start of the body, or the next request sent ahead.
            m_in.erase(0, used);
            if (ec == bhttp::error::need_more) {
                if (m_in.size() > m_srv.limits.maxHeaderBytes) return Refuse(431, "head too large");
                return ReadMore();
            }
            if (ec == bhttp::error::header_limit) return Refuse(431, "head too large");
            if (ec) return Refuse(400, ec.message());
            if (!m_parser->is_header_done()) return ReadMore();
            // On false OnHead has already started the answer, so nothing more may be done here. On
            // true the phase tells whether a body follows: still Head means none.
            if (!OnHead()) return;
            if (m_phase == Phase::Head) return Dispatch();  // no body
        }
        if (m_phase == Phase::Body) {
            // One put may take only part of the buffer, so it is repeated until the message is
            // complete, the buffer is empty or the parser takes nothing more.
            while (!m_parser->is_done()) {
                if (m_in.empty()) return ReadMore();
                const std::size_t used = m_parser->put(asio::buffer(m_in), ec);
                m_in.erase(0, used);
                if (ec == bhttp::error::need_more) {
                    if (used == 0) return ReadMore();
                    continue;
                }
                if (ec == bhttp::error::body_limit) return Refuse(413, "body too large");
                if (ec) return Refuse(400, ec.message());
            }
            Dispatch();
        }
    }

    // The head is read: checked before any body byte. False when refused.
    bool OnHead() {
        const auto& h = m_parser->get();
        m_req = std::make_shared<Request>();
        Request& req = *m_req;
        req.method = std::string(h.method_string());
        req.target = std::string(h.target());
        req.peer = m_peer;
        std::size_t count = 0;
        for (const auto& f : h) {
            req.headers.emplace(std::string(f.name_string()), std::string(f.value()));
            ++count;
        }
        SplitTarget(req);
        m_keepAlive = h.keep_alive();
        m_head = req.method == "HEAD";
        if (count > m_srv.limits.maxHeaders) return Refuse(431, "too many header fields"), false;
        const std::size_t lengths = req.header_count("Content-Length");
        const bool chunked = req.has_header("Transfer-Encoding");
        // Two lengths, or a length beside Transfer-Encoding, leave it open where the body ends and
        // so where the next request on the connection would start.
        if (lengths > 1 || (lengths == 1 && !Digits(req.get_header_value("Content-Length"))) ||
            (lengths == 1 && chunked))
            return Refuse(400, "conflicting or malformed Content-Length"), false;
        if (req.header_count("Authorization") > 1) return Refuse(400, "more than one Authorization"), false;
        if (req.header_count("Host") > 1) return Refuse(400, "more than one Host"), false;
        const std::uint64_t length = lengths == 1 ? std::stoull(req.get_header_value("Content-Length")) : 0;
        const bool body = chunked || length > 0;

        Response res;
        std::size_t limit = 0;
        // Asked before any body is read. It sets limit to the number of body bytes allowed for
        // this request, or returns false with the refusal filled into res.
        bool pass = m_srv.handlers.check(req, res, limit);
        if (pass && chunked) {
            // No length to check: refused as the route's bodies are (none: 413).
            m_srv.handlers.error(res, limit == 0 ? 413 : 411);
            pass = false;
        } else if (pass && length > limit) {
            m_srv.handlers.error(res, 413);
            pass = false;
        }
        if (!pass) {
            // Its body is never read: nothing after it can be told from a request.
            if (body) m_keepAlive = false;
            // This answer goes straight to Respond and bypasses Done, which does the logging for
            // handled requests.
            if (res.status >= 400) Note(res.status);
            Respond(std::move(res));
            return false;
        }
        if (!body) return true;
        m_parser->body_limit(length);
        m_phase = Phase::Body;
        // Covers the whole body: it is set once and not extended by each read.
        Arm(m_srv.limits.bodyTimeoutMs);
        const std::string expect = req.get_header_value("Expect");
        // Sent only after the checks have passed, so a client that waits for it gets a refusal
        // without having sent its body.
        if (expect.size() == 12 && ::strncasecmp(expect.c_str(), "100-continue", 12) == 0)
            Send("HTTP/1.1 100 Continue\r\n\r\n");
        return true;
    }

    void Note(int status) {
        if (!m_srv.log.Enabled(Level::Warn)) return;
        // The client chooses method and path, so both go through Log::Printable, and the method is
        // cut to 16 characters.
        m_srv.log.Event(Level::Warn, Log::Printable(m_req->method.substr(0, 16)) + " " + Log::Printable(m_req->path) +
                                         " " + std::to_string(status) + " from " + m_peer);
    }

    void Dispatch() {
        m_phase = Phase::Busy;
        // No deadline runs while the handler works. A timer that is still set fires, finds no
        // deadline and does nothing.
        Disarm();
        // The body is moved out before the parser that owns it is destroyed.
        m_req->body = std::move(m_parser->get().body());
        m_parser.reset();
        m_started = std::chrono::steady_clock::now();
        auto req = m_req;
        // A quick request is handled on the loop itself. It must not block, or the other
        // connections of this loop wait with it.
        if (m_srv.handlers.quick(*req)) {
            Response res;
            m_srv.handlers.handle(*req, res);
            return Done(std::move(res));
        }
        auto self = this->shared_from_this();
        // The captured references keep connection and request alive until the worker is done, even
        // if the connection is closed meanwhile.
        asio::post(m_srv.pool, [self, req] {
            auto res = std::make_shared<Response>();
            try {
                self->m_srv.handlers.handle(*req, *res);
            } catch (...) {
                *res = Response();
                self->m_srv.handlers.error(*res, 500);
            }
            // Connection state belongs to the loop, so the worker only hands over the answer. Done
            // drops it if the connection has been closed since.
            asio::post(self->m_stream.get_executor(), [self, res] { self->Done(std::move(*res)); });
        });
    }

    void Done(Response res) {
        if (m_phase == Phase::Closed) return;
        // A 404 is left out of the warnings; it still shows in the access log.
        if (res.status >= 400 && res.status != 404) Note(res.status);
        if (m_srv.log.AccessEnabled()) {
            char ms[32];
            // Measured from Dispatch, so it covers the wait for a worker and the handler but not
            // the reading of the request.
            std::snprintf(ms, sizeof ms, "%.1fms",
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started)
                              .count());
            m_srv.log.Access(Log::Printable(m_req->method.substr(0, 16)) + " " + Log::Printable(m_req->path) + " " +
                             std::to_string(res.status) + " " + ms);
        }
        Respond(std::move(res));
    }

    // A refusal by the transport: answered, then the connection is closed.
    void Refuse(int status, const std::string& why = "") {
        if (!why.empty()) m_srv.log.Event(Level::Warn, "zebd: " + m_peer + ": " + std::to_string(status) + " " + why);
        Response res;
        m_srv.handlers.error(res, status);
        // After a broken or unfinished request it is not known where the next one starts, so the
        // connection cannot be used again.
        m_keepAlive = false;
        // An earlier HEAD request may have left this set, and the refusal's body would then be
        // held back.
        m_head = false;
        m_parser.reset();
        Respond(std::move(res));
    }

    void Respond(Response res) {
        m_srv.handlers.finish(res);
        if (kTls) res.set_header("Strict-Transport-Security", "max-age=31536000");
        if (m_draining) m_keepAlive = false;
        std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + Reason(res.status) + "\r\n";
        for (const auto& h : res.headers) out += h.first + ": " + h.second + "\r\n";
        if (res.stream) {
            out += "Transfer-Encoding: chunked\r\n";
        } else if (res.status != 304 && res.status >= 200) {
            out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
        }
        if (!m_keepAlive) out += "Connection: close\r\n";
        out += "\r\n";
        if (res.stream) {
            // Set before the first Send, so that the stream buffer limit applies from the head on.
            m_phase = Phase::Streaming;
            // The kernel's share of a stream's buffer is bounded too (by
            // default it grows to megabytes for a peer that reads nothing).
            boost::system::error_code ignored;
            Lowest().set_option(
                asio::socket_base::send_buffer_size(static_cast<int>(std::min<std::size_t>(m_srv.limits.streamBuffer, 65536))),
                ignored);
            m_source = std::move(res.stream);
            // The connection owns the stream and the stream keeps this callback: a strong
            // reference would be a cycle, and neither would be freed.
            std::weak_ptr<Conn> weak = this->shared_from_this();
            auto exec = m_stream.get_executor();
            m_source->SetWake([weak, exec] {
                // Posted, as Wake may come from any thread while Pull has to run on the
                // connection's loop.
                asio::post(exec, [weak] {
                    if (auto self = weak.lock()) self->Pull();
                });
            });
            Send(std::move(out));
            // Called once without a wake, to fetch what was ready before SetWake. The head is
            // queued first, so it precedes the first chunk.
            Pull();
            m_quiet = true;
            Arm(5000);
            ReadMore();  // to see the peer leave
            return;
        }
        // For a HEAD request Content-Length above still gives the size of the body that is held
        // back here.
        if (!m_head && res.status != 304) out += res.body;
        m_phase = Phase::Writing;
        // Bounds the whole write: a peer that does not take its answer in this time is closed by
        // OnTimer.
        Arm(m_srv.limits.idleTimeoutMs);
        Send(std::move(out));
    }

    void Pull() {
        if (m_phase != Phase::Streaming) return;
        std::string data;
        const bool more = m_source->Pull(data);
        if (!data.empty()) {
            m_quiet = false;
            Send(Chunk(data));
        }
        if (!more) {
            m_keepAlive = false;
            // The connection is not ended here, as chunks may still be queued. Wrote ends it once
            // the last one is out.
            m_streamEnded = true;
            Send("0\r\n\r\n");
        }
    }

    void Send(std::string data) {
        if (m_phase == Phase::Closed) return;
        m_pending += data;
        // Only data waiting behind the write in progress counts towards the limit, not what that
        // write already holds.
        if (m_phase == Phase::Streaming && m_pending.size() > m_srv.limits.streamBuffer) {
            m_srv.log.Event(Level::Info, "zebd: " + m_peer + ": event stream not read, dropped");
            // Reset, so that what the kernel still holds for it is freed too.
            boost::system::error_code ignored;
            Lowest().set_option(asio::socket_base::linger(true, 0), ignored);
            return Close();
        }
        Flush();
    }

    void Flush() {
        // One write at a time, or the parts of two could mix on the wire. Data that comes
        // meanwhile gathers in m_pending, and Wrote sends it next.
        if (m_writing || m_pending.empty()) return;
        m_writing = true;
        // The write only refers to m_sending, so this string must stay untouched until Wrote.
        m_sending.swap(m_pending);
        m_pending.clear();
        auto self = this->shared_from_this();
        asio::async_write(m_stream, asio::buffer(m_sending),
                          [self](const boost::system::error_code& ec, std::size_t) { self->Wrote(ec); });
    }

    void Wrote(const boost::system::error_code& ec) {
        m_writing = false;
        m_sending.clear();
        if (m_phase == Phase::Closed) return;
        if (ec) return Close();
        // Tested before the phase: the answer may have been queued while the 100 Continue was
        // going out. The phase is then Writing already, but the answer has yet to be sent.
        if (!m_pending.empty()) return Flush();
        if (m_phase == Phase::Streaming) {
            if (m_streamEnded) Finish();
            return;
        }
        if (m_phase != Phase::Writing) return;  // a 100 Continue went out
        if (!m_keepAlive || m_eof) return Finish();
        m_phase = Phase::Idle;
        Arm(m_srv.limits.idleTimeoutMs);
        // A request sent ahead may be in m_in already, so Parse comes first and reads only if it
        // needs more.
        Parse();
    }

    // The last answer is out: the sending side is shut and what the peer
    // still sends is read and dropped for a moment, so the answer is not
    // lost to a reset.
    void Finish() {
        if constexpr (kTls) {
            // TLS says its end (close_notify) before the socket closes.
            if (m_phase != Phase::Handshake && !m_reading) {
                m_phase = Phase::Discard;
                Arm(500);
                auto self = this->shared_from_this();
                m_stream.async_shutdown([self](const boost::system::error_code&) { self->Close(); });
                return;
            }
        }
        boost::system::error_code ignored;
        Lowest().shutdown(tcp::socket::shutdown_send, ignored);
        // The peer has ended its side already, so there is nothing left to drain.
        if (m_eof) return Close();
        m_phase = Phase::Discard;
        m_in.clear();
        Arm(500);
        ReadMore();
    }

    void Close() {
        // May be called repeatedly. Closing the socket makes the outstanding operations complete
        // with an error; as their handlers go, so do the references that keep this object alive.
        if (m_phase == Phase::Closed) return;
        m_phase = Phase::Closed;
        Disarm();
        m_timer.cancel();
        if (m_source) m_source->Close();
        boost::system::error_code ignored;
        Lowest().close(ignored);
    }

    Server::Impl& m_srv;
    Socket m_stream;
    asio::steady_timer m_timer;
    std::string m_peer;
    Phase m_phase = Phase::Handshake;
    unsigned m_timerGen = 0;
    bool m_timerSet = false;
    Clock::time_point m_deadline = Clock::time_point::max();
    std::unique_ptr<ReadBuffer> m_chunk;
    // Received bytes not yet parsed, bytes waiting to be sent, and the bytes of the write in
    // progress.
    std::string m_in, m_pending, m_sending;
    std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
    std::shared_ptr<Request> m_req;
    std::shared_ptr<Stream> m_source;
    std::chrono::steady_clock::time_point m_started;
    std::size_t m_discarded = 0;
    // m_keepAlive and m_head are set afresh by OnHead for each request. Once true, m_eof stays so.
    bool m_reading = false, m_writing = false, m_eof = false, m_keepAlive = true, m_head = false;
    bool m_draining = false, m_quiet = true, m_streamEnded = false;
};

template <>
void Conn<tcp::socket>::Begin() {
    AfterHandshake();
}

#ifdef ZEBD_TLS
using TlsSocket = asio::ssl::stream<tcp::socket>;

template <>
void Conn<TlsSocket>::Handshake() {
    auto self = shared_from_this();
    // The hello was taken from the socket by Begin, so it is passed in here; the handshake would
    // otherwise wait for bytes that have already come.
    m_stream.async_handshake(asio::ssl::stream_base::server, asio::buffer(m_in),
                             [self](const boost::system::error_code& ec, std::size_t used) {
                                 if (ec || self->m_phase == Phase::Closed) {
                                     self->m_srv.log.Event(Level::Info,
                                                           "zebd: " + self->m_peer + ": TLS handshake failed");
                                     return self->Close();
                                 }
                                 self->m_in.erase(0, used);
                                 self->AfterHandshake();
                             });
}
template <>
void Conn<TlsSocket>::Begin() {
    // The first bytes tell a TLS hello (a handshake record) from plain
    // HTTP, which is answered in plain HTTP.
    Arm(m_srv.limits.handshakeTimeoutMs);
    auto self = shared_from_this();
    m_chunk = std::make_unique<ReadBuffer>();
    m_stream.next_layer().async_read_some(asio::buffer(*m_chunk), [self](const boost::system::error_code& ec,
                                                                        std::size_t n) {
        if (ec || self->m_phase == Phase::Closed) return self->Close();
        self->m_in.assign(self->m_chunk->data(), n);
        // A read that ends without an error has brought at least one byte, so there is a first one
        // to look at.
        if (static_cast<unsigned char>(self->m_in[0]) != 0x16) {
            static const std::string plain =
                "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: 46\r\n"
                "Connection: close\r\n\r\n{\"error\":\"this port speaks HTTPS, not HTTP\"}\r\n";
            self->m_sending = plain;
            // Written past the TLS layer and past Send, so the flag is set by hand. The phase
            // stays Handshake, and its deadline still closes a peer that does not read.
            self->m_writing = true;
            asio::async_write(self->m_stream.next_layer(), asio::buffer(self->m_sending),
                              [self](const boost::system::error_code&, std::size_t) {
                                  self->m_writing = false;
                                  self->m_sending.clear();
                                  boost::system::error_code ignored;
                                  self->Lowest().shutdown(tcp::socket::shutdown_send, ignored);
                                  self->Close();
                              });
            return;
        }
        self->Handshake();
    });
}

#endif

}  // namespace

void Server::Impl::Accept() {
    // Connections go to the loops in turn: with 3 loops, the first and the fourth share one. The
    // socket is tied to its loop from the start.
    asio::io_context& loop = *loops[nextLoop++ % loops.size()];
    acceptor->async_accept(loop, [this](const boost::system::error_code& ec, tcp::socket socket) {
        // The stop closes the acceptor, and no further accept is started. Other errors concern one
        // connection, and accepting goes on.
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
        if (!ec) OnAccepted(std::move(socket));
        else if (ec == asio::error::no_descriptors) log.Event(Level::Warn, "zebd: out of file descriptors");
        Accept();
    });
}

void Server::Impl::OnAccepted(tcp::socket socket) {
    boost::system::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    // The peer has left already. The socket closes as it goes out of scope, and nothing has been
    // counted yet.
    if (ec) return;
    const std::string peer = remote.address().to_string();
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::size_t& mine = perPeer[peer];
        if (stopping || open >= limits.maxConnections || mine >= limits.maxPerPeer) {
            // The lookup above created an entry for a new address; a refused one must not leave it
            // behind.
            if (mine == 0) perPeer.erase(peer);
            // Told in one short write that cannot block, then closed.
            static const std::string busy =
                "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: 34\r\n"
                "Connection: close\r\n\r\n{\"error\":\"too many connections\"}\r\n";
            socket.non_blocking(true, ec);
            if (!tls) socket.write_some(asio::buffer(busy), ec);
            socket.shutdown(tcp::socket::shutdown_both, ec);
            socket.close(ec);
            log.Event(Level::Warn, "zebd: connection from " + peer + " refused: too many connections");
            return;
        }
        // Counted here and taken back by Release from the connection's destructor, so each counted
        // socket must end up in a Conn.
        ++mine;
        ++open;
    }
    // Small writes such as single events go out at once and are not held back to be joined with
    // later ones.
    socket.set_option(tcp::no_delay(true), ec);
    socket.non_blocking(true, ec);
#ifdef ZEBD_TLS
    if (tls) {
        auto c = std::make_shared<Conn<TlsSocket>>(*this, peer, std::move(socket), *tls);
        {
            std::lock_guard<std::mutex> lock(mutex);
            conns[c.get()] = c;
        }
        c->Start();
        return;
    }
#endif
    auto c = std::make_shared<Conn<tcp::socket>>(*this, peer, std::move(socket));
    {
        std::lock_guard<std::mutex> lock(mutex);
        // BeginStop runs on the same loop as this method, so the two cannot interleave: a
        // connection is either in the table when the stop looks through it, or refused above.
        conns[c.get()] = c;
    }
    c->Start();
}

void Server::Impl::BeginStop() {
    boost::system::error_code ec;
    if (acceptor) acceptor->close(ec);
    // Outlives the lock below. Dropping the last reference runs a destructor that takes the same
    // mutex in Release.
    std::vector<std::shared_ptr<ConnBase>> live;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        for (auto& c : conns)
            if (auto p = c.second.lock()) live.push_back(p);
        if (open == 0) {
            StopLoops();
            return;
        }
    }
    // Outside the lock as well: for a connection on this loop, dispatch may run the close right
    // here.
    for (auto& c : live) c->Drain();
    stopTimer.emplace(ioc());
    stopTimer->expires_after(std::chrono::milliseconds(limits.drainMs));
    stopTimer->async_wait([this](const boost::system::error_code& e) {
        // The first wait gives running requests drainMs to finish; the second, 200 ms, lets the
        // handlers of the killed connections run.
        if (e) return;
        std::vector<std::shared_ptr<ConnBase>> left;
        {
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& c : conns)
                if (auto p = c.second.lock()) left.push_back(p);
        }
        for (auto& c : left) c->Kill();
        // Whatever still holds a connection (a worker) lets go soon; the
        // loop is not waited for longer.
        stopTimer->expires_after(std::chrono::milliseconds(200));
        stopTimer->async_wait([this](const boost::system::error_code&) { StopLoops(); });
    });
}

Server::Server(const Limits& limits, Handlers handlers, Log& log, int workers, int loops)
    : m_impl(std::make_unique<Impl>(limits, std::move(handlers), log, workers, loops)) {}

Server::~Server() {
    // Waits for handlers still running: they use the handlers, the log and the loops, which are
    // members of or referred to by Impl.
    m_impl->pool.join();
}

bool Server::UseTls(const std::string& certFile, const std::string& keyFile, std::string& error) {
#ifdef ZEBD_TLS
    struct stat st;
    if (::stat(keyFile.c_str(), &st) != 0) {
        error = "cannot read the TLS key " + keyFile;
        return false;
    }
    // Any permission for group or others counts: 0640 & 077 is 040 and refused, 0600 & 077 is 0.
    if ((st.st_mode & 077) != 0) {
        error = "the TLS key " + keyFile + " is readable or writable by others; make it mode 0600 (chmod 600)";
        return false;
    }
    try {
        // OnAccepted reads this without a lock to choose the kind of connection, so it has to be
        // set before Run.
        auto& ctx = m_impl->tls.emplace(asio::ssl::context::tls_server);
        ctx.set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                        asio::ssl::context::no_tlsv1_1 | asio::ssl::context::no_compression |
                        asio::ssl::context::single_dh_use);
        SSL_CTX* raw = ctx.native_handle();
        SSL_CTX_set_min_proto_version(raw, TLS1_2_VERSION);
        SSL_CTX_set_options(raw, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
        // TLS 1.2: ephemeral key exchange and AEAD only. TLS 1.3 suites are all both.
        if (SSL_CTX_set_cipher_list(raw,
                                    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
                                    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256") != 1) {
            error = "no TLS cipher suites";
            return false;
        }
        // This call and the next throw when a file cannot be used, which the catch below turns
        // into one common error.
        ctx.use_certificate_chain_file(certFile);
        ctx.use_private_key_file(keyFile, asio::ssl::context::pem);
        if (SSL_CTX_check_private_key(raw) != 1) {
            error = "the TLS key does not match the certificate";
            return false;
        }
    } catch (const std::exception&) {
        m_impl->tls.reset();
        error = "cannot use the certificate or key";
        return false;
    }
    return true;
#else
    (void)certFile;
    (void)keyFile;
    error = "built without TLS";
    return false;
#endif
}

bool Server::Tls() const {
#ifdef ZEBD_TLS
    return m_impl->tls.has_value();
#else
    return false;
#endif
}

bool Server::Listen(const std::string& host, int port, std::string& error) {
    boost::system::error_code ec;
    // Names are not looked up: "localhost" alone is translated, to the IPv4 loopback address, and
    // anything else must be an IP address.
    const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) {
        error = "not an IP address: " + host;
        return false;
    }
    const tcp::endpoint at(address, static_cast<unsigned short>(port));
    auto& a = m_impl->acceptor.emplace(m_impl->ioc());
    a.open(at.protocol(), ec);
    // SO_REUSEADDR only (a port left in TIME_WAIT is taken again at once);
    // never SO_REUSEPORT: a port has one owner.
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    // Each step runs only if the ones before it worked, so ec still holds the first error at the
    // end.
    if (!ec) a.bind(at, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = ec == asio::error::address_in_use ? "address in use" : ec.message();
        m_impl->acceptor.reset();
        return false;
    }
    // Read back from the socket because port 0 lets the system choose one.
    m_impl->port = a.local_endpoint().port();
    return true;
}

int Server::Port() const {
    return m_impl->port;
}

void Server::Run() {
    Impl& s = *m_impl;
    // Needs the acceptor that a successful Listen leaves. Nothing is accepted until the loops run.
    s.Accept();
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    // Without a guard a loop with no connections would return at once; with it, only StopLoops
    // ends it.
    for (auto& l : s.loops) guards.push_back(asio::make_work_guard(*l));
    std::vector<std::thread> threads;
    // The calling thread runs the first loop itself, so 3 loops need 2 more threads.
    for (std::size_t i = 1; i < s.loops.size(); ++i) threads.emplace_back([&s, i] { s.loops[i]->run(); });
    s.loops.front()->run();
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lock(s.mutex);
    // From here on Release posts nothing more, even if a worker lets go of its connection late.
    s.finished = true;
}

void Server::Stop() {
    Impl& s = *m_impl;
    // Only the first call counts. The work is posted because the acceptor and the stop timer
    // belong to the first loop, while Stop may come from another thread.
    if (s.stopAsked.exchange(true)) return;
    asio::post(s.ioc(), [&s] { s.BeginStop(); });
}

}  // namespace http
}  // namespace zebd
