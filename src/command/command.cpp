// The command base: start under the lock, finish without it, self-destruction
// on the last release.
#include "ZEBCommand.h"

IZEBCommand::IZEBCommand(unsigned int command, unsigned int timeout)
    : CJXObject(), IJXRef(), m_sn(0), m_state(0), m_error(0), m_command(command), m_timeout(0), m_mutex(),
      m_event(false) {
    m_timeout.Setup(timeout);
}

IZEBCommand::IZEBCommand(const IZEBCommand& other)
    : CJXObject(other),
      IJXRef(other),
      m_sn(other.m_sn.load(std::memory_order_acquire)),
      m_state(other.m_state.load(std::memory_order_acquire)),
      m_error(other.m_error.load(std::memory_order_acquire)),
      m_command(other.m_command),
      m_timeout(other.m_timeout),
      m_mutex(other.m_mutex),
      m_event(other.m_event) {}

IZEBCommand& IZEBCommand::operator=(const IZEBCommand& other) {
    m_sn.store(other.m_sn.load(std::memory_order_acquire), std::memory_order_release);
    m_state.store(other.m_state.load(std::memory_order_acquire), std::memory_order_release);
    m_error.store(other.m_error.load(std::memory_order_acquire), std::memory_order_release);
    m_command = other.m_command;
    m_timeout = other.m_timeout;
    return *this;
}

IZEBCommand::~IZEBCommand() = default;

unsigned int IZEBCommand::GetCommand() const { return m_command; }
unsigned int IZEBCommand::GetSN() const { return m_sn.load(std::memory_order_acquire); }
unsigned int IZEBCommand::GetState() const { return m_state.load(std::memory_order_acquire); }
void IZEBCommand::SetState(unsigned int state) { m_state.store(static_cast<u16>(state), std::memory_order_release); }
int IZEBCommand::GetError() const { return m_error.load(std::memory_order_acquire); }

int IZEBCommand::Enter() { return m_mutex.Enter(JX_INFINITE); }
int IZEBCommand::Leave() { return m_mutex.Leave(); }
int IZEBCommand::Wait(unsigned int time) { return m_event.Wait(time); }

bool IZEBCommand::IsFinished() {
    CJXGuard guard(m_mutex);
    return m_state.load(std::memory_order_acquire) == 3;
}

int IZEBCommand::Start(unsigned int sn) {
    CJXGuard guard(m_mutex);
    if (m_state.load(std::memory_order_acquire) != 0) return ZEB_COMMAND_NOT_IDLE;
    m_timeout.Update(0);
    m_sn.store(static_cast<u16>(sn), std::memory_order_release);
    m_error.store(0, std::memory_order_release);
    m_state.store(1, std::memory_order_release);
    return 0;
}

int IZEBCommand::Finish(int error) {
    // The error goes before the state, and the event last, so that whoever
    // sees state 3 or wakes from Wait reads this error.
    m_error.store(error, std::memory_order_release);
    m_state.store(3, std::memory_order_release);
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
