#include "Platform/Foundation/ComputePool.hpp"

#include "Platform/Foundation/BriefLock.hpp"
#include "Platform/Foundation/SleepSignal.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {
namespace {

struct Worker;

// How long a worker that ran out of work watches for its next job before it sleeps. The
// operations of a model come one after another with a little work of the caller's alone between
// them (a small operation's, the interpreter's own): a worker still watching starts at once,
// without the system calls of a wake-up or the wait for the scheduler to put it on a core. After
// that the worker sleeps, so an idle process keeps no core busy. Watching 50 µs, the workers of
// an int8 encoder layer on eight threads still fell asleep between its regions, 100-260 context
// switches a layer (a host shared with other work); watching 400 µs, 60-85, the layer's time
// within the host's spread.
constexpr std::chrono::microseconds kWatchForNextJob{400};
// How long a caller that ran out of its job's tasks watches for the job's last workers before it
// sleeps on the join: they mostly end within a few microseconds of it, and a caller asleep woke
// some 10 µs after the last one's post (at eight threads, a region's join took 12 µs). Against a
// caller that slept at once, an encoder layer on eight threads took 2.5-3 % less time (fp16 and
// int8 alike; the waits after speech on a machine half busy with other work, within the spread).
// On a host busy with other work an int8 layer's joins took 66-94 µs on average (a worker
// preempted in its last tile), so a caller watching 30 µs slept and woke by a system call; its
// place is its own while it waits, so watching longer takes no core from other work.
constexpr std::chrono::microseconds kWatchForJoin{200};

// One call of run(): its tasks are claimed by counting `next` up, without the pool's lock.
struct Job {
    const std::function<void(std::size_t)>* task = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};  // the first index not claimed yet
    std::atomic<bool> failed{false};
    // The threads that may still touch the job: its caller and the workers handed it. The last
    // worker to let go posts `ended` to the caller; a caller that is itself the last goes on
    // without sleeping.
    std::atomic<std::size_t> attached{1};
    SleepSignal ended;
    // The workers reserved for the job when it was opened (fixed before the first is woken),
    // and how many of them have been woken: the caller and every one of them that starts wake
    // the next in turn, so the wake-ups, a system call each, run on several threads at once.
    std::vector<Worker*> reserved;
    std::atomic<std::size_t> wakeNext{0};
    // Under the pool's lock:
    bool listed = true;  // still offered to workers that come free
    std::exception_ptr error;
};

// A worker sleeps on a signal of its own and is woken only when a job has been handed to it
// through `handed`, which it takes without the pool's lock: no thundering herd, and none of the
// lost wake-ups of glibc 2.36's condition-variable signal (sourceware bug 25847).
struct Worker {
    SleepSignal wake;
    // Set under the pool's lock when the worker is taken off the idle list for a job; the worker
    // exchanges it for null when it wakes, and the job's caller takes it back (compare-exchange
    // for null) from a worker that has not started when the job's tasks are all claimed.
    std::atomic<Job*> handed{nullptr};
    std::size_t place = 0;  // ComputePool::threadPlace()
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
thread_local std::size_t tPlace = 0;  // among the workers of tWorkerOf
thread_local bool tAlone = false;      // inside a ComputePool::Alone scope

}  // namespace

struct ComputePool::State {
    // Taken at the start and end of every region by its caller and by each of its workers.
    BriefLock mutex;
    std::condition_variable_any counted;  // callers and participants wait here for a free place
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> idle;  // asleep on their signals, nothing handed to them; the lowest place last
    std::deque<Job*> jobs;
    std::atomic<std::size_t> concurrency{1};
    std::atomic<std::size_t> regionsOpened{0};
    // Threads holding one of the `concurrency` places: callers and participants for as long as
    // they compute, workers from when a job is handed to them until they let go of it.
    std::size_t countedThreads = 0;
    std::size_t runningWorkers = 0;
    std::size_t waitingForPlace = 0;  // callers and participants, who go before the workers
    std::atomic<bool> stopping{false};

    // Under the lock: back on the idle list, in place order, so that the next job takes the
    // lowest places first.
    void goIdle(Worker* worker) {
        idle.insert(std::upper_bound(idle.begin(), idle.end(), worker,
                                     [](const Worker* a, const Worker* b) { return a->place > b->place; }),
                    worker);
    }

