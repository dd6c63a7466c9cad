// SPDX-License-Identifier: MIT
// The service's log on standard error, fit for a recorder's flash: lines
// below the chosen level are never made, and each kind of line has a rate
// it may not pass (what is over it is counted, and the count is written
// once the next second begins). Lines are gathered in memory and written in
// one piece every 50 ms, so that threads do not queue for the same pipe; a
// line is never split or mixed with another. A clean stop writes all.
//
// Nothing logged names a header, a body or a query: only methods, paths
// (escaped), statuses, addresses and times.
#ifndef ZEBD_LOG_H
#define ZEBD_LOG_H

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zebd {

enum class Level { Error = 0, Warn = 1, Info = 2, Debug = 3 };

// "error", "warn", "info", "debug"; false for anything else.
bool ParseLevel(const std::string& text, Level& out);

class Log {
 public:
    // `level`: the least important lines written. `accessPerSecond`: the
    // access log's rate (0 = no access log). Other lines may pass
    // kEventsPerSecond a second.
    static constexpr int kEventsPerSecond = 20;
    Log(Level level, int accessPerSecond);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    bool Enabled(Level level) const { return level <= m_level; }
    bool AccessEnabled() const { return m_accessRate > 0; }
    // A refusal, fault or notice at `level` (a newline is added).
    void Event(Level level, const std::string& line);
    // One answered request (a newline is added).
    void Access(const std::string& line);

    // Escapes a path or method for a line: at most 200 bytes, bytes outside
    // printable ASCII as %XX, so nothing a client sends can forge a line.
    static std::string Printable(const std::string& text);

 private:
    struct Bucket {
        std::int64_t second = 0;
        int used = 0;
        std::uint64_t dropped = 0;
    };
    void Add(Bucket& b, int rate, const char* what, const std::string& line);
    void Flush(std::string& text);

    const Level m_level;
    const int m_accessRate;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_pending;
    Bucket m_events, m_access;
    bool m_stop = false;
    std::thread m_writer;
};

}  // namespace zebd

#endif  // ZEBD_LOG_H
