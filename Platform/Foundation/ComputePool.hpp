#pragma once
// The process's one pool of compute threads, sized to the machine, shared by everything that
// splits arithmetic across cores (the model interpreter's kernels, and through them every
// recognizer, chunk worker and diarizer). Work is handed out as numbered tasks; the thread that
// asks takes part in its own job, so calls may nest (a task may split its work again) without
// deadlock or new threads, and the pool never runs more threads at once than its concurrency.
// Idle workers watch for their next job for a fraction of a millisecond and then sleep, each on a
// signal of its own (SleepSignal.hpp), and are handed their job through a slot of their own: a
// job that follows the last closely starts without a wake-up, an idle pool keeps no core busy,
// and a wake-up takes no shared lock.
#include <cstddef>
#include <functional>
#include <memory>

namespace foundation {

class ComputePool {
public:
    // The shared pool: concurrency = the processors this process may run on.
    static ComputePool& shared();

    explicit ComputePool(std::size_t concurrency);
    ~ComputePool();
    ComputePool(const ComputePool&) = delete;
    ComputePool& operator=(const ComputePool&) = delete;

    // Calls task(i) for every i in [0, count) on the pool's workers and the calling thread, and
    // returns once all have ended. When a task throws, no further tasks start; the first
    // exception is rethrown here after the running ones end.
    void run(std::size_t count, const std::function<void(std::size_t)>& task);

    // How many threads compute at once at most: callers, participants and workers together; 1 on
    // a thread inside an Alone scope.
    std::size_t concurrency() const;
    // At least 1 (then every job runs on its caller alone). For benchmarks and tests.
    void setConcurrency(std::size_t threads);

    // How many jobs have been handed to the pool's threads since it was made: calls of run()
    // that did not run wholly on their caller, each a wake-up and a join. For benchmarks and
    // tests that count an operation's parallel regions.
    std::size_t regionsOpened() const;

    // The calling thread's place among the pool's threads, fixed for the thread's life: i + 1 for
    // the pool's i-th worker, 0 for any other thread (a caller). Idle workers are handed jobs
    // lowest place first, so a job of `concurrency()` threads runs on the same workers every time
    // the pool is free: a job that gives each place the same share of its work every call (a
    // product's output columns, place by place) finds that share's operands in the caches the
    // thread left them in, as long as the system keeps the thread on its core.
    std::size_t threadPlace() const;

    // Held by a thread of its own that computes for a long stretch (a chunk worker), so the
    // pool runs one worker fewer while it lives and the machine is not oversubscribed.
    class Participant {
    public:
        explicit Participant(ComputePool& pool = shared());
        ~Participant();
        Participant(const Participant&) = delete;
        Participant& operator=(const Participant&) = delete;

    private:
        ComputePool& pool_;
        bool counted_;
    };

    // While it lives, the jobs its thread starts run on that thread alone, as on a pool of one
    // thread: for a run of small steps (a product of one vector) that waking and joining the
    // workers costs more than it saves, and whose idle workers watching for their next job would
    // otherwise compete with the caller for cores. Nests; results are those of the pool's, since a
    // job's chunks never depend on how many threads run them.
    class Alone {
    public:
        Alone();
        ~Alone();
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;

    private:
        bool outer_;
    };

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace foundation
