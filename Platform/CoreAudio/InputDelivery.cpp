/*
 * Carries recorded buffers to a callback through a locked queue, one posted task for each buffer.
 * Where both locks are needed, delivering_ is taken before lock_, and lock_ is released before the
 * callback runs, so recording can go on meanwhile.
 */
#include "Platform/CoreAudio/InputDelivery.hpp"

#include "Platform/Foundation/Executor.hpp"

namespace coreaudio {

std::shared_ptr<InputDelivery> InputDelivery::make(foundation::Executor& callbackQueue, std::shared_ptr<Callback> callback) {
    return std::shared_ptr<InputDelivery>(new InputDelivery(callbackQueue, std::move(callback)));
}

void InputDelivery::post(std::vector<float> buffer) {
    {
        std::lock_guard guard(lock_);
        if (!open_) return;
        pending_.push_back(std::move(buffer));
    }
    // The task holds a reference to the delivery, which therefore outlives the input that made it.
    callbackQueue_.post([self = shared_from_this()] { self->deliverNext(); });
}

void InputDelivery::deliverNext() {
    std::lock_guard delivering(delivering_);
    std::vector<float> buffer;
    {
        std::lock_guard guard(lock_);
        if (pending_.empty()) return;  // finished or dropped before its turn
        buffer = std::move(pending_.front());
        pending_.pop_front();
    }
    (*callback_)(buffer);
}

void InputDelivery::finish() {
    std::lock_guard delivering(delivering_);
    for (;;) {
        std::vector<float> buffer;
        {
            std::lock_guard guard(lock_);
            // With three buffers posted and one run, this loop delivers two, and their tasks later
            // find the queue empty.
            open_ = false;
            if (pending_.empty()) return;
            buffer = std::move(pending_.front());
            pending_.pop_front();
        }
        (*callback_)(buffer);
    }
}

void InputDelivery::drop() {
    std::lock_guard guard(lock_);
    open_ = false;
    pending_.clear();
}

}  // namespace coreaudio
