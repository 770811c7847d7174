#pragma once
// What the shell's link commands ask of the dictation controller: its state, the application a
// dictation goes into, the press the dictation key makes, hands-free, finishing, the wake
// listener's switch and the marks of a link-started recording. The controller implements it.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/AppKit/Workspace.hpp"
#include "Sources/Quendra/Dictation/DictationState.hpp"

namespace quendra {

class DictationControl {
public:
    using State = DictationState;
    // Who switched the wake listener.
    enum class ListenSource { shortcut, menu, other };

    virtual ~DictationControl() = default;
    virtual State state() const = 0;
    virtual std::optional<appkit::RunningApplication> targetApp() const = 0;
    virtual void setTargetApp(std::optional<appkit::RunningApplication> app) = 0;
    // The dictation key's press, with all its checks; notes the front application as the target.
    virtual void hotkeyPressed() = 0;
    virtual void startHandsFree() = 0;
    // Cancels a finish already scheduled, when there is one.
    virtual void cancelPendingFinish() = 0;
    // `how` ends up in the dictation record ("hotkey", "link", ...).
    virtual void finishRecording(std::string_view how) = 0;
    // A stop that came once the recording had ended: the finish under way is ended now, not typed
    // (true); false when none was left to end.
    virtual bool endFinishOnStop() = 0;
    virtual void toggleListening(ListenSource source) = 0;
    // The recording now running was started by a link received at that moment.
    virtual void markStartedByLink(std::chrono::system_clock::time_point receivedAt) = 0;
};

}  // namespace quendra
