/*
 * Loads the speech model and runs it once while the sounds are prewarmed, and measures how soon a
 * start sound plays. The two halves of the preparation work apart, and each posts its result to
 * the main loop, where a shared counter hands the record on after the second. The sound timing
 * polls the playback's queue from the main loop, which it keeps running meanwhile. The verdicts
 * are plain comparisons of the measured milliseconds.
 */
#include "Sources/Quendra/Shell/FirstUse.hpp"

#include "Platform/AVFoundation/Playback/AudioOutput.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"

#include <cmath>
#include <vector>

namespace quendra::FirstUse {

using foundation::fixedDecimal;

namespace {

std::string milliseconds(double seconds) { return fixedDecimal(seconds * 1000, 0); }

// The two halves of one preparation, met on the main loop.
struct Meeting {
    Preparation record;
    // Changed only on the main loop, so a plain int is enough. Each half has to arrive exactly
    // once, or the record is never handed on.
    int pending = 2;
    std::function<void(Preparation)> done;
    void arrived() {
        if (--pending == 0) done(std::move(record));
    }
};

}  // namespace

std::string Preparation::summary() const {
    const std::string model = failed ? modelName + " not loaded (" + error.value_or("unknown") + ")"
                                     : modelName + " ready " + fixedDecimal(modelSeconds, 1) + "s, first run " +
                                           milliseconds(firstRunSeconds) + " ms";
    return "sounds " + milliseconds(soundSeconds) + " ms, " + model;
}

void prepare(const Environment& environment, std::shared_ptr<Transcriber> transcriber, SoundStyle style,
             std::function<void(Preparation)> done) {
    auto meeting = std::make_shared<Meeting>();
    meeting->done = std::move(done);
    // Set before either half starts, so the summary can name the model even when its load fails.
    meeting->record.modelName = SpeechModel::displayName(transcriber->version());
    auto& mainLoop = environment.mainLoop;
    environment.sounds.prewarm(style, [&mainLoop, meeting](double seconds) {
        mainLoop.post([meeting, seconds] {
            meeting->record.soundSeconds = seconds;
            meeting->arrived();
        });
    });
    environment.work.post([&mainLoop, &clock = environment.clock, meeting, transcriber = std::move(transcriber)] {
        // The worker fills its own record and leaves the shared one to the main loop. Below, its
        // four fields are copied one by one, because assigning the whole record would wipe
        // soundSeconds and modelName.
        Preparation model;
        const double start = clock.monotonicSeconds();
        try {
            transcriber->load();
            model.modelSeconds = clock.monotonicSeconds() - start;
            const double run = clock.monotonicSeconds();
            // Caught apart from the load, since the outer handler would report a loaded model as
            // not loaded.
            try {
                (void)transcriber->transcribeScored(std::vector<float>(16000, 0.0f));
            } catch (const std::exception&) {
                // The warm-up's own failure changes nothing: the time until it is still the first run.
            }
            model.firstRunSeconds = clock.monotonicSeconds() - run;
        } catch (...) {
            model.failed = true;
            model.error = describeError(std::current_exception());
        }
        mainLoop.post([meeting, model = std::move(model)] {
            auto& record = meeting->record;
            record.modelSeconds = model.modelSeconds;
            record.firstRunSeconds = model.firstRunSeconds;
            record.failed = model.failed;
            record.error = model.error;
            meeting->arrived();
        });
    });
}

StartSoundTiming timeStartSound(const Environment& environment, SoundStyle style) {
    const auto& clock = environment.clock;
    const double start = clock.monotonicSeconds();
    auto since = [&] { return (clock.monotonicSeconds() - start) * 1000; };
    environment.sounds.playStart(style, true, false);
    StartSoundTiming timing;
    // Read before the main loop runs again, so it covers the hand-off alone.
    timing.blockedMs = since();
    while (since() < 10000) {
        // The player is the queue's: asked there, the answer waited for on the main loop.
        auto answer = std::make_shared<std::optional<bool>>();
        // Each round has its own shared answer, so one that comes after its wait has ended still
        // writes to live memory and cannot be taken for a later round's.
        environment.sounds.queue().post([&mainLoop = environment.mainLoop, &sounds = environment.sounds, style, answer] {
            auto player = sounds.startPlayer(style, false);
            const bool playing = player && player->currentTime() > 0;
            mainLoop.post([answer, playing] { *answer = playing; });
        });
        environment.mainLoop.runUntil([&] { return answer->has_value(); }, 10);
        if (answer->value_or(false)) {
            timing.playingAfterMs = since();
            return timing;
        }
        environment.mainLoop.runFor(0.005);
    }
    return timing;
}

std::string mainThreadVerdict(double blockedMs) { return blockedMs <= 30 ? "ok" : "FAIL (>30 ms)"; }

std::string startSoundVerdict(double firstAfterMs, double secondAfterMs) {
    // The signs are checked first because -1 means never: two silent sounds would otherwise pass,
    // as -1 <= 249.
    return firstAfterMs >= 0 && secondAfterMs >= 0 && firstAfterMs <= secondAfterMs + 250
               ? "ok"
               : "FAIL (first > second + 250 ms, or never)";
}

std::string transcriptionVerdict(double firstMs, double secondMs) {
    // The fixed 50 ms matters for short runs: 40 ms against 10 ms passes, as 40 <= 65.
    return firstMs <= 1.5 * secondMs + 50 ? "ok" : "FAIL (first > 1.5x second + 50 ms)";
}

}  // namespace quendra::FirstUse
