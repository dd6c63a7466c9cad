// SPDX-License-Identifier: MIT
// A command's round trip, beside the same round trip with std::promise and
// std::future: the requesting thread starts it and hands it to a worker
// thread, which finishes it; the requester waits for the result.
//
//   COMMAND/roundtrip/lib   new IZEBCommand, Start, worker: Finish, Wait, Release
//   COMMAND/roundtrip/hand  std::promise, get_future, worker: set_value, get
//
// Both hand their job to the worker through the same mailbox, so the two
// differ only in how the result comes back. Measured in real time, with both
// threads on one core: each round trip is then two switches between them,
// without the scheduler's cross-core wake-ups, whose cost varies from run to
// run by more than the whole difference measured here.
#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "ZEBConfig.h"
#include "suite.h"

namespace {

// Keeps the calling thread (and the threads it starts meanwhile) on the
// first core it may run on, and gives it back its cores at the end.
class OneCore {
 public:
    OneCore() {
        CPU_ZERO(&m_saved);
        m_pinned = pthread_getaffinity_np(pthread_self(), sizeof m_saved, &m_saved) == 0;
        if (!m_pinned) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &m_saved)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            m_pinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
            return;
        }
        m_pinned = false;
    }
    ~OneCore() {
        if (m_pinned) pthread_setaffinity_np(pthread_self(), sizeof m_saved, &m_saved);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

 private:
    cpu_set_t m_saved;
    bool m_pinned = false;
};

// One worker thread that takes one job at a time and acts on it.
template <class Job, class Act>
class Worker {
 public:
    explicit Worker(Act act) : m_act(act), m_thread([this] { Run(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_ready.notify_one();
        m_thread.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Post(Job job) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_job.emplace(std::move(job));
        }
        m_ready.notify_one();
    }

 private:
    void Run() {
        for (;;) {
            std::unique_lock<std::mutex> hold(m_lock);
            m_ready.wait(hold, [this] { return m_job.has_value() || m_stop; });
            if (!m_job) return;
            Job job = std::move(*m_job);
            m_job.reset();
            hold.unlock();
            m_act(job);
        }
    }

    Act m_act;
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::optional<Job> m_job;
    bool m_stop = false;
    std::thread m_thread;
};

template <class Job, class Act>
std::unique_ptr<Worker<Job, Act>> MakeWorker(Act act) {
    return std::make_unique<Worker<Job, Act>>(act);
}

void CommandRoundTrip(benchmark::State& state) {
    OneCore core;
    auto worker = MakeWorker<IZEBCommand*>([](IZEBCommand* command) {
        command->Finish(0);
        command->Release();  // the worker's reference
    });
    unsigned sn = 0;
    for (auto _ : state) {
        IZEBCommand* command = new IZEBCommand(0x1001, 5000);
        command->Start(++sn);
        command->AddRef();
        worker->Post(command);
        command->Wait(JX_INFINITE);
        benchmark::DoNotOptimize(command->GetError());
        command->Release();
    }
    worker.reset();
}

void PromiseRoundTrip(benchmark::State& state) {
    OneCore core;
    auto worker = MakeWorker<std::promise<int>>([](std::promise<int>& promise) { promise.set_value(0); });
    for (auto _ : state) {
        std::promise<int> promise;
        std::future<int> result = promise.get_future();
        worker->Post(std::move(promise));
        benchmark::DoNotOptimize(result.get());
    }
    worker.reset();
}

}  // namespace

void bench::RegisterCommands() {
    bench::Add("COMMAND/roundtrip/lib", CommandRoundTrip)->UseRealTime();
    bench::Add("COMMAND/roundtrip/hand", PromiseRoundTrip)->UseRealTime();
}
