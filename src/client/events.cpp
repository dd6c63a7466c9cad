// SPDX-License-Identifier: MIT
// Following the service's commit events: one thread a subscription reads
// /api/events, reconnects with back-off, and resumes after the last event it
// delivered (Last-Event-ID). What it cannot prove continuous it reports as a
// "resync": the service said so, its stream overflowed, or the numbers it
// sends do not follow on from the last one delivered (a gap, or a service
// that started its numbering afresh).
#include "internal.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

// Run and the parsing methods belong to the subscription thread, while Poll, LastId and Free come
// from the caller's threads. The two sides share stop, lastId and the queue, all guarded by mutex.
struct ZEBClientEvents {
    // Borrowed: the thread uses its http member until Free has joined it.
    ZEBClient* client = nullptr;
    // Null selects poll mode, in which Deliver queues the events.
    ZEBClientEventFn fn = nullptr;
    void* user = nullptr;

    std::mutex mutex;
    std::condition_variable cv;
    bool stop = false;
    unsigned long long lastId = 0;  // under mutex (read by LastId)

    // Poll mode.
    struct Owned {
        unsigned long long id;
        std::string kind, data;
    };
    std::deque<Owned> queue;
    // The pointers given to the caller refer to these strings, so they hold until the next
    // successful Poll or until Free.
    Owned polled;  // what the last Poll handed out

    std::thread thread;

    // The SSE parser's state (the subscription thread only).
    std::string line;
    std::string evKind, evData, evId;
    // Tells an event with an empty data line from one with no data line, which is delivered as
    // "{}".
    bool hasData = false;

    void Run();
    bool Feed(const char* data, std::size_t size);
    void Line(const std::string& l);
    void Dispatch();
    void Deliver(unsigned long long id, const std::string& kind, const std::string& data);
    // Locks the mutex, which is not recursive, so it must not be called with the mutex held.
    bool Stopping() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
};

namespace {
constexpr std::size_t kMaxQueued = 65536;
constexpr std::size_t kMaxLine = 8u << 20;
}  // namespace

// The callback runs without the mutex, so it may call LastId, and its strings last only for the
// call. It must not free the subscription, because Free joins this very thread. Callers of Deliver
// must not hold the mutex either.
void ZEBClientEvents::Deliver(unsigned long long id, const std::string& kind, const std::string& data) {
    if (fn != nullptr) {
        ZEBClientEvent e{id, kind.c_str(), data.c_str()};
        fn(user, &e);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    try {
        // At 65536 waiting events the queue is emptied, and the reader then finds two entries: the
        // resync and the newest event.
        if (queue.size() >= kMaxQueued) {
            // The reader fell too far behind: what it missed is a resync.
            queue.clear();
            queue.push_back({lastId, "resync", "{\"reason\":\"queue full\"}"});
        }
        queue.push_back({id, kind, data});
    } catch (...) {
        queue.clear();
    }
    cv.notify_all();
}

void ZEBClientEvents::Dispatch() {
    const std::string kind = evKind.empty() ? "message" : evKind;
    unsigned long long id = 0;
    if (!evId.empty()) id = std::strtoull(evId.c_str(), nullptr, 10);
    const std::string data = hasData ? evData : "{}";
    // The fields are reset before delivery, with kind, id and data already copied, so the next
    // event starts empty whichever branch returns.
    evKind.clear();
    evData.clear();
    evId.clear();
    hasData = false;
    unsigned long long last;
    {
        std::lock_guard<std::mutex> lock(mutex);
        last = lastId;
    }
    if (kind == "resync" || kind == "overflow") {
        Deliver(last, "resync", data);
        // The resync itself carries the last delivered number, then counting moves to the
        // service's. With last 7 and a resync numbered 20, the reader gets 7, and commit 21 then
        // follows without a gap.
        if (id != 0) {
            std::lock_guard<std::mutex> lock(mutex);
            lastId = id;
        }
        return;
    }
    if (kind == "commit" && id != 0) {
        // Anything but the next number (a gap, or a service that numbers
        // afresh after a restart) means events may have been missed.
        if (last != 0 && id != last + 1) Deliver(last, "resync", "{\"reason\":\"gap\"}");
        {
            // Stored before delivery, so a callback that asks for LastId sees the event it is
            // handling.
            std::lock_guard<std::mutex> lock(mutex);
            lastId = id;
        }
    }
    // Kinds other than commit are passed on with their id but do not move lastId.
    Deliver(id, kind, data);
}

void ZEBClientEvents::Line(const std::string& raw) {
    std::string l = raw;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty()) {
        // A blank line ends an event. An id on its own is not enough to deliver one.
        if (hasData || !evKind.empty()) Dispatch();
        return;
    }
    if (l[0] == ':') return;
    // Only the first colon separates, so "data: a:b" gives the value "a:b". Without a colon the
    // whole line is the field name and the value is empty.
    const std::size_t colon = l.find(':');
    std::string field = l.substr(0, colon);
    std::string value = colon == std::string::npos ? "" : l.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (field == "event") evKind = value;
    else if (field == "id") evId = value;
    else if (field == "data") {
        // Several data lines make one event: "a" and "b" become "a", a newline, "b".
        if (hasData) evData += '\n';
        evData += value;
        hasData = true;
    }
}

