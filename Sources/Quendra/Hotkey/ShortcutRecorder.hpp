#pragma once
// Records a new dictation shortcut from the next key, modifier or extra mouse button the user
// presses in this application. Keys that type text or act on their own are refused with a
// sentence saying why, and recording goes on; Escape, another window taking the keyboard or
// another application coming to the front stop it without saving. While it records, the hotkey
// monitor stands aside (`isActive`).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

namespace appkit {
class KeyboardEvents;
struct Event;
}  // namespace appkit

namespace quendra {

class ShortcutRecorder {
public:
    // One for the whole application: a recorder is recording. Read by the hotkey monitor.
    static inline bool isActive = false;

    struct Accept {
        HotkeyChoice choice;
        bool operator==(const Accept&) const = default;
    };
    struct Refuse {
        std::string reason;
        bool operator==(const Refuse&) const = default;
    };
    struct StopWithoutChoice {
        bool operator==(const StopWithoutChoice&) const = default;
    };
    struct Ignore {
        bool operator==(const Ignore&) const = default;
    };
    using Verdict = std::variant<Accept, Refuse, StopWithoutChoice, Ignore>;

    // `applicationCenter` is the application's notification centre (window and activation news).
    ShortcutRecorder(appkit::KeyboardEvents& keyboard, foundation::NotificationCenter& applicationCenter,
                     std::function<void(HotkeyChoice)> save);
    ShortcutRecorder(const ShortcutRecorder&) = delete;
    ShortcutRecorder& operator=(const ShortcutRecorder&) = delete;
    ~ShortcutRecorder();

    void start();  // nothing while already recording
    void stop();
    // Runs one event of the local monitor; true when the event is swallowed (key downs and mouse
    // downs; modifier changes go on to the rest of the application).
    bool handle(const appkit::Event& event);

    bool recording() const { return recording_; }
    const std::optional<std::string>& refusal() const { return refusal_; }
    // Told at once whenever `recording` or `refusal` changes.
    [[nodiscard]] foundation::Subscription subscribeChanges(std::function<void()> observer);

    static Verdict judgeKeyDown(int64_t keyCode, std::string_view characters, bool isRepeat);
    static Verdict judgeModifier(int64_t keyCode, uint64_t flags);

private:
    void act(const Verdict& verdict);

    appkit::KeyboardEvents& keyboard_;
    foundation::NotificationCenter& applicationCenter_;
    std::function<void(HotkeyChoice)> save_;
    bool recording_ = false;
    std::optional<std::string> refusal_;
    std::optional<foundation::ObserverToken> monitor_;
    std::vector<foundation::ObserverToken> observers_;
    foundation::ObserverList<> changes_;
};

}  // namespace quendra
