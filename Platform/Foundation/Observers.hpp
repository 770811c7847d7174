#pragma once
// A small observer list: subscribe() returns a Subscription that unsubscribes when destroyed.
// Announcements go to the main run loop by default (the values are copied when announced), or
// are delivered at once to observers that asked for that. Used from one thread (the main loop).
#include "Platform/Foundation/RunLoop.hpp"

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace foundation {

enum class Delivery { mainLoop, immediate };

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<void> token) : token_(std::move(token)) {}
    void cancel() { token_.reset(); }
    bool isActive() const { return token_ != nullptr; }

private:
    std::shared_ptr<void> token_;  // the list holds only a weak reference to it
};

template <class... Args>
class ObserverList {
public:
    using Callback = std::function<void(const Args&...)>;

    [[nodiscard]] Subscription subscribe(Callback callback, Delivery delivery = Delivery::mainLoop) {
        auto entry = std::make_shared<Entry>(Entry{std::move(callback), delivery});
        entries_.push_back(entry);
        return Subscription(entry);
    }

    void notify(const Args&... args) {
        std::vector<std::shared_ptr<Entry>> live;
        std::erase_if(entries_, [](const std::weak_ptr<Entry>& e) { return e.expired(); });
        for (auto& weak : entries_)
            if (auto entry = weak.lock()) live.push_back(std::move(entry));
        for (auto& entry : live) {
            if (entry->delivery == Delivery::immediate) {
                entry->callback(args...);
            } else {
                std::weak_ptr<Entry> weak = entry;
                RunLoop::main().post([weak, values = std::make_tuple(args...)] {
                    if (auto alive = weak.lock()) std::apply(alive->callback, values);
                });
            }
        }
    }

    size_t count() const {
        size_t n = 0;
        for (auto& weak : entries_) n += !weak.expired();
        return n;
    }

private:
    struct Entry {
        Callback callback;
        Delivery delivery;
    };
    std::vector<std::weak_ptr<Entry>> entries_;
};

}  // namespace foundation
