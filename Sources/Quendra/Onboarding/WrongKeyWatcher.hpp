#pragma once
// Notices, while the setup window asks the user to try the dictation shortcut, that some other
// key was pressed, and says so in a hint ("You pressed Left Super. Quendra listens for Right
// Alt. Try that one.") that clears itself after 6 s. It watches this application's key events
// through a local monitor and never swallows one. Main loop only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

namespace appkit {
class KeyboardEvents;
struct Event;
}  // namespace appkit
namespace foundation {
class MainLoop;
}

namespace quendra {

class Settings;

class WrongKeyWatcher {
public:
    // What the windows say at the moment of a key: whether the setup window is the key window,
    // and whether a text field or text view has the keyboard focus.
    struct Windows {
        std::function<bool()> setupWindowIsKey;
        std::function<bool()> textFieldHasFocus;
    };
    static constexpr double clearDelay = 6;

    WrongKeyWatcher(appkit::KeyboardEvents& keyboard, foundation::MainLoop& mainLoop, const Settings& settings,
                    Windows windows);
    ~WrongKeyWatcher();
    WrongKeyWatcher(const WrongKeyWatcher&) = delete;
    WrongKeyWatcher& operator=(const WrongKeyWatcher&) = delete;

    void start();  // nothing while watching
    void stop();   // also clears the hint
    void clearHint();  // cancels the pending clear too
    bool watching() const { return monitor_.has_value(); }
    void handle(const appkit::Event& event);

    const std::optional<std::string>& hint() const { return hint_; }
    [[nodiscard]] foundation::Subscription subscribeChanges(std::function<void()> observer);

    // The modifier keys a hint names, by key code; the Shift keys have none.
    static const std::map<int64_t, std::string>& keyNames();
    // The decision of `handle` from plain values: `characters` is none for a modifier key. It
    // does not check whether a modifier went up (that is `modifierKeyIsDown`).
    static std::optional<std::string> hintText(int64_t keyCode, const std::optional<std::string>& characters,
                                               const HotkeyChoice& shortcut, bool typingInTextField);

private:
    void setHint(std::optional<std::string> hint);

    appkit::KeyboardEvents& keyboard_;
    foundation::MainLoop& mainLoop_;
    const Settings& settings_;
    Windows windows_;
    std::optional<foundation::ObserverToken> monitor_;
    std::optional<std::string> hint_;
    foundation::TimerHandle clear_;
    foundation::ObserverList<> changes_;
};

}  // namespace quendra
