#pragma once
// The first dictation after a launch: the speech model loaded and run once on a second of
// silence while the start and stop sounds are made ready, timed, with its one-line summary for
// the application's readiness line; and "--first-use-check", which does the same on a fresh
// transcriber, then times the start sound twice and two transcriptions and gives its verdicts.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Sources/Quendra/Settings/SoundStyle.hpp"

namespace foundation {
class Clock;
class Executor;
class MainLoop;
}  // namespace foundation

namespace quendra {

class SoundPlayback;
class Transcriber;

namespace FirstUse {

struct Preparation {
    double modelSeconds = 0;     // until the model was loaded; 0 when it failed
    double firstRunSeconds = 0;  // the first transcription; 0 when the model failed
    bool failed = false;
    double soundSeconds = 0;  // making the sounds of the style ready
    std::optional<std::string> error;  // the load's error when failed
    std::string modelName;             // "Parakeet Ultra" or "Parakeet v3"
    // "sounds 14 ms, Parakeet v3 ready 2.8s, first run 190 ms" or "sounds 14 ms, Parakeet Ultra
    // not loaded (<error>)".
    std::string summary() const;
};

// Where the preparation runs: the model's work on `work` (off the main loop), the sounds on the
// playback's queue; `done` gets the record on the main loop once both have finished.
struct Environment {
    foundation::MainLoop& mainLoop;
    const foundation::Clock& clock;
    foundation::Executor& work;
    SoundPlayback& sounds;
};
void prepare(const Environment& environment, std::shared_ptr<Transcriber> transcriber, SoundStyle style,
             std::function<void(Preparation)> done);

// The start sound handed to the sounds' queue (muted): how long the hand-off held the main loop
// and when its player was playing, in milliseconds; -1 when it did not within 10 s. Runs the
// main loop while it waits.
struct StartSoundTiming {
    double blockedMs = 0;
    double playingAfterMs = -1;
};
StartSoundTiming timeStartSound(const Environment& environment, SoundStyle style);

// The three verdicts of the check: "ok" or the reason it failed.
std::string mainThreadVerdict(double blockedMs);
std::string startSoundVerdict(double firstAfterMs, double secondAfterMs);
std::string transcriptionVerdict(double firstMs, double secondMs);

// The body of "--first-use-check" on the main loop; `print` takes each line. True: PASS.
bool check(const Environment& environment, std::shared_ptr<Transcriber> transcriber,
           const std::function<SoundStyle()>& soundStyle, const std::function<void(const std::string&)>& print);

// The mode over the system's speech model, sounds and main loop: status 0 on PASS, else 1.
int runFirstUseCheckMode();

}  // namespace FirstUse
}  // namespace quendra
