#include "Platform/Foundation/ComputePool.hpp"

#include "Platform/Foundation/SleepSignal.hpp"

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

// One call of run(): its tasks are claimed by counting `next` up, without the pool's lock.
struct Job {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};       // the first index not claimed yet
    std::atomic<std::size_t> remaining{0};  // indices not ended (run, or skipped after a failure)
    std::atomic<bool> failed{false};
    // Under the pool's lock:
    bool listed = true;        // still offered to workers
    std::size_t attached = 0;  // workers that may still touch the job
    std::exception_ptr error;
    std::condition_variable ended;
};

// A worker sleeps on a signal of its own (SleepSignal, which never spins) and is woken only when
// there is work for it: no thundering herd, and none of the lost wake-ups of glibc 2.36's
// condition-variable signal (sourceware bug 25847).
struct Worker {
    SleepSignal wake;
    std::thread thread;
};

std::size_t processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return std::size_t(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The pool this thread is a worker of, and the pool it is counted in as a caller or participant.
thread_local const void* tWorkerOf = nullptr;
thread_local const void* tCountedIn = nullptr;

}  // namespace

struct ComputePool::State {
    std::mutex mutex;
    std::condition_variable counted;  // callers and participants wait here for a free place
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> idle;  // asleep on their signals
    std::deque<Job*> jobs;
    std::atomic<std::size_t> concurrency{1};
    std::atomic<std::size_t> regionsOpened{0};
    // Threads holding one of the `concurrency` places: callers and participants for as long as
    // they compute, workers while they work on a job.
    std::size_t countedThreads = 0;
    std::size_t runningWorkers = 0;
    std::size_t waitingForPlace = 0;  // callers and participants, who go before the workers
    bool stopping = false;

    bool placeFree() const { return countedThreads + runningWorkers < concurrency.load(); }
    bool workerMayStart() const {
        return !jobs.empty() && countedThreads + runningWorkers + waitingForPlace < concurrency.load();
    }
    // Under the lock: waits for a free place and takes it for a caller or participant.
    void enterCounted(std::unique_lock<std::mutex>& lock) {
        ++waitingForPlace;
        counted.wait(lock, [this] { return placeFree(); });
        --waitingForPlace;
        ++countedThreads;
    }
    // Under the lock; returns a worker to wake once the lock is released, if any.
    Worker* leaveCounted() {
        --countedThreads;
        if (waitingForPlace) counted.notify_all();
        return idleWorkerFor(nullptr);
    }

    void unlist(Job& job) {
        if (!job.listed) return;
        job.listed = false;
        jobs.erase(std::find(jobs.begin(), jobs.end(), &job));
    }
    // Under the lock: a sleeping worker to wake, taken off the idle list, when there is a place
    // to run it and, for `job`, more unclaimed tasks than the `spoken` already meant for others.
    Worker* idleWorkerFor(const Job* job, std::size_t spoken = 0) {
        if (idle.empty() || !workerMayStart()) return nullptr;
        if (job && job->next.load() + spoken >= job->count) return nullptr;
        Worker* worker = idle.back();
        idle.pop_back();
        return worker;
    }

    // Claims and runs the job's tasks until none is left. After a failure the remaining tasks
    // are skipped (still counted off, so the caller knows when all have ended).
    void work(Job& job) {
        for (;;) {
            const std::size_t index = job.next.fetch_add(1);
            if (index >= job.count) return;
            if (!job.failed.load()) {
                try {
                    (*job.task)(index);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!job.error) job.error = std::current_exception();
                    job.failed = true;
                    unlist(job);
                }
            }
            if (job.remaining.fetch_sub(1) == 1) {
                std::lock_guard lock(mutex);
                job.ended.notify_all();
            }
        }
    }

    void spawnWorkers(std::size_t count);
    void workerLoop(Worker& self);
};

namespace {

void wake(Worker* worker) {
    if (worker) worker->wake.post();
}

}  // namespace

void ComputePool::State::spawnWorkers(std::size_t count) {
    while (workers.size() < count) {
        workers.push_back(std::make_unique<Worker>());
        Worker& worker = *workers.back();
        worker.thread = std::thread([this, &worker] { workerLoop(worker); });
    }
}

void ComputePool::State::workerLoop(Worker& self) {
    tWorkerOf = this;
    std::unique_lock lock(mutex);
    for (;;) {
        while (!stopping && !workerMayStart()) {
            idle.push_back(&self);
            lock.unlock();
            self.wake.wait();
            lock.lock();
        }
        if (stopping) return;
        Job& job = *jobs.front();
        ++job.attached;
        ++runningWorkers;
        lock.unlock();
        work(job);
        lock.lock();
        unlist(job);  // every task is claimed
        --runningWorkers;
        if (waitingForPlace) counted.notify_all();
        if (--job.attached == 0 && job.remaining.load() == 0) job.ended.notify_all();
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
    std::vector<Worker*> sleeping;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        sleeping.swap(state_->idle);
    }
    for (Worker* worker : sleeping) wake(worker);
    for (auto& worker : state_->workers) worker->thread.join();
}

std::size_t ComputePool::concurrency() const { return state_->concurrency.load(); }

std::size_t ComputePool::regionsOpened() const { return state_->regionsOpened.load(std::memory_order_relaxed); }

void ComputePool::setConcurrency(std::size_t threads) {
    threads = std::max<std::size_t>(threads, 1);
    std::lock_guard lock(state_->mutex);
    state_->concurrency = threads;
    // Workers for every thread but the caller; when other callers compute too, some stay idle.
    state_->spawnWorkers(threads - 1);
    state_->counted.notify_all();
}

void ComputePool::run(std::size_t count, const std::function<void(std::size_t)>& task) {
    State& s = *state_;
    if (count == 0) return;
    if (count == 1 || s.concurrency.load() <= 1) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    s.regionsOpened.fetch_add(1, std::memory_order_relaxed);
    Job job;
    job.task = &task;
    job.count = count;
    job.remaining = count;
    std::unique_lock lock(s.mutex);
    const bool counted = tWorkerOf != &s && tCountedIn != &s;
    if (counted) {
        s.enterCounted(lock);
        tCountedIn = &s;
    }
    s.jobs.push_back(&job);
    std::vector<Worker*> woken;
    while (Worker* worker = s.idleWorkerFor(&job, woken.size() + 1)) woken.push_back(worker);
    lock.unlock();
    for (Worker* worker : woken) wake(worker);
    s.work(job);
    lock.lock();
    s.unlist(job);
    job.ended.wait(lock, [&] { return job.remaining.load() == 0 && job.attached == 0; });
    Worker* another = nullptr;
    if (counted) {
        another = s.leaveCounted();
        tCountedIn = nullptr;
    }
    lock.unlock();
    wake(another);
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
    Worker* another = nullptr;
    {
        std::lock_guard lock(pool_.state_->mutex);
        another = pool_.state_->leaveCounted();
        tCountedIn = nullptr;
    }
    wake(another);
}

}  // namespace foundation
