#pragma once
// Child tasks on their own threads, waited for one at a time in the order they finish. The
// group's token is cancelled when the parent's token is, when a child fails and when the group
// is destroyed; every child runs with that token as its current token. The first failure that
// next() meets cancels the others, waits for all of them and is rethrown, so a caller never
// sees a partial outcome.
#include "Platform/Foundation/Cancellation.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace foundation {

template <typename Result>
class TaskGroup {
public:
    explicit TaskGroup(CancellationToken parent = CancellationToken::current())
        : parent_(std::move(parent)) {
        parentCallback_ = parent_.onCancel([token = token_] { token.cancel(); });
    }

    ~TaskGroup() {
        token_.cancel();
        joinAll();
        parent_.removeOnCancel(parentCallback_);
    }

    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void spawn(std::function<Result()> work) {
        const uint64_t id = nextId_++;
        std::thread thread([this, id, work = std::move(work)] {
            Completion completion{id, std::nullopt, nullptr};
            try {
                CancellationScope scope(token_);
                completion.result.emplace(work());
            } catch (...) {
                completion.error = std::current_exception();
            }
            std::lock_guard lock(mutex_);
            finished_.push_back(std::move(completion));
            changed_.notify_all();
        });
        running_.emplace(id, std::move(thread));
    }

    // Children spawned and not yet returned by next().
    int inFlight() const { return static_cast<int>(running_.size()); }

    // Blocks until a child finishes and returns its result. A child's error cancels the rest,
    // waits for them and is rethrown. Must not be called with nothing in flight.
    Result next() {
        Completion completion = takeFinished();
        if (completion.error) {
            token_.cancel();
            joinAll();
            std::rethrow_exception(completion.error);
        }
        return std::move(*completion.result);
    }

    const CancellationToken& token() const { return token_; }

private:
    struct Completion {
        uint64_t id;
        std::optional<Result> result;
        std::exception_ptr error;
    };

    Completion takeFinished() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !finished_.empty(); });
        Completion completion = std::move(finished_.front());
        finished_.pop_front();
        lock.unlock();
        join(completion.id);
        return completion;
    }

    void join(uint64_t id) {
        auto found = running_.find(id);
        if (found == running_.end()) return;
        found->second.join();
        running_.erase(found);
    }

    void joinAll() {
        for (auto& [id, thread] : running_) thread.join();
        running_.clear();
        std::lock_guard lock(mutex_);
        finished_.clear();
    }

    CancellationToken parent_;
    CancellationToken token_;
    uint64_t parentCallback_ = 0;
    uint64_t nextId_ = 0;
    std::map<uint64_t, std::thread> running_;  // touched only by the owning thread
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Completion> finished_;
};

}  // namespace foundation
