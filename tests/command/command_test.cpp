// SPDX-License-Identifier: MIT
// The command base: states, serial numbers, the lock, the event, the
// time-out and self-destruction, alone and across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "ZEBConfig.h"

namespace {

using Clock = std::chrono::steady_clock;

// What happened to the probe commands of a test.
struct Trace {
    // The counters are atomic because the last Release may happen on any of several threads. They
    // live outside the command so that a test can still read them once the command is gone.
    std::atomic<int> clears{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> destroyedUncleared{0};
};

// A command whose Clear and destruction are counted.
class ProbeCommand : public IZEBCommand {
 public:
    explicit ProbeCommand(Trace* trace, unsigned int code = 0x2A, unsigned int timeout = 0)
        : IZEBCommand(code, timeout), m_trace(trace) {}
    // Copies take the Trace pointer along, so a copy and its source count into the same Trace.
    ProbeCommand(const ProbeCommand& other) = default;
    ProbeCommand& operator=(const ProbeCommand& other) = default;
    void Clear() override { ++m_trace->clears; }

 protected:
    // The check for a missing Clear comes from the counter, so it is only exact while a single
    // command uses the Trace. The destructor is protected, which leaves Release as the way for a
    // test to end a probe.
    ~ProbeCommand() override {
        if (m_trace->clears == 0) ++m_trace->destroyedUncleared;
        ++m_trace->destroyed;
    }

