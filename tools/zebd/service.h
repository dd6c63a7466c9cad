// The HTTP JSON API of zebd: routes, authentication, cross-site request
// checks, error shapes, request logging and the event stream.
#ifndef ZEBD_SERVICE_H
#define ZEBD_SERVICE_H

#include "commands.h"
#include "events.h"
#include "tables.h"
#include "web.h"

#include <httplib.h>

#include <atomic>
#include <string>

namespace zebd {

class Service {
 public:
    struct Settings {
        std::string token;
        bool loopback = true;   // Host headers are checked against the loopback names
        int port = 0;           // the port served on, for those names
        std::size_t maxBody = 16u << 20;
    };

    Service(Tables& tables, Commands& commands, EventHub& hub, const WebFiles& web, const Settings& settings);

    // Registers every handler on `server`.
    void Install(httplib::Server& server);
    // The port is known only once bound.
    void SetPort(int port) { m_settings.port = port; }
    // Ends the event streams; the server is stopped by the caller.
    void Stop();

 private:
    bool Before(const httplib::Request& req, httplib::Response& res);
    bool Check(const httplib::Request& req, httplib::Response& res);
    void Dispatch(const httplib::Request& req, httplib::Response& res);
    void Events(const httplib::Request& req, httplib::Response& res);
    void Config(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& seg);
    void Profile(const httplib::Request& req, httplib::Response& res, const std::vector<std::string>& seg);
    bool Static(const httplib::Request& req, httplib::Response& res);

    Tables& m_tables;
    Commands& m_commands;
    EventHub& m_hub;
    const WebFiles& m_web;
    Settings m_settings;
    std::atomic<bool> m_stopping{false};
};

}  // namespace zebd

#endif  // ZEBD_SERVICE_H
