// SPDX-License-Identifier: MIT
// The command base: start under the lock, finish without it, self-destruction
// on the last release.
#include "ZEBCommand.h"

namespace {

// SN, state and error share one word, so that Start and Finish each change
// them in one step.
u64 Pack(u16 sn, u16 state, i32 error) {
    return (static_cast<u64>(sn) << 48) | (static_cast<u64>(state) << 32) | static_cast<u32>(error);
}
u16 SnOf(u64 word) { return static_cast<u16>(word >> 48); }
u16 StateOf(u64 word) { return static_cast<u16>(word >> 32); }
i32 ErrorOf(u64 word) { return static_cast<i32>(static_cast<u32>(word)); }

}  // namespace

IZEBCommand::IZEBCommand(unsigned int command, unsigned int timeout)
    : CJXObject(), IJXRef(), m_word(0), m_command(command), m_timeout(0), m_mutex(), m_event(false) {
    m_timeout.Setup(timeout);
}

IZEBCommand::IZEBCommand(const IZEBCommand& other)
    : CJXObject(other),
      IJXRef(other),
      m_word(other.m_word.load(std::memory_order_acquire)),
      m_command(other.m_command),
      m_timeout(other.m_timeout),
      m_mutex(other.m_mutex),
      m_event(other.m_event) {}

IZEBCommand& IZEBCommand::operator=(const IZEBCommand& other) {
    m_word.store(other.m_word.load(std::memory_order_acquire), std::memory_order_release);
    m_command = other.m_command;
    m_timeout = other.m_timeout;
    return *this;
}

IZEBCommand::~IZEBCommand() = default;

unsigned int IZEBCommand::GetCommand() const { return m_command; }
unsigned int IZEBCommand::GetSN() const { return SnOf(m_word.load(std::memory_order_acquire)); }
unsigned int IZEBCommand::GetState() const { return StateOf(m_word.load(std::memory_order_acquire)); }
int IZEBCommand::GetError() const { return ErrorOf(m_word.load(std::memory_order_acquire)); }

void IZEBCommand::SetState(unsigned int state) {
    u64 word = m_word.load(std::memory_order_relaxed);
    while (!m_word.compare_exchange_weak(word, Pack(SnOf(word), static_cast<u16>(state), ErrorOf(word)),
                                         std::memory_order_acq_rel, std::memory_order_relaxed)) {
    }
}

int IZEBCommand::Enter() { return m_mutex.Enter(JX_INFINITE); }
int IZEBCommand::Leave() { return m_mutex.Leave(); }
int IZEBCommand::Wait(unsigned int time) { return m_event.Wait(time); }

bool IZEBCommand::IsFinished() {
    CJXGuard guard(m_mutex);
    return GetState() == 3;
}

int IZEBCommand::Start(unsigned int sn) {
    CJXGuard guard(m_mutex);
    u64 word = m_word.load(std::memory_order_acquire);
    if (StateOf(word) != 0) return ZEB_COMMAND_NOT_IDLE;
    const CJXTimeout before = m_timeout;
    m_timeout.Update(0);
    // Idle to started in one step; a Finish (or SetState) that got in first
    // leaves the command as that call made it, time-out included.
    while (!m_word.compare_exchange_weak(word, Pack(static_cast<u16>(sn), 1, 0), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
        if (StateOf(word) != 0) {
            m_timeout = before;
            return ZEB_COMMAND_NOT_IDLE;
        }
    }
    return 0;
}

int IZEBCommand::Finish(int error) {
    // The error and the state 3 in one step, the event last, so that whoever
    // sees state 3 or wakes from Wait reads this error.
    u64 word = m_word.load(std::memory_order_relaxed);
    while (!m_word.compare_exchange_weak(word, Pack(SnOf(word), 3, error), std::memory_order_acq_rel,
                                         std::memory_order_relaxed)) {
    }
    m_event.Set();
    return error;
}

bool IZEBCommand::CheckTimeout() { return m_timeout.Check(0, false); }

void IZEBCommand::Clear() {}

bool IZEBCommand::IsSetting() const { return false; }

int IZEBCommand::Release() {
    const int left = IJXRef::Release();
    if (left > 0) return left;
    Clear();
    delete this;
    return 0;
}
