// SPDX-License-Identifier: MIT
/*
 * The reference-counted asynchronous command base.
 *
 * A command carries a command code fixed at construction, a serial number
 * (SN), a state, an error result, a time-out that runs from the start, a lock
 * and a completion event. The typed commands derive from it and add their
 * request and response records.
 *
 * States: 0 idle (construction, SetState(0)), 1 started (Start), 3 finished
 * (Finish). Nothing here writes any other value; SetState stores whatever it
 * is given (its low 16 bits).
 *
 * Ownership: create commands with new; a new command holds one reference.
 * AddRef takes another; the Release that drops the last one calls Clear,
 * destroys the command and frees it. The destructor is protected: never
 * delete a command directly.
 *
 * Threads: one thread may start a command, another finish it and others wait
 * for it. Start and IsFinished take the command's lock, which Enter and Leave
 * offer to callers (the thread that holds it may enter it again, so Start and
 * IsFinished may be called between Enter and Leave). Finish takes no lock.
 * SN, state and error are one atomic word: Start's move from idle (SN, error
 * 0, state 1) and Finish's (error, state 3) are each one indivisible change,
 * so a Finish racing a Start on an idle command is never lost: either the
 * Start comes first and the Finish then ends the started command, or the
 * Finish comes first and the Start finds the command not idle. Finish sets
 * the event after its change, so a thread that returns from Wait or sees
 * state 3 reads the final error. SN, state and error may be read from any
 * thread at any time. The time-out is not
 * synchronised: call CheckTimeout on a thread that saw Start return (for
 * instance after the command was handed over to it), not during a Start.
 * Times (time-out, Wait) are milliseconds; JX_INFINITE waits without limit.
 */
#ifndef ZEBCOMMAND_H
#define ZEBCOMMAND_H

#include "JXBase.h"
#include "ZEBExport.h"

/* Start's result when the command is not idle. */
#define ZEB_COMMAND_NOT_IDLE (-7)

#ifdef __cplusplus

#include <atomic>

class ZEB_API IZEBCommand : public CJXObject, public IJXRef {
 public:
    /* State, SN and error 0; the time-out set up with `timeout` ms (0: none);
     * the event not set. */
    IZEBCommand(unsigned int command, unsigned int timeout);
    /* A copy with one reference of its own; SN, state, error, command code,
     * time-out and the event's set state are the source's; the lock is new. */
    IZEBCommand(const IZEBCommand& other);
    /* Copies SN, state, error, command code and time-out; the target keeps
     * its own reference count, lock and event. */
    IZEBCommand& operator=(const IZEBCommand& other);

    unsigned int GetCommand() const;
    unsigned int GetSN() const;
    unsigned int GetState() const;
    /* Stores the low 16 bits of `state`; no lock, no other effect. */
    void SetState(unsigned int state);
    int GetError() const;

    /* The command's lock, waited for without limit; the base library's results. */
    int Enter();
    int Leave();
    /* Waits at most `time` ms for the event: 0 when it is set, 1 when the
     * time ran out. */
    int Wait(unsigned int time);
    /* Under the lock: true when the state is 3. */
    bool IsFinished();
    /* Idle to started under the lock: restarts the time-out, stores the low
     * 16 bits of `sn` as the SN, the error 0 and the state 1 in one step, and
     * returns 0. A command that is not idle (also one that a Finish on
     * another thread ended meanwhile) is left as it is: ZEB_COMMAND_NOT_IDLE. */
    int Start(unsigned int sn);
    /* From any state: stores `error` and the state 3 in one step, then sets
     * the event. Returns `error`. */
    int Finish(int error);
    /* True when the time-out has expired since the construction or the last Start. */
    bool CheckTimeout();

    /* Releases the command's parameters; nothing here. Does not change the
     * state, SN, error or time-out. */
    virtual void Clear();
    /* Whether the command sets something on the device; false here. */
    virtual bool IsSetting() const;
    /* Drops one reference and returns what remains; when none remains,
     * calls Clear, destroys the command and returns 0. */
    int Release() override;

 protected:
    /* Does not call Clear (Release does). */
    ~IZEBCommand() override;

 private:
    /* SN (bits 48..63), state (bits 32..47) and error (bits 0..31). */
    std::atomic<u64> m_word;
    u32 m_command;
    CJXTimeout m_timeout;
    CJXMutex m_mutex;
    CJXEvent m_event;
};

#endif /* __cplusplus */

#endif /* ZEBCOMMAND_H */
