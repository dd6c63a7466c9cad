// SPDX-License-Identifier: MIT
#include "events.h"

namespace zebd {

// Waits until an event is queued, the stream ends or the time is up. The queue is looked at first,
// so Timeout means it was empty.
EventHub::Subscriber::Next EventHub::Subscriber::Pop(Event& out, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait_for(lock, wait, [this] { return m_closed || !m_queue.empty(); });
    // Events already queued are still handed out after a close by the
    // service, but not after an overflow (the queue is dropped then).
    if (!m_queue.empty()) {
        out = std::move(m_queue.front());
        m_queue.pop_front();
        return Next::Event;
    }
    // Tested before m_closed because an overflow sets both flags and would otherwise look like an
    // ordinary close.
    if (m_overflowed) return Next::Overflowed;
    return m_closed ? Next::Closed : Next::Timeout;
}

void EventHub::Subscriber::SetWake(std::function<void()> wake) {
    bool now = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake = wake;
        now = m_wake && (m_closed || !m_queue.empty());
    }
    // Called after the lock is released, so that wake may itself call Pop. For an empty function,
    // now is false.
    if (now) wake();
}

std::shared_ptr<EventHub::Subscriber> EventHub::Subscribe() {
    auto s = std::make_shared<Subscriber>();
    std::lock_guard<std::mutex> lock(m_mutex);
    // No subscriber lock is needed, as nobody else has the new object yet.
    if (m_closed)
        s->m_closed = true;
    else
        m_subscribers.insert(s);
    return s;
}

void EventHub::Unsubscribe(const std::shared_ptr<Subscriber>& s) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscribers.erase(s);
}

// The caller holds the hub's m_mutex, and each subscriber's lock is taken inside it. The wake
// functions run under the hub's lock too, so they must not call back into the hub.
void EventHub::Deliver(Event&& e) {
    for (auto it = m_subscribers.begin(); it != m_subscribers.end();) {
        Subscriber& s = **it;
        bool dropped = false;
        std::function<void()> wake;
        {
            std::lock_guard<std::mutex> lock(s.m_mutex);
            wake = s.m_wake;
            // With 4096 events waiting, the next one empties the queue and drops the subscriber.
            if (s.m_queue.size() >= kMaxQueued) {
                s.m_queue.clear();
                s.m_closed = true;
                s.m_overflowed = true;
                dropped = true;
            } else {
                // Copied, not moved, since the remaining subscribers need the event too.
                s.m_queue.push_back(e);
            }
        }
        s.m_cv.notify_one();
        if (wake) wake();
        it = dropped ? m_subscribers.erase(it) : std::next(it);
    }
}

void EventHub::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    for (const auto& s : m_subscribers) {
        std::function<void()> wake;
        {
            std::lock_guard<std::mutex> l(s->m_mutex);
            // The queue is kept, so Pop hands out what is left before it returns Closed.
            s->m_closed = true;
            wake = s->m_wake;
        }
        s->m_cv.notify_all();
        if (wake) wake();
    }
    m_subscribers.clear();
}

std::size_t EventHub::Subscribers() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_subscribers.size();
}

}  // namespace zebd
