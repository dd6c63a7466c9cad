// SPDX-License-Identifier: MIT
#include "history.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zebd {

namespace {

// A whole decimal number of at most 19 digits (no sign, no spaces).
bool Decimal(const std::string& text, std::uint64_t& out) {
    // Nineteen digits always fit in 64 bits (9999999999999999999 does, twenty digits may not), so
    // the sum below cannot overflow. The result is handed out only when the whole text is good.
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    out = v;
    return true;
}

std::string Why(const std::string& what, const std::string& file) {
    return what + " " + file + ": " + std::strerror(errno);
}

}  // namespace

bool History::NextEpoch(const std::string& file, std::uint64_t& epoch, std::string& error) {
    std::uint64_t last = 0;
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
        char text[32];
        const ssize_t n = ::read(in, text, sizeof text - 1);
        ::close(in);
        // Built from the count read, as the buffer has no terminator. An empty file or a failed
        // read gives an empty string, which Decimal refuses, so the numbering does not silently
        // start over.
        std::string s(text, n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        // UINT64_MAX / kIdsPerEpoch is 18446744; staying below it keeps epoch * 10^12 + SEQ within
        // 64 bits. A file holding 7 gives epoch 8, a missing file epoch 1.
        if (!Decimal(s, last) || last + 1 >= UINT64_MAX / kIdsPerEpoch) {
            error = file + ": not an event epoch (a whole number); remove it to start the numbering afresh";
            return false;
        }
    } else if (errno != ENOENT) {
        error = Why("cannot read", file);
        return false;
    }
    epoch = last + 1;
    // Kept before any event of this run is numbered: a crash after this
    // point only skips an epoch.
    const std::string temp = file + ".new";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        error = Why("cannot write", temp);
        return false;
    }
    const std::string text = std::to_string(epoch) + "\n";
    // The mode given to open counts only for a new file, so fchmod also covers a .new left by a
    // crash. The sync comes before the rename, or the real name could point at text not yet on
    // disk.
    const bool written = ::fchmod(out, 0600) == 0 &&
                         ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fsync(out) == 0;
    ::close(out);
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
        error = Why("cannot write", file);
        ::unlink(temp.c_str());
        return false;
    }
    // Syncing the directory makes the rename itself durable. This is a best effort: a failure here
    // is not reported.
    const std::size_t slash = file.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
    return true;
}

void History::Add(std::uint64_t seq, const std::string& data) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moved on even when the capacity is 0, so that After can still tell an up-to-date client from
    // one that missed something.
    m_last = seq;
    if (m_capacity == 0) return;
    if (m_events.size() >= m_capacity) m_events.pop_front();
    m_events.push_back(EventHub::Event{seq, data});
}

History::Replay History::After(const std::string& lastEventId) const {
    Replay r;
    std::lock_guard<std::mutex> lock(m_mutex);
    r.lastSeq = m_last;
    std::uint64_t id = 0;
    if (!Decimal(lastEventId, id)) {
        r.resync = true;
        r.reason = "not an event ID of this service";
        return r;
    }
    // 3000000000042 splits into epoch 3 and sequence number 42.
    const std::uint64_t epoch = id / kIdsPerEpoch, seq = id % kIdsPerEpoch;
    if (epoch != m_epoch) {
        r.resync = true;
        r.reason = epoch < m_epoch ? "the service restarted since that event" : "not an event ID of this service";
        return r;
    }
    if (seq > m_last) {
        r.resync = true;
        r.reason = "an event ID not given yet";
        return r;
    }
    if (seq == m_last) return r;  // nothing missed
    // Event seq + 1 must still be kept.
    const std::uint64_t oldest = m_events.empty() ? m_last + 1 : m_events.front().seq;
    // With events 5 to 8 kept, seq 4 is replayed 5 to 8, while seq 3 would need event 4 and gives
    // a resync.
    if (seq + 1 < oldest) {
        r.resync = true;
        r.reason = "the event history does not reach back to that event";
        return r;
    }
    for (const EventHub::Event& e : m_events)
        if (e.seq > seq) r.events.push_back(e);
    return r;
}

}  // namespace zebd
