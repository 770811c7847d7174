#pragma once
// Publishes the progress of one long job as a stream of fractions from 0 to 1 that may end
// with an error. One stream at a time: it starts at 0.0, ends at 1.0 on finish, and the next
// request for a stream after it ended starts a fresh one.
#include "Platform/Foundation/Channel.hpp"

#include <exception>
#include <memory>
#include <mutex>

namespace velomir {

class ProgressEmitter {
public:
    using Stream = foundation::Channel<double>;

    virtual ~ProgressEmitter() = default;

    // The running stream, or a new one that has yielded 0.0.
    virtual std::shared_ptr<Stream> stream();
    void report(double value);  // clamped to 0...1; nothing without a running stream
    virtual void finish();      // yields 1.0 and ends the stream; nothing when not active
    virtual void fail(std::exception_ptr error);  // ends the stream with `error`

    bool isActive() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Stream> stream_;
    bool isActive_ = false;
};

}  // namespace velomir