 private:
    Trace* m_trace;
};

// Holds one reference and gives it back at the end of the scope.
struct Releaser {
    // Releasing is not the same as deleting: the command lives on if another reference is still
    // held.
    void operator()(IZEBCommand* command) const { command->Release(); }
};
using Held = std::unique_ptr<IZEBCommand, Releaser>;

// Spins until `ready` or the deadline; false on time-out.
template <class F>
bool WaitUntil(F ready, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // limit. It runs again and again on the calling thread and must therefore be safe to call
    // while other threads change what it reads.
    const Clock::time_point end = Clock::now() + limit;
    while (!ready()) {
        if (Clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(CommandBase, NewCommandIsIdle) {
    Held c(new IZEBCommand(0x1234, 0));
    EXPECT_EQ(0x1234u, c->GetCommand());
    EXPECT_EQ(0u, c->GetState());
    EXPECT_EQ(0u, c->GetSN());
    EXPECT_EQ(0, c->GetError());
    EXPECT_FALSE(c->IsFinished());
    EXPECT_FALSE(c->IsSetting());
    EXPECT_EQ(1, c->GetRef());
    // Wait gives 0 when the event is set and 1 when the time runs out first, so a wait of 0 ms
    // just asks for the state of the event.
    EXPECT_EQ(1, c->Wait(0));  // the event is not set
    EXPECT_FALSE(c->CheckTimeout());
}

TEST(CommandBase, StartKeepsTheLow16BitsOfTheSN) {
    struct Case {
        unsigned int sn, want;
    };
    // The serial number is cut to 16 bits: 65541 is 65536 + 5 and becomes 5, and 65536 itself
    // becomes 0. An SN of 0 therefore does not prove that a command was never started.
    const Case cases[] = {{7, 7}, {65535, 65535}, {65536, 0}, {65541, 5}, {0xFFFFFFFFu, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sn);
        Held cmd(new IZEBCommand(1, 0));
        EXPECT_EQ(0, cmd->Start(c.sn));
        EXPECT_EQ(c.want, cmd->GetSN());
        EXPECT_EQ(1u, cmd->GetState());
        EXPECT_EQ(0, cmd->GetError());
        EXPECT_FALSE(cmd->IsFinished());
    }
}

TEST(CommandBase, StartOnlyFromIdle) {
    Held c(new IZEBCommand(1, 0));
    ASSERT_EQ(0, c->Start(5));
    // Start is refused in state 1 as well as in state 3, and a refused call changes nothing: the
    // serial number stays 5, and after Finish the error stays 2.
    EXPECT_EQ(-7, c->Start(9));
    EXPECT_EQ(5u, c->GetSN());
    EXPECT_EQ(1u, c->GetState());

    EXPECT_EQ(2, c->Finish(2));
    EXPECT_EQ(-7, c->Start(9));
    EXPECT_EQ(5u, c->GetSN());
    EXPECT_EQ(2, c->GetError());
    EXPECT_EQ(3u, c->GetState());

    // Putting the state back to 0 by hand is what makes a finished command startable again. The
    // next Start then also clears the old error, from 2 to 0.
    c->SetState(0);
    EXPECT_EQ(0, c->Start(11));
    EXPECT_EQ(11u, c->GetSN());
    EXPECT_EQ(0, c->GetError());

    // Finishing an idle command also finishes it for good.
    Held idle(new IZEBCommand(1, 0));
    EXPECT_EQ(-1, idle->Finish(-1));
    EXPECT_TRUE(idle->IsFinished());
    EXPECT_EQ(-7, idle->Start(1));
    EXPECT_EQ(0u, idle->GetSN());
}

TEST(CommandBase, FinishStoresTheErrorAndSetsTheEvent) {
    Held c(new IZEBCommand(1, 0));
    ASSERT_EQ(0, c->Start(3));
    EXPECT_EQ(1, c->Wait(10));
    EXPECT_EQ(-3, c->Finish(-3));
    EXPECT_EQ(-3, c->GetError());
    EXPECT_EQ(3u, c->GetState());
    EXPECT_TRUE(c->IsFinished());
    EXPECT_EQ(0, c->Wait(0));
    // An endless wait returns at once because the event is already set. The wait before it did not
    // use the event up, so several waiters can all get through.
    EXPECT_EQ(0, c->Wait(JX_INFINITE));
    EXPECT_EQ(3u, c->GetSN());

    EXPECT_EQ(9, c->Finish(9));  // again: the error is overwritten
    EXPECT_EQ(9, c->GetError());
}

TEST(CommandBase, SetStateKeepsTheLow16Bits) {
    struct Case {
        unsigned int state, want;
    };
    // The state is cut to 16 bits as well, so 0x10003 becomes 3 and counts as finished. Setting
    // the state this way does not set the event, and a thread in Wait would sleep on.
    const Case cases[] = {{2, 2}, {3, 3}, {0x10003u, 3}, {0xFFFFFFFFu, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Held cmd(new IZEBCommand(1, 0));
        cmd->SetState(c.state);
        EXPECT_EQ(c.want, cmd->GetState());
        EXPECT_EQ(c.want == 3, cmd->IsFinished());
        EXPECT_EQ(1, cmd->Wait(0));  // no other effect
    }
}

TEST(CommandBase, TimeoutRunsFromTheLastStart) {
    // A time-out of 0 means no limit, so this command does not expire.
    Held never(new IZEBCommand(1, 0));
    ASSERT_EQ(0, never->Start(1));
    EXPECT_FALSE(never->CheckTimeout());

    Held c(new IZEBCommand(1, 300));
    ASSERT_EQ(0, c->Start(1));
    // The limit is 300 ms and WaitUntil allows up to 10 seconds, so a slow machine does not fail
    // the test. The state must go back to 0 afterwards, since Start works only from idle.
    EXPECT_TRUE(WaitUntil([&] { return c->CheckTimeout(); }));
    c->SetState(0);
    ASSERT_EQ(0, c->Start(2));
    EXPECT_FALSE(c->CheckTimeout());  // restarted
}

TEST(CommandRelease, LastReleaseClearsOnceThenDestroys) {
    Trace trace;
    // A raw pointer is used on purpose: the test makes each Release call itself, and a Held would
    // release once more after the command is gone. AddRef and Release return the count that
    // remains.
    IZEBCommand* c = new ProbeCommand(&trace);
    EXPECT_EQ(2, c->AddRef());
    EXPECT_EQ(1, c->Release());
    EXPECT_EQ(0, c->Start(4));  // still usable
    EXPECT_EQ(0, trace.clears.load());
    EXPECT_EQ(0, trace.destroyed.load());
    EXPECT_EQ(0, c->Release());
    EXPECT_EQ(1, trace.clears.load());
    EXPECT_EQ(1, trace.destroyed.load());
    EXPECT_EQ(0, trace.destroyedUncleared.load());
}

TEST(CommandCopy, CopyTakesTheStateWithACountOfItsOwn) {
    Trace trace;
    Held source(new ProbeCommand(&trace, 0x77, 0));
    source->AddRef();
    source->Start(70000);
    source->Finish(-5);
    // The cast is needed to reach the copy constructor of ProbeCommand. The source has two
    // references at this point, but the copy starts with one. Its serial number is 70000 - 65536 =
    // 4464, already cut when the source was started.
    Held copy(new ProbeCommand(static_cast<ProbeCommand&>(*source)));
    EXPECT_EQ(1, copy->GetRef());
    EXPECT_EQ(0x77u, copy->GetCommand());
    EXPECT_EQ(70000u & 0xFFFF, copy->GetSN());
    EXPECT_EQ(3u, copy->GetState());
    EXPECT_EQ(-5, copy->GetError());
    EXPECT_EQ(0, copy->Wait(0));  // the event is copied in its state
    source->Release();
}

TEST(CommandCopy, AssignmentKeepsTheTargetsCountLockAndEvent) {
    Trace trace;
    Held source(new ProbeCommand(&trace, 0x77, 0));
    Held target(new ProbeCommand(&trace, 0x11, 0));
    source->AddRef();
    source->Start(12);
    source->Finish(-5);

    // Another thread holds the source's lock throughout.
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    // The lock is held on a thread of its own because the holder itself could enter again without
    // blocking. The assignment below must therefore get through without waiting for the source's
    // lock.
    std::thread holder([&] {
        source->Enter();
        held = true;
        WaitUntil([&] { return done.load(); });
        source->Leave();
    });
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));

    static_cast<ProbeCommand&>(*target) = static_cast<ProbeCommand&>(*source);
    EXPECT_EQ(0x77u, target->GetCommand());
    EXPECT_EQ(12u, target->GetSN());
    EXPECT_EQ(-5, target->GetError());
    EXPECT_EQ(3u, target->GetState());
    EXPECT_EQ(1, target->GetRef());
    EXPECT_EQ(2, source->GetRef());
    // Here assignment differs from copying: the state becomes 3, yet the target's event stays
    // unset, so a wait on it still times out.
    EXPECT_EQ(1, target->Wait(0));  // its own event, never set
    // IsFinished takes the lock. If the target shared the source's lock, the call would block, so
    // it runs on another thread with a bounded wait. Setting `done` afterwards frees the holder,
    // which lets even a blocked call end.
    std::future<bool> finished = std::async(std::launch::async, [&] { return target->IsFinished(); });
    EXPECT_EQ(std::future_status::ready, finished.wait_for(std::chrono::seconds(10)));  // its own lock
    done = true;
    holder.join();
    EXPECT_TRUE(finished.get());
    source->Release();
}

TEST(CommandLock, EnterHoldsOffStartOnOtherThreads) {
    Held c(new IZEBCommand(1, 0));
    ASSERT_EQ(0, c->Enter());
    EXPECT_FALSE(c->IsFinished());  // the holder may enter again
    std::future<int> started = std::async(std::launch::async, [&] { return c->Start(8); });
    // The start must still be blocked after 50 ms. The state check that follows confirms that it
    // has changed nothing while it waits for the lock.
    EXPECT_EQ(std::future_status::timeout, started.wait_for(std::chrono::milliseconds(50)));
    EXPECT_EQ(0u, c->GetState());
    EXPECT_EQ(0, c->Leave());
    ASSERT_EQ(std::future_status::ready, started.wait_for(std::chrono::seconds(10)));
    EXPECT_EQ(0, started.get());
    EXPECT_EQ(8u, c->GetSN());
    EXPECT_EQ(-1, c->Leave());  // not held any more
}

TEST(CommandThreads, OneStartsAnotherFinishesSeveralWait) {
    const int kRounds = 40;
    const int kWaiters = 4;
    for (int round = 1; round <= kRounds; ++round) {
        Held c(new IZEBCommand(1, 0));
        std::atomic<int> woke{0};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int w = 0; w < kWaiters; ++w) {
            // The captures by reference are sound because all the threads are joined before the
            // round ends. The error -round and the serial number are tied to the round, so a
            // waiter that sees older or half-written values is counted as wrong.
            threads.emplace_back([&] {
                if (c->Wait(10000) != 0) {
                    ++wrong;
                    return;
                }
                if (c->GetError() != -round || c->GetState() != 3u || c->GetSN() != unsigned(round)) ++wrong;
                ++woke;
            });
        }
        threads.emplace_back([&] {  // sees state 3, then reads the final error
            // Whoever sees state 3 must also see the final error, so Finish may not make the state
            // visible before the error is stored.
            if (!WaitUntil([&] { return c->GetState() == 3u; }) || c->GetError() != -round) ++wrong;
        });
        threads.emplace_back([&] {  // the finisher
            // The finisher waits for state 1, since a Finish on the idle command would make the
            // later Start fail.
            if (!WaitUntil([&] { return c->GetState() == 1u; })) ++wrong;
            c->Finish(-round);
        });
        threads.emplace_back([&] { c->Start(static_cast<unsigned int>(round)); });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(0, wrong.load()) << "round " << round;
        EXPECT_EQ(kWaiters, woke.load()) << "round " << round;
    }
}

TEST(CommandThreads, ConcurrentReleasesDestroyExactlyOnce) {
    const int kRounds = 50;
    const int kThreads = 8;
    for (int round = 0; round < kRounds; ++round) {
        Trace trace;
        IZEBCommand* c = new ProbeCommand(&trace);
        // The new command already has one reference, so seven more make one for each of the eight
        // threads.
        for (int i = 1; i < kThreads; ++i) c->AddRef();
        std::atomic<int> ready{0};
        std::vector<int> left(kThreads, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                // The threads wait for each other here so that the releases overlap as much as
                // possible.
                WaitUntil([&] { return ready.load() == kThreads; });
                left[i] = c->Release();
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(1, trace.clears.load());
        EXPECT_EQ(1, trace.destroyed.load());
        EXPECT_EQ(0, trace.destroyedUncleared.load());
        const std::set<int> results(left.begin(), left.end());
        // Each count from 0 to 7 must come back exactly once. A repeated value would mean that two
        // threads saw the same count, and two zeros would destroy the command twice.
        EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}), results);
    }
}

}  // namespace

