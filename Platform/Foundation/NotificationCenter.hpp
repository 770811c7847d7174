#pragma once
// In-process notifications: a name and user info, delivered at once on the posting thread to
// every observer of that name (or of all names). The same object serves the real application and
// tests; the desktop services (workspace, application) post theirs through one of these.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace foundation {

struct Notification {
    std::string name;
    std::map<std::string, std::any> userInfo;

    // The user-info value under `key` when it holds a T.
    template <typename T>
    const T* value(const std::string& key) const {
        auto found = userInfo.find(key);
        return found == userInfo.end() ? nullptr : std::any_cast<T>(&found->second);
    }
};

// Removes its observer when destroyed or reset.
class ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
    ObserverToken(ObserverToken&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ~ObserverToken() { reset(); }
    void reset();

private:
    std::function<void()> remove_;
};

class NotificationCenter {
public:
    NotificationCenter();
    static NotificationCenter& defaultCenter();

    // An empty name observes every notification.
    [[nodiscard]] ObserverToken addObserver(std::string name, std::function<void(const Notification&)> handler);
    void post(const Notification& notification) const;
    void post(std::string name, std::map<std::string, std::any> userInfo = {}) const;

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with the tokens, which may outlive the centre
};

}  // namespace foundation
