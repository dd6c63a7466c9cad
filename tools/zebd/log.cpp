// SPDX-License-Identifier: MIT
#include "log.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace zebd {

// Gathers log lines in one string under a mutex and has a single thread write them to standard
// error. Event and Access both feed Add, which counts lines per bucket and second; the writer
// swaps the string out and calls Flush with the mutex released, so a slow write does not hold up
// callers. The destructor queues the last drop counts, then sets the stop flag and joins.
bool ParseLevel(const std::string& text, Level& out) {
    static const char* const names[] = {"error", "warn", "info", "debug"};
    for (int i = 0; i < 4; ++i)
        if (text == names[i]) {
            out = static_cast<Level>(i);
            return true;
        }
    return false;
}

Log::Log(Level level, int accessPerSecond) : m_level(level), m_accessRate(accessPerSecond) {
    m_writer = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop || m_pending.size() > 65536; });
            std::string text;
            text.swap(m_pending);
            // Read under the same lock as the swap; after a stop, another pass runs only if lines
            // arrived during Flush.
            const bool stop = m_stop;
            lock.unlock();
            Flush(text);
            lock.lock();
            if (stop && m_pending.empty()) return;
        }
    });
}

Log::~Log() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Add reports drops only when a later line reaches the same bucket, so counts still held
        // must be queued here.
        for (Bucket* b : {&m_events, &m_access})
            if (b->dropped > 0)
                m_pending += std::string("zebd: ") + (b == &m_access ? "access log" : "log") + ": " +
                             std::to_string(b->dropped) + " lines dropped\n";
        m_stop = true;
    }
    m_cv.notify_all();
    m_writer.join();
}

void Log::Event(Level level, const std::string& line) {
    if (!Enabled(level)) return;
    Add(m_events, kEventsPerSecond, "log", line);
}

void Log::Access(const std::string& line) {
    if (m_accessRate > 0) Add(m_access, m_accessRate, "access log", line);
}

void Log::Add(Bucket& b, int rate, const char* what, const std::string& line) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // At rate 20, 25 lines in one second keep 20 and drop 5; the next second's first line
        // reports the 5 and resets the counts.
        if (now != b.second) {
            if (b.dropped > 0)
                m_pending += std::string("zebd: ") + what + ": " + std::to_string(b.dropped) + " lines dropped\n";
            b.second = now;
            b.used = 0;
            b.dropped = 0;
        }
        if (b.used >= rate) {
            ++b.dropped;
            return;
        }
        ++b.used;
        m_pending += line;
        m_pending += '\n';
        wake = m_pending.size() > 65536;
    }
    if (wake) m_cv.notify_one();
}

void Log::Flush(std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(2, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Any other failure abandons the rest of this text.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string Log::Printable(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < 200; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // '%' is escaped too: a literal "%41" becomes "%2541", distinct from an escaped byte.
        if (c > ' ' && c < 127 && c != '%') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    if (out.size() >= 200) out += "...";
    return out;
}

}  // namespace zebd