namespace {

// A Start and a Finish on an idle command, released at the same moment on
// two threads, round after round: whichever comes first, the command ends
// finished with the Finish's error and its event set; a Start that won took
// its SN, one that lost changed nothing.
TEST(CommandThreads, FinishRacingStartIsNeverLost) {
    const int kRounds = 20000;
    std::atomic<int> go{0};       // the round both threads may run
    std::atomic<int> done{0};     // calls made so far
    std::atomic<IZEBCommand*> current{nullptr};
    std::atomic<int> started{0};  // Start's result of the round
    // The two threads spin, without yielding at first, so that both calls
    // leave at nearly the same moment.
    auto await = [&](int round) {
        // The acquire pairs with the release store of `go`, so a thread that sees the new round
        // also sees the command stored in `current` before it.
        for (long spins = 0; go.load(std::memory_order_acquire) < round; ++spins)
            if (spins > 20000) std::this_thread::yield();
    };
    std::thread starter([&] {
        for (int round = 1; round <= kRounds; ++round) {
            await(round);
            // The result is stored before `done` is raised, so the main thread, which waits for 2
            // * round calls, reads the value of this round and not of the last one.
            started.store(current.load()->Start(static_cast<unsigned>(round)), std::memory_order_release);
            done.fetch_add(1, std::memory_order_acq_rel);
        }
    });
    std::thread finisher([&] {
        for (int round = 1; round <= kRounds; ++round) {
            await(round);
            current.load()->Finish(-round);
            done.fetch_add(1, std::memory_order_acq_rel);
        }
    });
    int lost = 0, startWon = 0;
    for (int round = 1; round <= kRounds; ++round) {
        IZEBCommand* c = new IZEBCommand(1, 0);
        current.store(c);
        go.store(round, std::memory_order_release);
        while (done.load(std::memory_order_acquire) < 2 * round) std::this_thread::yield();
        const int start = started.load(std::memory_order_acquire);
        // A Start that came first leaves its round as the serial number, and one that came second
        // must have been refused, with the number still 0. State, error and event must be the same
        // in both cases. The 20000 rounds stay below 65536, so the mask changes no value here.
        const bool sound = c->GetState() == 3u && c->GetError() == -round && c->Wait(0) == 0 &&
                           (start == 0 ? c->GetSN() == (static_cast<unsigned>(round) & 0xFFFFu)
                                       : start == ZEB_COMMAND_NOT_IDLE && c->GetSN() == 0u);
        // Every bad round is counted, but only the first five are printed.
        if (!sound && lost++ < 5)
            ADD_FAILURE() << "round " << round << ": start " << start << ", state " << c->GetState() << ", error "
                          << c->GetError() << ", SN " << c->GetSN();
        startWon += start == 0;
        // The two threads hold no references of their own. The command may be released only now,
        // when both calls of the round are known to be over.
        c->Release();
    }
    starter.join();
    finisher.join();
    EXPECT_EQ(0, lost);
    RecordProperty("StartFirst", startWon);
}

}  // namespace
