// SPDX-License-Identifier: MIT
// Root object, reference count, mutex, guard, event and time-out.
#include "JXBase.h"

#include <chrono>

// Builds a reference count, a lock its owner may enter again, an event and an expiry check on the
// standard library. Lock and event share one pattern: a briefly held std::mutex guards their
// fields, and a waiter sleeps in WaitFor until a predicate over those fields holds. Waits return 0
// on success and 1 on time-out. A successful Enter needs its own Leave, which CJXGuard pairs by
// scope.
CJXObject::~CJXObject() = default;

IJXRef::IJXRef() : m_ref(1) {}
// A copy is a new object with one reference of its own, whatever the source's count.
IJXRef::IJXRef(const IJXRef&) : m_ref(1) {}
IJXRef& IJXRef::operator=(const IJXRef&) { return *this; }
IJXRef::~IJXRef() = default;
int IJXRef::AddRef() { return m_ref.fetch_add(1, std::memory_order_relaxed) + 1; }
// Returns the count that is left and frees nothing here. Acquire-release order lets the thread
// that reaches 0 see what the others wrote before they let go.
int IJXRef::Release() { return m_ref.fetch_sub(1, std::memory_order_acq_rel) - 1; }
int IJXRef::GetRef() { return m_ref.load(std::memory_order_acquire); }

namespace {

template <class Pred>
bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& hold, unsigned wait, Pred ready) {
    if (wait == JX_INFINITE) {
        cond.wait(hold, ready);
        return true;
    }
    return cond.wait_for(hold, std::chrono::milliseconds(wait), ready);
}

}  // namespace

CJXMutex::CJXMutex() : m_owner(), m_depth(0) {}
// Owner and depth belong to one object's users, so a copy starts unlocked and assignment changes
// nothing.
CJXMutex::CJXMutex(const CJXMutex&) : CJXMutex() {}
CJXMutex& CJXMutex::operator=(const CJXMutex&) { return *this; }
CJXMutex::~CJXMutex() = default;

int CJXMutex::Enter(unsigned wait) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_depth > 0 && m_owner == self) {
        ++m_depth;
        return 0;
    }
    if (!WaitFor(m_free, hold, wait, [this] { return m_depth == 0; })) return 1;
    m_owner = self;
    m_depth = 1;
    return 0;
}

int CJXMutex::Leave() {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_depth == 0 || m_owner != std::this_thread::get_id()) return -1;
    if (--m_depth == 0) {
        m_owner = std::thread::id();
        // Unlocking first lets the woken thread take m_lock at once. One wake is enough, as only
        // one waiter can become owner.
        hold.unlock();
        m_free.notify_one();
    }
    return 0;
}

CJXGuard::CJXGuard(CJXMutex& mutex) : m_mutex(mutex) { m_mutex.Enter(JX_INFINITE); }
CJXGuard::~CJXGuard() { m_mutex.Leave(); }

CJXEvent::CJXEvent(bool autoReset) : m_auto(autoReset), m_set(false) {}
CJXEvent::CJXEvent(const CJXEvent& other) : m_auto(other.m_auto), m_set(false) {
    std::lock_guard<std::mutex> hold(const_cast<CJXEvent&>(other).m_lock);
    m_set = other.m_set;
}
CJXEvent& CJXEvent::operator=(const CJXEvent& other) {
    if (this == &other) return *this;
    bool set;
    {
        // The two locks are held one after the other, never together, so crossed assignments in
        // two threads can't deadlock.
        std::lock_guard<std::mutex> hold(const_cast<CJXEvent&>(other).m_lock);
        set = other.m_set;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_auto = other.m_auto;
    m_set = set;
    return *this;
}
CJXEvent::~CJXEvent() = default;

int CJXEvent::Set() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_set = true;
    }
    m_cond.notify_all();
    return 0;
}

int CJXEvent::Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_set = false;
    return 0;
}

int CJXEvent::Wait(unsigned time) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (!WaitFor(m_cond, hold, time, [this] { return m_set; })) return 1;
    // Cleared under the lock that saw it set: Set wakes all waiters, but one of them gets through.
    if (m_auto) m_set = false;
    return 0;
}

u64 CJXTimeout::Now() {
    using namespace std::chrono;
    return static_cast<u64>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CJXTimeout::CJXTimeout(unsigned length) : m_start(Now()), m_length(length) {}
CJXTimeout::~CJXTimeout() = default;
void CJXTimeout::Setup(unsigned length) { m_length = length; }
void CJXTimeout::Update(u64 now) { m_start = now != 0 ? now : Now(); }

bool CJXTimeout::Check(u64 now, bool restart) {
    if (m_length == 0) return false;
    const u64 t = now != 0 ? now : Now();
    // Testing t >= m_start first keeps the unsigned difference from wrapping to a huge span when
    // `now` lies before the start.
    const bool expired = t >= m_start && t - m_start >= m_length;
    if (expired && restart) m_start = t;
    return expired;
}
