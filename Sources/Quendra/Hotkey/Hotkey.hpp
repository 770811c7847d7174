#pragma once
// The dictation key's monitor: global and local monitors of modifier changes, key downs and ups
// and extra mouse buttons, run through the HotkeyMachine into the dictation controller's
// callbacks. It never swallows an event. It logs every Escape with where it came from and, when
// tracing is on ("traceHotkey"), every modifier change. While the shortcut recorder records, the
// machine stands aside and a held key is cancelled.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Sources/Quendra/Hotkey/HotkeyMachine.hpp"

namespace appkit {
class KeyboardEvents;
class Workspace;
struct Event;
}  // namespace appkit

namespace foundation {
class ProcessTable;
}

namespace quendra {

class KeyValueStore;

class Hotkey {
public:
    // What the monitor reads of the desktop; all must outlive it.
    struct Desktop {
        appkit::KeyboardEvents& keyboard;
        const appkit::Workspace& workspace;
        const foundation::ProcessTable& processes;  // the executable of an Escape's sender
        int32_t ownProcessIdentifier;
    };

    Hotkey(Desktop desktop, HotkeyChoice choice, bool trace, std::function<void()> onPress,
           std::function<void()> onRelease, std::function<void()> onCancel);
    Hotkey(const Hotkey&) = delete;
    Hotkey& operator=(const Hotkey&) = delete;
    ~Hotkey() = default;  // the monitors go with their tokens

    // The user-defaults switch "traceHotkey", read once when the monitor is made.
    static bool tracingSwitchedOn(const KeyValueStore& defaults);

    // Replaces the monitors: a global and a local one for each of flags changed, key down, key
    // up, other-mouse down and other-mouse up.
    void start();
    // A new choice from the settings: the held key is let go, with a cancel when it was held.
    void changeChoice(HotkeyChoice choice);
    // One event seen by the global (`local` false) or the local monitor.
    void handle(const appkit::Event& event, bool local);

    size_t monitorCount() const { return monitors_.size(); }

    HotkeyMachine machine;
    std::function<void()> onEscape;
    std::function<void()> onToggleListening;
    std::function<void()> onPasteLast;
    std::function<std::string()> describeState;
    bool trace = false;

private:
    void logEscape(const appkit::Event& event, bool local) const;
    std::string describeSender(int32_t processIdentifier) const;
    void cancelHeldKey();

    Desktop desktop_;
    std::function<void()> onPress_, onRelease_, onCancel_;
    std::vector<foundation::ObserverToken> monitors_;
};

}  // namespace quendra
