#include "Platform/Foundation/ComputePool.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {
namespace {

struct Job {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;     // the first index not handed out yet
    std::size_t running = 0;  // handed out and not ended
    bool listed = true;       // still offered to workers
    std::exception_ptr error;
    std::condition_variable ended;
};

std::size_t processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return std::size_t(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

struct ComputePool::State {
    std::mutex mutex;
    std::condition_variable work;     // workers wait here for a job and a free place
    std::condition_variable counted;  // callers and participants wait here for a free place
    std::vector<std::thread> workers;
    std::deque<Job*> jobs;
    std::atomic<std::size_t> concurrency{1};
    // Threads holding one of the `concurrency` places: callers and participants for as long as
    // they compute, workers while they run a task.
    std::size_t countedThreads = 0;
    std::size_t runningWorkers = 0;
    std::size_t waitingForPlace = 0;  // callers and participants, who go before the workers
    bool stopping = false;

    bool placeFree() const { return countedThreads + runningWorkers < concurrency.load(); }
    bool workerMayStart() const {
        return !jobs.empty() && countedThreads + runningWorkers + waitingForPlace < concurrency.load();
    }
    // Under `lock`: waits for a free place and takes it for a caller or participant.
    void enterCounted(std::unique_lock<std::mutex>& lock) {
        ++waitingForPlace;
        counted.wait(lock, [this] { return placeFree(); });
        --waitingForPlace;
        ++countedThreads;
    }
    void leaveCounted() {
        --countedThreads;
        counted.notify_all();
        work.notify_all();
    }

    void unlist(Job& job) {
        if (!job.listed) return;
        job.listed = false;
        jobs.erase(std::find(jobs.begin(), jobs.end(), &job));
    }
    // Under the lock: hands out the job's next index, if it has one and nothing failed.
    bool take(Job& job, std::size_t& index) {
        if (!job.listed) return false;
        index = job.next++;
        ++job.running;
        if (job.next >= job.count) unlist(job);
        return true;
    }
    // Under the lock: one handed-out index has ended.
    void finish(Job& job, std::exception_ptr error) {
        --job.running;
        if (error && !job.error) {
            job.error = std::move(error);
            unlist(job);
        }
        if (job.running == 0 && !job.listed) job.ended.notify_all();
    }

    void spawnWorkers(std::size_t count);
    void workerLoop();
};

namespace {

// The pool this thread is a worker of, and the pool it is counted in as a caller or participant.
thread_local const void* tWorkerOf = nullptr;
thread_local const void* tCountedIn = nullptr;

std::exception_ptr runTask(const std::function<void(std::size_t)>& task, std::size_t index) {
    try {
        task(index);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

void ComputePool::State::spawnWorkers(std::size_t count) {
    while (workers.size() < count) workers.emplace_back([this] { workerLoop(); });
}

void ComputePool::State::workerLoop() {
    tWorkerOf = this;
    std::unique_lock lock(mutex);
    for (;;) {
        work.wait(lock, [this] { return stopping || workerMayStart(); });
        if (stopping) return;
        Job& job = *jobs.front();
        std::size_t index = 0;
        take(job, index);
        ++runningWorkers;
        lock.unlock();
        std::exception_ptr error = runTask(*job.task, index);
        lock.lock();
        --runningWorkers;
        if (waitingForPlace) counted.notify_all();
        finish(job, std::move(error));
    }
}

ComputePool& ComputePool::shared() {
    // Never destroyed: threads of the process may still compute while statics are torn down.
    static ComputePool* const pool = new ComputePool(processorsAvailable());
    return *pool;
}

ComputePool::ComputePool(std::size_t concurrency) : state_(std::make_unique<State>()) {
    setConcurrency(concurrency);
}

ComputePool::~ComputePool() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->work.notify_all();
    for (auto& worker : state_->workers) worker.join();
}

std::size_t ComputePool::concurrency() const { return state_->concurrency.load(); }

void ComputePool::setConcurrency(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    std::lock_guard lock(state_->mutex);
    state_->concurrency = threads;
    // Workers for every thread but the caller; when other callers compute too, some stay idle.
    state_->spawnWorkers(threads - 1);
    state_->work.notify_all();
    state_->counted.notify_all();
}

void ComputePool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
    State& s = *state_;
    if (count == 0) return;
    if (count == 1 || s.concurrency.load() <= 1) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    Job job;
    job.task = &task;
    job.count = count;
    std::unique_lock lock(s.mutex);
    const bool counted = tWorkerOf != &s && tCountedIn != &s;
    if (counted) {
        s.enterCounted(lock);
        tCountedIn = &s;
    }
    s.jobs.push_back(&job);
    // Broadcast rather than one signal per task: glibc 2.36's condition variables can lose a
    // signal (sourceware bug 25847), which would leave a worker asleep beside a waiting job.
    s.work.notify_all();
    std::size_t index = 0;
    while (s.take(job, index)) {
        lock.unlock();
        std::exception_ptr error = runTask(task, index);
        lock.lock();
        s.finish(job, std::move(error));
    }
    job.ended.wait(lock, [&] { return job.running == 0; });
    if (counted) {
        s.leaveCounted();
        tCountedIn = nullptr;
    }
    lock.unlock();
    if (job.error) std::rethrow_exception(job.error);
}

ComputePool::Participant::Participant(ComputePool& pool)
    : pool_(pool), counted_(tWorkerOf != pool.state_.get() && tCountedIn != pool.state_.get()) {
    if (!counted_) return;
    std::unique_lock lock(pool_.state_->mutex);
    pool_.state_->enterCounted(lock);
    tCountedIn = pool_.state_.get();
}

ComputePool::Participant::~Participant() {
    if (!counted_) return;
    std::lock_guard lock(pool_.state_->mutex);
    pool_.state_->leaveCounted();
    tCountedIn = nullptr;
}

}  // namespace foundation
