#pragma once
// The row of the Settings window to light up: a flash names an anchor id for some seconds, and
// every anchor showing that id lights while it is the target. The last flash decides when the
// light goes out. Main loop only.
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/TimerHandle.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class MainLoop;
}

namespace quendra {

class SettingsHighlight {
public:
    // Clears run on `loop` (the main loop for the shared one).
    explicit SettingsHighlight(foundation::MainLoop& loop);
    ~SettingsHighlight();
    SettingsHighlight(const SettingsHighlight&) = delete;
    SettingsHighlight& operator=(const SettingsHighlight&) = delete;

    static SettingsHighlight& shared();

    const std::optional<std::string>& target() const { return target_; }
    // Names `anchorID` at once and clears it `seconds` later, cancelling an earlier clear.
    void flash(const std::string& anchorID, double seconds);

    [[nodiscard]] foundation::Subscription subscribe(
        std::function<void(const std::optional<std::string>&)> observer,
        foundation::Delivery delivery = foundation::Delivery::immediate) {
        return observers_.subscribe(std::move(observer), delivery);
    }

private:
    void setTarget(std::optional<std::string> target);

    foundation::MainLoop& loop_;
    std::optional<std::string> target_;
    foundation::TimerHandle clear_;
    foundation::ObserverList<std::optional<std::string>> observers_;
    std::shared_ptr<SettingsHighlight*> alive_;
};

}  // namespace quendra
