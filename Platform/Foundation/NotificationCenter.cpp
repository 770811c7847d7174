/*
 * Keeps observers in a mutex-guarded State and calls those that match on the posting thread.
 * addObserver hands out a token whose closure erases the observer by id, and post copies the
 * matching handlers under the lock before running them.
 */
#include "Platform/Foundation/NotificationCenter.hpp"

#include <vector>

namespace foundation {

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        // Exchanging for null leaves the other token empty, so the removal runs from one token
        // only.
        remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
}

void ObserverToken::reset() {
    // Emptied before the call, so a second reset or the destructor finds nothing to do.
    if (auto remove = std::exchange(remove_, nullptr)) remove();
}

struct NotificationCenter::State {
    struct Observer {
        std::string name;
        // Shared so that the copy taken by post keeps a handler alive while it removes its own
        // observer.
        std::shared_ptr<std::function<void(const Notification&)>> handler;
    };
    std::mutex mutex;
    std::map<uint64_t, Observer> observers;  // in the order they were added
    uint64_t nextId = 1;
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* center = new NotificationCenter();  // lives until the process ends
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string name, std::function<void(const Notification&)> handler) {
    std::lock_guard lock(state_->mutex);
    uint64_t id = state_->nextId++;
    state_->observers.emplace(
        id, State::Observer{std::move(name), std::make_shared<std::function<void(const Notification&)>>(std::move(handler))});
    // A weak reference lets a token outlive the centre: the lock then fails and nothing is erased.
    return ObserverToken([weak = std::weak_ptr<State>(state_), id] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->observers.erase(id);
        }
    });
}

void NotificationCenter::post(const Notification& notification) const {
    std::vector<std::shared_ptr<std::function<void(const Notification&)>>> handlers;
    {
        std::lock_guard lock(state_->mutex);
        // This is a snapshot: an observer removed by an earlier handler of the same post is still
        // called, and one added meanwhile waits for the next post.
        for (auto& [id, observer] : state_->observers)
            if (observer.name.empty() || observer.name == notification.name) handlers.push_back(observer.handler);
    }
    // Called without the lock, so a handler may add or remove observers or post again.
    for (auto& handler : handlers) (*handler)(notification);
}

void NotificationCenter::post(std::string name, std::map<std::string, std::any> userInfo) const {
    post(Notification{std::move(name), std::move(userInfo)});
}

}  // namespace foundation
