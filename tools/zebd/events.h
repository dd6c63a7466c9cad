// SPDX-License-Identifier: MIT
// Commit notifications fanned out to any number of event-stream subscribers.
//
// Every subscriber has a queue of its own. Publish numbers the event (1, 2,
// ... in the order of the calls, which the callers make in commit order)
// and appends it to every queue, so each subscriber sees all events in
// order. A subscriber whose queue already holds kMaxQueued events has
// fallen too far behind: it is marked overflowed and gets nothing more, and
// its stream is ended, so that it can never go on silently missing events
// (a client that reconnects reads the tables afresh).
#ifndef ZEBD_EVENTS_H
#define ZEBD_EVENTS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace zebd {

class EventHub {
 public:
    static constexpr std::size_t kMaxQueued = 4096;

    struct Event {
        std::uint64_t seq;
        std::string data;  // the JSON text of the "data:" line, without seq
    };

    class Subscriber {
     public:
        enum class Next { Event, Timeout, Closed, Overflowed };
        // Waits up to `wait` for the next event.
        Next Pop(Event& out, std::chrono::milliseconds wait);
        // `wake` is called (from the publishing thread, so it must only
        // hand the news on) whenever an event is queued or the stream ends,
        // and at once when one is waiting already. Empty: no more calls.
        void SetWake(std::function<void()> wake);

     private:
        friend class EventHub;
        std::mutex m_mutex;
        std::condition_variable m_cv;
        std::deque<Event> m_queue;
        bool m_closed = false;
        bool m_overflowed = false;
        std::function<void()> m_wake;
    };

    // A new subscriber; it receives every event published after this call.
    std::shared_ptr<Subscriber> Subscribe();
    void Unsubscribe(const std::shared_ptr<Subscriber>& s);

    // Numbers the event and queues it for every subscriber; `make` builds
    // the data text from the number. Returns the number.
    template <class Make>
    std::uint64_t Publish(Make make) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint64_t seq = ++m_seq;
        Deliver(Event{seq, make(seq)});
        return seq;
    }

    // Ends every stream (the service is stopping); later subscribers are
    // closed at once.
    void Close();
    std::size_t Subscribers();

 private:
    void Deliver(Event&& e);

    std::mutex m_mutex;
    std::uint64_t m_seq = 0;
    bool m_closed = false;
    std::set<std::shared_ptr<Subscriber>> m_subscribers;
};

}  // namespace zebd

#endif  // ZEBD_EVENTS_H
