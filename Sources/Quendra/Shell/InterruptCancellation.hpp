#pragma once
// Turns Ctrl-C (SIGINT) and SIGTERM into a cancellation of a command-line mode's work, so the work
// can clean up (temporary files above all) instead of the process dying where it stands. A second
// signal ends the process at once.
//
// Create it on the main thread before the mode starts any thread: the signals are blocked in
// this thread and in every thread started later, and one watcher thread waits for them.
#include "Platform/Foundation/Cancellation.hpp"

#include <atomic>

namespace quendra {

class InterruptCancellation {
public:
    InterruptCancellation();
    InterruptCancellation(const InterruptCancellation&) = delete;
    InterruptCancellation& operator=(const InterruptCancellation&) = delete;

    const foundation::CancellationToken& token() const noexcept { return token_; }
    // The signal that cancelled the work, 0 while none arrived.
    int signal() const noexcept { return signal_->load(); }

private:
    foundation::CancellationToken token_;
    std::shared_ptr<std::atomic<int>> signal_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace quendra
