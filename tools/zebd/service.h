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
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>

namespace zebd {

// The request log: lines gathered in memory and written to standard error
// in one piece every 50 ms (or sooner when many wait), so that requests on
// many threads do not queue for the same pipe. A line is never split or
// mixed with another. What waits when the process is killed is lost; a
// clean stop writes everything.
class RequestLog {
 public:
    RequestLog();
    ~RequestLog();
    void Add(const std::string& line);

 private:
    void Flush(std::string& text);
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_pending;
    bool m_stop = false;
    std::thread m_writer;
};

class Service {
 public:
    struct Settings {
        std::string token;
        bool loopback = true;   // Host headers are checked against the loopback names
        int port = 0;           // the port served on, for those names
        std::size_t maxBody = 16u << 20;
        History* history = nullptr;  // for streams that resume (Last-Event-ID)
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
    RequestLog m_log;
};

}  // namespace zebd

#endif  // ZEBD_SERVICE_H