// Chunks may break anywhere, so an unfinished line stays in the member until a later call
// completes it. False asks for the stream to end: on stop, on an overlong line, or on an
// exception, including one thrown by the callback.
bool ZEBClientEvents::Feed(const char* data, std::size_t size) {
    try {
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == '\n') {
                Line(line);
                line.clear();
            } else {
                line += data[i];
                if (line.size() > kMaxLine) return false;
            }
        }
        return !Stopping();
    } catch (...) {
        return false;
    }
}

void ZEBClientEvents::Run() {
    int backoffMs = 100;
    bool connectedOnce = false;
    while (!Stopping()) {
        zebclient::Stream stream;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (lastId != 0) stream.lastEventId = std::to_string(lastId);
        }
        // Drops what a broken connection left half read, which would otherwise run into the first
        // line of the new stream. lastId has not moved past that event.
        line.clear();
        evKind.clear();
        evData.clear();
        evId.clear();
        hasData = false;
        bool announced = false;
        stream.onData = [&](const char* d, std::size_t n) {
            // The connection counts as made only when the first bytes arrive. Until then the
            // back-off keeps growing and no "connected" event is sent.
            if (!announced) {
                announced = true;
                backoffMs = 100;
                Deliver(0, "connected", connectedOnce ? "{\"again\":true}" : "{\"again\":false}");
                connectedOnce = true;
            }
            return Feed(d, n);
        };
        stream.stop = [&] { return Stopping(); };
        long status = 0;
        std::string type;
        ZEBClientError err{};
        client->http.Follow("/api/events", stream, status, type, &err);
        if (Stopping()) break;
        std::unique_lock<std::mutex> lock(mutex);
        // Waiting on the condition variable lets Free cut the pause short. Deliver notifies it
        // too, hence the predicate on stop alone.
        cv.wait_for(lock, std::chrono::milliseconds(backoffMs), [&] { return stop; });
        // The pauses run 100, 200, 400 and so on to 3200, then stay at 5000 milliseconds.
        backoffMs = backoffMs * 2 > 5000 ? 5000 : backoffMs * 2;
    }
}

extern "C" {

ZEBClientStatus ZEBClient_Subscribe(ZEBClient* c, ZEBClientEventFn fn, void* user, ZEBClientEvents** out,
                                    ZEBClientError* error) {
    if (out != nullptr) *out = nullptr;
    if (c == nullptr || out == nullptr)
        return zebclient::Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "client and out are required");
    auto* e = new (std::nothrow) ZEBClientEvents;
    if (e == nullptr) return zebclient::Fail(error, ZEBCLIENT_NO_MEMORY, 0, "out of memory");
    // These are set before the thread starts because it reads them without the lock.
    e->client = c;
    e->fn = fn;
    e->user = user;
    try {
        // The callback may already run before the caller's out pointer is filled in.
        e->thread = std::thread([e] { e->Run(); });
    } catch (...) {
        delete e;
        return zebclient::Fail(error, ZEBCLIENT_NO_MEMORY, 0, "cannot start the subscription's thread");
    }
    *out = e;
    return zebclient::Ok(error);
}

ZEBClientStatus ZEBClientEvents_Poll(ZEBClientEvents* e, ZEBClientEvent* event, long timeoutMs, ZEBClientError* error) {
    if (e == nullptr || event == nullptr)
        return zebclient::Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "events and event are required");
    if (e->fn != nullptr)
        return zebclient::Fail(error, ZEBCLIENT_BAD_ARGUMENT, 0, "a subscription with a callback is not polled");
    std::unique_lock<std::mutex> lock(e->mutex);
    // Events still queued are handed out even after stop; STOPPED is returned only once the queue
    // is empty. A negative timeout counts as zero, which makes this a plain check.
    if (!e->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                        [e] { return e->stop || !e->queue.empty(); }) ||
        e->queue.empty())
        return e->stop ? zebclient::Fail(error, ZEBCLIENT_STOPPED, 0, "stopped")
                       : zebclient::Fail(error, ZEBCLIENT_TIMEOUT, 0, "no event within the time");
    // Moved out before the pop, since popping destroys the queue's entry and the caller's pointers
    // need strings that stay.
    e->polled = std::move(e->queue.front());
    e->queue.pop_front();
    event->id = e->polled.id;
    event->kind = e->polled.kind.c_str();
    event->data = e->polled.data.c_str();
    return zebclient::Ok(error);
}

unsigned long long ZEBClientEvents_LastId(ZEBClientEvents* e) {
    if (e == nullptr) return 0;
    std::lock_guard<std::mutex> lock(e->mutex);
    return e->lastId;
}

void ZEBClientEvents_Free(ZEBClientEvents* e) {
    if (e == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(e->mutex);
        e->stop = true;
    }
    // Wakes both the back-off pause in Run and a waiting Poll. No Poll or LastId call may still be
    // running when the object is deleted below.
    e->cv.notify_all();
    if (e->thread.joinable()) e->thread.join();
    delete e;
}

}  // extern "C"