    bool placeFree() const { return countedThreads + runningWorkers < concurrency.load(); }
    bool workerPlaceFree() const { return countedThreads + runningWorkers + waitingForPlace < concurrency.load(); }
    // Under the lock: waits for a free place and takes it for a caller or participant.
    void enterCounted(std::unique_lock<BriefLock>& lock) {
        ++waitingForPlace;
        counted.wait(lock, [this] { return placeFree(); });
        --waitingForPlace;
        ++countedThreads;
    }
    // Under the lock; returns a worker to wake once the lock is released, if any.
    Worker* leaveCounted() {
        --countedThreads;
        if (waitingForPlace) counted.notify_all();
        Job* job = listedJobWithTasks();
        Worker* worker = job ? reserveFor(*job, 0) : nullptr;
        if (worker) hand(*worker, *job);
        return worker;
    }

    void unlist(Job& job) {
        if (!job.listed) return;
        job.listed = false;
        jobs.erase(std::find(jobs.begin(), jobs.end(), &job));
    }
    // Under the lock: the oldest listed job with unclaimed tasks; jobs whose tasks are all
    // claimed leave the list on the way.
    Job* listedJobWithTasks() {
        while (!jobs.empty()) {
            Job* job = jobs.front();
            if (job->next.load() < job->count && !job->failed.load()) return job;
            unlist(*job);
        }
        return nullptr;
    }
    // Under the lock: a sleeping worker taken off the idle list for `job`, its place counted, when
    // a place is free and the job has more unclaimed tasks than the `spoken` already meant for
    // others. The job is handed to it (hand()) once the job's list of reserved workers is whole.
    Worker* reserveFor(Job& job, std::size_t spoken) {
        if (idle.empty() || !workerPlaceFree() || job.next.load() + spoken >= job.count || !attach(job)) return nullptr;
        Worker* worker = idle.back();
        idle.pop_back();
        ++runningWorkers;
        return worker;
    }
    // Under the lock, while the job is listed: counts one more thread on it, unless its caller
    // has already found itself the last (it joins without the lock, so its tasks can all have
    // been claimed since the look at `next`).
    static bool attach(Job& job) {
        std::size_t seen = job.attached.load(std::memory_order_relaxed);
        do {
            if (seen == 0) return false;
        } while (!job.attached.compare_exchange_weak(seen, seen + 1, std::memory_order_relaxed));
        return true;
    }
    // A worker may find the job before the post meant for it, woken by one left over: the job is
    // published by this store itself.
    static void hand(Worker& worker, Job& job) { worker.handed.store(&job, std::memory_order_release); }

    // Wakes the job's reserved workers not woken yet, one after another while the job has
    // unclaimed tasks. The job's caller (`byCaller`) stops after the first worker it finds still
    // watching for its next job: that one starts within a microsecond and wakes the next in turn,
    // and the caller's own tasks start the sooner (an int8 encoder layer on eight threads took
    // 0.1-0.6 % less time than with a caller that woke workers until none was left). It goes on
    // past workers asleep: each takes a system call and some tens of microseconds to wake, so
    // those wake side by side rather than one after another.
    static void wakeReserved(Job& job, bool byCaller) {
        while (job.next.load(std::memory_order_relaxed) < job.count) {
            const std::size_t index = job.wakeNext.fetch_add(1, std::memory_order_relaxed);
            if (index >= job.reserved.size()) return;
            if (!job.reserved[index]->wake.post() && byCaller) return;
        }
    }

    static void letGo(Job& job) {
        if (job.attached.fetch_sub(1, std::memory_order_acq_rel) == 1) job.ended.post();
    }

    // Claims and runs the job's tasks until none is left. After a failure the remaining tasks
    // are skipped (still claimed, so that every thread on the job runs out of them).
    void work(Job& job) {
        for (;;) {
            const std::size_t index = job.next.fetch_add(1);
            if (index >= job.count) return;
            if (job.failed.load()) continue;
            try {
                (*job.task)(index);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!job.error) job.error = std::current_exception();
                job.failed = true;
                unlist(job);
            }
        }
    }

    void spawnWorkers(std::size_t count);
    void workerLoop(Worker& self);
    Job* finish(Worker& self, Job& job);
};

void ComputePool::State::spawnWorkers(std::size_t count) {
    while (workers.size() < count) {
        workers.push_back(std::make_unique<Worker>());
        Worker& worker = *workers.back();
        worker.place = workers.size();
        goIdle(&worker);
        worker.thread = std::thread([this, &worker] { workerLoop(worker); });
    }
}

