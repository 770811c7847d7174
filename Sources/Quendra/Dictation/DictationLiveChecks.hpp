#pragma once
// The live checks while recording: every 0.5 s (0.25 s while a cancel phrase waits for its
// confirmation, or early in a wake-started dictation with voice commands on) the last 12 s are
// transcribed again; what is heard may cancel, clear or end the recording (the finish, send and
// read phrases; a voice command said after the wake phrase, then quiet) and is shown on the
// bar's live line. A slower timer runs the paragraph passes that prepare the on-device rewrite of
// a long dictation. They also take the wake listener's audio into the recording once the
// recorder has its first audio. Main loop only.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Dictation/LiveEndingCheck.hpp"
#include "Sources/Quendra/Hotkey/DictationCancel.hpp"
#include "Sources/Quendra/Hotkey/LiveCommand.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra {

class DictationCore;
class DictationRelease;
class DictationWake;
class Listener;
class Recorder;
class Sounds;

class DictationLiveChecks {
public:
    // All must outlive the checks.
    struct Services {
        DictationCore& core;
        Recorder& recorder;
        Sounds& sounds;  // the cue of a clear
        Listener* listener;  // its audio before the microphone opened, when there is one
        DictationRelease& release;  // the endings a live text decides
        DictationWake& wake;        // the hands-free watch hears every live text
    };
    // What the application answers, connected once the checks are made; each one left empty is
    // skipped.
    struct Hooks {
        // False, with its log line, when a live line is in a language the user does not use.
        std::function<bool(const std::string&)> liveLineFits = {};
        // Loads the natural reading voice ahead of a likely read, when it is allowed and installed.
        std::function<void(const std::string& reason)> prewarmVoice = {};
        // The recording handed to the recognizer as it grows, so the windows of a long dictation
        // that are complete before it ends are decoded while it goes on: a new recording, whether
        // one of so many samples is worth handing over now, the samples from its start, and its
        // end (`discarded` when nothing will transcribe it).
        std::function<void()> recordingStarted = {};
        std::function<bool(std::size_t samples)> recordingWanted = {};
        std::function<void(std::vector<float> samples)> recordingHeard = {};
        std::function<void(bool discarded)> recordingEnded = {};
    };

    explicit DictationLiveChecks(Services services);
    ~DictationLiveChecks();
    DictationLiveChecks(const DictationLiveChecks&) = delete;
    DictationLiveChecks& operator=(const DictationLiveChecks&) = delete;

    Hooks hooks;

    void start();
    bool running() const { return timer_.isValid(); }
    // The cleaner warmed, its paragraph cache emptied and the paragraph passes started for the
    // recording that starts now (when its level uses them and the rewrite model is there).
    void startParagraphPasses();
    // Stops the checks; a recording that was under way has ended for the recognizer too.
    void stopTimers();
    // The recording that ended is thrown away: the recognizer stops its window under way.
    void recordingDiscarded();
    // Prepends the wake listener's audio from the wake phrase on, up to the recorder's first
    // audio: tried at every call until 1.5 s after that first audio.
    void takeWakeAudio();

    // What the live texts said of the recording's end, for its finish.
    std::optional<std::string> liveEnding, liveBefore;
    bool liveAlone = false;
    int paragraphPasses = 0;

private:
    using Date = std::chrono::system_clock::time_point;
    struct Request {
        uint64_t generation = 0;
        Date at;
        bool cut = false;  // older audio was left out of the window
        bool showText = false;
        size_t wakeAudio = 0;  // samples of the listener's audio at the window's start
    };
    void tick();
    void handleText(const std::string& text, const Request& request);
    // The live line again without the listener's audio at the window's start.
    void redoText(const Request& request);
    void showLine(const std::string& text, bool cut);
    void clearRecording(const std::string& phrase, const std::string& where);
    void warmVoiceIfReadPhrase(const std::string& text);
    void paragraphTick(CleanupLevel level, const std::string& app);
    void resetState();

    Services s_;
    DictationCore& core_ = s_.core;
    foundation::TimerHandle timer_;
    LiveEndingCheck endingCheck_;
    int readHeard_ = 0;
    DictationCancel::Watch cancel_;
    uint64_t generation_ = 0;
    bool busy_ = false;
    int64_t tickCount_ = 0;
    bool wasCommand_ = false;
    bool labelShown_ = false;
    LiveCommand command_;
    std::optional<LiveCommand::Intent> pending_, commandDone_;
    foundation::TimerHandle paragraphTimer_;
    bool paragraphBusy_ = false;
    double paragraphPassAt_ = 0;
};

}  // namespace quendra
