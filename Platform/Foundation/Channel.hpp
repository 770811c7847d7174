#pragma once
// A thread-safe stream of values: producers send and then finish (normally or with an error);
// the reader takes values in order, blocking until one arrives or the stream has ended.
// Unbounded by default: every value is kept until it is read; a channel made with a
// limit n holds at most n unread values and drops the oldest when a reader falls behind.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>

namespace foundation {

template <typename T>
class Channel {
public:
    Channel() = default;
    static constexpr size_t unbounded = 0;
    // Holds at most `limit` unread values; `unbounded` keeps them all.
    explicit Channel(size_t limit) : limit_(limit) {}

    // Ignored once the channel has ended; answers whether the value was taken.
    bool send(T value) {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return false;
            values_.push_back(std::move(value));
            if (limit_ != unbounded && values_.size() > limit_) {
                values_.pop_front();
                ++dropped_;
            }
        }
        changed_.notify_all();
        return true;
    }
    void finish() { end(nullptr); }
    void fail(std::exception_ptr error) { end(std::move(error)); }

    // The next value; nothing once the channel finished and every value was read. Rethrows
    // the error of a failed channel after its values.
    std::optional<T> next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !values_.empty() || ended_; });
        if (!values_.empty()) {
            T value = std::move(values_.front());
            values_.pop_front();
            return value;
        }
        if (error_) std::rethrow_exception(error_);
        return std::nullopt;
    }

    // Values dropped unread because the channel was full.
    size_t dropped() const {
        std::lock_guard lock(mutex_);
        return dropped_;
    }

private:
    void end(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            ended_ = true;
            error_ = std::move(error);
        }
        changed_.notify_all();
    }

    size_t limit_ = unbounded;
    size_t dropped_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> values_;
    bool ended_ = false;
    std::exception_ptr error_;
};

}  // namespace foundation
