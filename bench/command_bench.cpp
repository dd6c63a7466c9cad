// A command's round trip, beside the same round trip with std::promise and
// std::future: the requesting thread starts it and hands it to a worker
// thread, which finishes it; the requester waits for the result.
//
//   COMMAND/roundtrip/lib   new IZEBCommand, Start, worker: Finish, Wait, Release
//   COMMAND/roundtrip/hand  std::promise, get_future, worker: set_value, get
//
// Both hand their job to the worker through the same mailbox, so the two
// differ only in how the result comes back. Measured in real time.
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "ZEBConfig.h"
#include "suite.h"

namespace {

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
}

void PromiseRoundTrip(benchmark::State& state) {
    auto worker = MakeWorker<std::promise<int>>([](std::promise<int>& promise) { promise.set_value(0); });
    for (auto _ : state) {
        std::promise<int> promise;
        std::future<int> result = promise.get_future();
        worker->Post(std::move(promise));
        benchmark::DoNotOptimize(result.get());
    }
}

}  // namespace

void bench::RegisterCommands() {
    bench::Add("COMMAND/roundtrip/lib", CommandRoundTrip)->UseRealTime();
    bench::Add("COMMAND/roundtrip/hand", PromiseRoundTrip)->UseRealTime();
}
