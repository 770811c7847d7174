#pragma once
// The buffers of one started input on their way to its callback, shared by the input queues:
// each buffer is posted to the callback queue and runs there in order. `finish` hands the
// buffers the queue has not run yet to the callback at once, on the calling thread, in order and
// never beside a callback that runs on the queue; `drop` lets none of them run. After either no
// buffer is taken any more.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace foundation {
class Executor;
}

namespace coreaudio {

class InputDelivery final : public std::enable_shared_from_this<InputDelivery> {
public:
    using Callback = std::function<void(std::span<const float>)>;
    // `callback` is shared with the queue that makes this delivery, one per start.
    static std::shared_ptr<InputDelivery> make(foundation::Executor& callbackQueue, std::shared_ptr<Callback> callback);

    void post(std::vector<float> buffer);
    void finish();
    void drop();

private:
    InputDelivery(foundation::Executor& callbackQueue, std::shared_ptr<Callback> callback)
        : callbackQueue_(callbackQueue), callback_(std::move(callback)) {}
    void deliverNext();  // on the callback queue

    foundation::Executor& callbackQueue_;
    std::shared_ptr<Callback> callback_;
    // Held while a buffer is in the callback; recursive, so a callback may finish its own input.
    std::recursive_mutex delivering_;
    std::mutex lock_;  // guards the two below
    std::deque<std::vector<float>> pending_;
    bool open_ = true;
};

}  // namespace coreaudio
