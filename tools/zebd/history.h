// SPDX-License-Identifier: MIT
// The recent commit events, so that a client whose event stream broke can
// resume it without losing or repeating an event.
//
// Event IDs: each start of zebd takes the next epoch, kept in a file beside
// the store, and the event with sequence number SEQ (1, 2, ... in publish
// order within one run) has the ID EPOCH * 10^12 + SEQ, written in decimal
// on the SSE "id:" line and as the "seq" of the event's data. IDs thus grow
// by one from event to event, jump at a restart and never repeat.
// The history keeps the last `capacity` events of this run in memory: a
// client that names the ID of its last event (Last-Event-ID) gets every
// event after it when the history still reaches back that far, and is told
// to read the tables afresh ("resync") when it does not: when the ID is of
// an earlier run (events may have been lost with that process), older than
// the history, not yet given, or not an ID at all.
//
// Threads: every member may be called from any thread. Add is called in
// publish order (from inside EventHub::Publish).
#ifndef ZEBD_HISTORY_H
#define ZEBD_HISTORY_H

#include "events.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace zebd {

class History {
 public:
    static constexpr std::uint64_t kIdsPerEpoch = 1000000000000ull;
    static constexpr std::size_t kDefaultCapacity = 1024;

    History(std::size_t capacity, std::uint64_t epoch) : m_capacity(capacity), m_epoch(epoch) {}

    // Reads the epoch kept in `file` (none yet: 0), adds one and keeps it
    // (written beside, synced and renamed into place, owner-only). False with
    // `error` when the file cannot be read or written.
    static bool NextEpoch(const std::string& file, std::uint64_t& epoch, std::string& error);

    std::uint64_t Epoch() const { return m_epoch; }
    std::size_t Capacity() const { return m_capacity; }
    // The ID of event `seq` of this run, as a number (the "seq" of its data)
    // and as the text of its "id:" line.
    std::uint64_t Number(std::uint64_t seq) const { return m_epoch * kIdsPerEpoch + seq; }
    std::string Id(std::uint64_t seq) const { return std::to_string(Number(seq)); }

    // Keeps event `seq` (the data text of its "data:" line).
    void Add(std::uint64_t seq, const std::string& data);

    // What a stream that resumes after `lastEventId` is sent first.
    struct Replay {
        bool resync = false;  // the history cannot tell what was missed
        std::string reason;   // why, when resync
        std::vector<EventHub::Event> events;  // the events after the ID, in order
        // The stream goes on after this event: queued events up to it are
        // already covered (replayed, or read afresh after a resync).
        std::uint64_t lastSeq = 0;
    };
    Replay After(const std::string& lastEventId) const;

 private:
    const std::size_t m_capacity;
    const std::uint64_t m_epoch;
    mutable std::mutex m_mutex;
    std::deque<EventHub::Event> m_events;
    std::uint64_t m_last = 0;  // the last sequence number added
};

}  // namespace zebd

#endif  // ZEBD_HISTORY_H
