#pragma once
// Cancels a posted delay or a repeating timer; copies share the same timer. Safe to use from
// any thread: a loop checks the flag just before it runs the work.
#include <atomic>
#include <memory>

namespace foundation {

class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
    void invalidate() const { if (cancelled_) cancelled_->store(true); }
    bool isValid() const { return cancelled_ && !cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace foundation
