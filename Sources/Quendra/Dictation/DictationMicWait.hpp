#pragma once
// The start sound and the microphone opening of one recording: a 20 ms watch from the press
// until the recorder's first non-silent buffer (or 5 s), which plays the start sound when the
// cue allows it, marks the bar's microphone ready and writes the one "mic start: " line of the
// recording (and the link's start gap when a link started it). A microphone that could not be
// opened ends the recording with its error. Main loop only; the session starts it at the press.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Sounds/StartCue.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace coreaudio {
class AudioHardware;
}

namespace quendra {

class DictationCore;
class DictationLiveChecks;
class Listener;
class MicKeepAlive;
class MicRouter;
class Recorder;
class Sounds;
class WordNoticeBoard;

class DictationMicWait {
public:
    // All must outlive the wait.
    struct Services {
        DictationCore& core;  // the recording watched: its state, how it started
        Recorder& recorder;
        coreaudio::AudioHardware& hardware;  // the default input, when the recorder names none
        MicRouter& router;                   // the microphones' names
        MicKeepAlive& readCallHold;          // a headset kept open after the last dictation
        Listener* listener;                  // the wake listener and its microphone, when there is one
        Sounds& sounds;
        WordNoticeBoard& notices;   // told of every microphone start
        DictationLiveChecks& live;  // stopped when the microphone fails
    };

    explicit DictationMicWait(Services services);
    ~DictationMicWait();
    DictationMicWait(const DictationMicWait&) = delete;
    DictationMicWait& operator=(const DictationMicWait&) = delete;

    // Watches the recording that starts now (a watch still running is dropped).
    void start();

private:
    using Date = std::chrono::system_clock::time_point;
    struct Watch {
        Date startedAt;
        std::optional<StartCue> cue;  // made on the first tick
        double playedAt = 0;
        bool pending = true;  // the start sound is still to come
        bool announced = false;
    };
    void tick(const std::shared_ptr<Watch>& watch);
    void endWithError(int32_t status);
    void logStart(const std::string& note);

    Services s_;
    DictationCore& core_ = s_.core;
    foundation::TimerHandle timer_;
};

}  // namespace quendra
