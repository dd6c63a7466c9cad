// SPDX-License-Identifier: MIT
// zebd's HTTP/1.1 transport: Boost.Beast's parser on Asio, event-driven.
//
// A few event-loop threads own every connection; a connection costs a
// socket and its buffers, never a thread, whether idle, slow or streaming.
// The routes run on a pool of worker threads (a write may wait for its
// commit to be durable) and their answers go back to the connection's loop.
//
// What a client may send is bounded before it costs anything: the head is
// read into a buffer of at most `maxHeaderBytes` within `headerTimeoutMs`;
// the head is checked (framing, then the routes' own check: token, host,
// body allowed and its largest size) before one byte of the body is read.
// A refused request that announced a body is answered and its connection
// closed, so the body is never read as a request. Requests on a connection
// are answered one after the other, in order.
#ifndef ZEBD_HTTP_SERVER_H
#define ZEBD_HTTP_SERVER_H

#include "message.h"

#include "../log.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zebd {
namespace http {

struct Limits {
    std::size_t maxConnections = 4096;  // open at once; more are answered 503 and closed
    std::size_t maxPerPeer = 1024;      // open at once from one client address
    int idleTimeoutMs = 30000;          // waiting for a request to begin, or for a peer to take an answer
    int headerTimeoutMs = 10000;        // from a request's first byte to the end of its head
    int bodyTimeoutMs = 30000;          // from the end of the head to the end of the body
    int handshakeTimeoutMs = 10000;     // TLS handshake
    std::size_t maxHeaders = 64;        // header fields in one request (431 past it)
    std::size_t maxHeaderBytes = 16384; // request line and header fields (431 past it)
    std::size_t streamBuffer = 256u << 10;  // an event stream's unsent bytes before its peer is dropped
    int drainMs = 1000;                 // time given to requests in flight at a stop
};

struct Handlers {
    // On the event loop once the head is read, before any body byte. True
    // lets the request on, with `bodyLimit` set to the largest body the
    // route takes (0: none); false sends `res` as the answer.
    std::function<bool(const Request& req, Response& res, std::size_t& bodyLimit)> check;
    // True when `req` is answered without the store (served on the loop).
    std::function<bool(const Request& req)> quick;
    // Answers `req` (on a worker unless quick).
    std::function<void(const Request& req, Response& res)> handle;
    // The answer of a refusal made by the transport itself (400, 408, 411, 413, 431, 503).
    std::function<void(Response& res, int status)> error;
    // Adds what every answer carries; called for each before it is sent.
    std::function<void(Response& res)> finish;
};

class Server {
 public:
    Server(const Limits& limits, Handlers handlers, Log& log, int workers, int loops);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Serve HTTPS with this certificate chain and key (PEM): TLS 1.2 with
    // forward-secret AEAD suites and TLS 1.3, the server's preference.
    // The key file must not be readable by group or others.
    bool UseTls(const std::string& certFile, const std::string& keyFile, std::string& error);
    bool Tls() const;
    // Binds (never sharing the port with another socket) and listens.
    bool Listen(const std::string& host, int port, std::string& error);
    int Port() const;
    // Serves until Stop; returns once every connection is closed.
    void Run();
    // From any thread (not a signal handler): the listener is closed at
    // once, idle connections are closed, requests in flight are answered
    // within `drainMs`, then everything is closed.
    void Stop();

    struct Impl;

 private:
    std::unique_ptr<Impl> m_impl;
};

}  // namespace http
}  // namespace zebd

#endif  // ZEBD_HTTP_SERVER_H
