// SPDX-License-Identifier: MIT
// The HTTP JSON API of zebd: routes, authentication, cross-site request
// checks, error shapes, request logging and the event stream.
#ifndef ZEBD_SERVICE_H
#define ZEBD_SERVICE_H

#include "commands.h"
#include "events.h"
#include "tables.h"
#include "web.h"

#include "http/server.h"
#include "log.h"

#include <atomic>
#include <string>
#include <vector>

namespace zebd {

class Service {
 public:
    struct Settings {
        std::string token;
        bool loopback = true;   // Host headers are checked against the loopback names
        int port = 0;           // the port served on, for those names
        std::size_t maxBody = 16u << 20;        // a table's or a profile's JSON
        std::size_t maxCommandBody = 1u << 20;  // a command's parameters
        History* history = nullptr;             // for streams that resume (Last-Event-ID)
    };

    Service(Tables& tables, Commands& commands, EventHub& hub, const WebFiles& web, const Settings& settings,
            Log& log);

    // What the transport calls for each request.
    http::Handlers Handlers();
    // The port is known only once bound.
    void SetPort(int port) { m_settings.port = port; }
    // Ends the event streams; the server is stopped by the caller.
    void Stop();

 private:
    bool Check(const http::Request& req, http::Response& res, std::size_t& bodyLimit);
    void Dispatch(const http::Request& req, http::Response& res);
    void Events(const http::Request& req, http::Response& res);
    void Config(const http::Request& req, http::Response& res, const std::vector<std::string>& seg);
    void Profile(const http::Request& req, http::Response& res, const std::vector<std::string>& seg);
    bool Static(const http::Request& req, http::Response& res);

    Tables& m_tables;
    Commands& m_commands;
    EventHub& m_hub;
    const WebFiles& m_web;
    Settings m_settings;
    std::atomic<bool> m_stopping{false};
    Log& m_log;
};

}  // namespace zebd

#endif  // ZEBD_SERVICE_H
