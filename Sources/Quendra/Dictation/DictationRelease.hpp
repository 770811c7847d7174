#pragma once
// The release of the dictation key and the endings of a recording: a tap makes it hands-free
// (a second tap finishes it after 0.3 s, a double tap cancels), a short hold is heard once more
// to decide (for at most 3 s, then it finishes), a longer one finishes; the finish hands the
// recording over as a FinishRequest (or says nothing was heard); and the endings that deliver
// nothing: a cancel (the recording kept for Paste Last Dictation when the keeper takes it), a
// discard by a spoken cancel phrase, and "delete that" / "undo that". Also Paste Last
// Dictation. Main loop only.
#include "Platform/Foundation/TimerHandle.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class CancelKeep;
class DictationCore;
class DictationLiveChecks;
class DictationRead;
class Listener;
class Recorder;
class Sounds;
struct FinishRequest;

class DictationRelease {
public:
    // All must outlive the release.
    struct Services {
        DictationCore& core;
        Recorder& recorder;
        Sounds& sounds;
        CancelKeep& cancelKeep;  // the keeper of cancelled recordings
        DictationLiveChecks& live;  // stopped at the end; what it heard of the end
        DictationRead& reading;     // stopped by a cancel
        Listener* listener;         // how long it heard silence before the press
    };
    // What the application answers, connected once the release is made; each one left empty is
    // skipped.
    struct Hooks {
        std::function<bool()> shiftHeld = {};  // Shift held in the hotkey's machine now
        std::function<void(FinishRequest)> finishDictation = {};
        std::function<void(const std::string&)> pasteLastDictation = {};
        std::function<std::optional<std::string>()> newestHistoryText = {};
    };

    explicit DictationRelease(Services services);
    DictationRelease(const DictationRelease&) = delete;
    DictationRelease& operator=(const DictationRelease&) = delete;

    Hooks hooks;

    void hotkeyReleased();
    // The key pressed again during a hands-free recording: a double tap (or a tap while the
    // finish waits) cancels, a single tap finishes after 0.3 s.
    void tapWhileHandsFree();
    void startHandsFree();
    void finishRecording(std::string_view how, std::optional<std::string> givenText = std::nullopt,
                         std::optional<std::string> liveText = std::nullopt);
    // True when the cancelled recording is kept for Paste Last Dictation.
    bool cancelRecording(std::string_view reason);
    bool keepCancelledRecording(std::vector<float> samples, std::optional<std::string> text, std::string_view reason);
    void discardBySpokenCancel(const std::string& phrase, const std::string& where,
                               std::optional<std::vector<float>> samples, std::optional<std::string> text);
    enum class EndAction { deleteThat, undoThat };
    void applyEndAction(EndAction action, bool act);
    void pasteLast();

private:
    void finishOrHandsFree(const std::string& text);
    // The recording now running is the one whose short hold is heard once more.
    bool decidingNow() const;
    // No hearing counts any more (the recording ended, or its answer came).
    void endDecision();
    // The recording is thrown away by a spoken phrase: the cue, and the "Cleared" notice when
    // nothing was kept.
    void showDiscarded(bool kept);

    Services s_;
    DictationCore& core_ = s_.core;
    // A short hold of the recording pressed then is heard once more; which hearing an answer
    // is for; the wait for it.
    std::optional<std::chrono::system_clock::time_point> decidingPress_;
    uint64_t decision_ = 0;
    foundation::TimerHandle decisionWait_;
};

}  // namespace quendra