void ComputePool::State::workerLoop(Worker& self) {
    tWorkerOf = this;
    tPlace = self.place;
    for (;;) {
        self.wake.wait(kWatchForNextJob);
        Job* job = self.handed.exchange(nullptr, std::memory_order_acquire);
        // Nothing handed: taken back before this worker started, a post left over from such a
        // job, or the pool stops. The worker is on the idle list either way.
        if (!job) {
            if (stopping.load()) return;
            continue;
        }
        while (job) {
            wakeReserved(*job, false);
            work(*job);
            job = finish(self, *job);
        }
        if (stopping.load()) return;
    }
}

// After the worker ran out of the job's tasks: lets go of the job, frees its place, and either
// takes the next listed job with tasks or goes back on the idle list. Returns the next job.
// The job is let go after the lock, so that a caller returning from its join finds the worker
// idle again, unless the lock is held: then before, so that the caller is not kept waiting while
// this worker sleeps on the lock.
Job* ComputePool::State::finish(Worker& self, Job& job) {
    std::unique_lock lock(mutex, std::try_to_lock);
    const bool letGoFirst = !lock.owns_lock();
    if (letGoFirst) {
        letGo(job);
        lock.lock();
    }
    Job* next = nullptr;
    --runningWorkers;
    if (waitingForPlace) counted.notify_all();
    if (!stopping.load()) {
        next = workerPlaceFree() ? listedJobWithTasks() : nullptr;
        if (next && attach(*next)) {
            ++runningWorkers;
        } else {
            next = nullptr;
            goIdle(&self);
        }
    }
    lock.unlock();
    if (!letGoFirst) letGo(job);
    return next;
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
    for (Worker* worker : sleeping) worker->wake.post();
    for (auto& worker : state_->workers) worker->thread.join();
}

std::size_t ComputePool::concurrency() const { return tAlone ? 1 : state_->concurrency.load(); }

std::size_t ComputePool::threadPlace() const { return tWorkerOf == state_.get() ? tPlace : 0; }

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
    if (count == 1 || tAlone || s.concurrency.load() <= 1) {
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    s.regionsOpened.fetch_add(1, std::memory_order_relaxed);
    Job job;
    job.task = &task;
    job.count = count;
    std::unique_lock lock(s.mutex);
    const bool counted = tWorkerOf != &s && tCountedIn != &s;
    if (counted) {
        s.enterCounted(lock);
        tCountedIn = &s;
    }
    job.reserved.reserve(std::min(count - 1, s.idle.size()));
    s.jobs.push_back(&job);
    while (Worker* worker = s.reserveFor(job, job.reserved.size() + 1)) job.reserved.push_back(worker);
    for (Worker* worker : job.reserved) State::hand(*worker, job);
    lock.unlock();
    State::wakeReserved(job, true);
    s.work(job);
    // Every task is claimed: the reserved workers not started yet are taken back, still asleep
    // or about to find nothing handed to them, so that the caller need not wait for them to wake.
    // Only their own caller hands them back, so no lock is needed for that.
    job.wakeNext.store(job.reserved.size(), std::memory_order_relaxed);
    std::vector<Worker*> takenBack;
    for (Worker* worker : job.reserved) {
        Job* expected = &job;
        if (worker->handed.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed)) takenBack.push_back(worker);
    }
    // The join comes before the lock: the job's workers have then left it behind them, and
    // the caller does not sleep on the lock while they take it to go idle.
    const std::size_t held = 1 + takenBack.size();
    if (job.attached.fetch_sub(held, std::memory_order_acq_rel) != held) job.ended.wait(kWatchForJoin);
    Worker* another = nullptr;
    lock.lock();
    s.unlist(job);
    s.runningWorkers -= takenBack.size();
    for (Worker* worker : takenBack) s.goIdle(worker);
    if (!takenBack.empty() && s.waitingForPlace) s.counted.notify_all();
    if (counted) {
        another = s.leaveCounted();
        tCountedIn = nullptr;
    }
    lock.unlock();
    if (another) another->wake.post();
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
    if (another) another->wake.post();
}

ComputePool::Alone::Alone() : outer_(!tAlone) { tAlone = true; }

ComputePool::Alone::~Alone() {
    if (outer_) tAlone = false;
}

}  // namespace foundation
