// "--first-use-check": the launch's preparation on a fresh transcriber, then the start sound
// twice a second apart and two transcriptions of 12 s of faint noise, each with its verdict.
#include "Sources/Quendra/Shell/FirstUse.hpp"

#include "Platform/CoreAudio/SystemSound.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/SoundPlayback.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"

#include <random>
#include <unistd.h>
#include <vector>

namespace quendra::FirstUse {

using foundation::fixedDecimal;

namespace {

// One timed recognition of `samples` on the loaded model; a failure only ends the run.
double timedRun(const foundation::Clock& clock, Transcriber& transcriber, const std::vector<float>& samples) {
    // The clock starts before load(), so whatever that call costs counts towards the run.
    const double start = clock.monotonicSeconds();
    try {
        transcriber.load();
        (void)transcriber.transcribeScored(samples);
    } catch (const std::exception&) {
    }
    return (clock.monotonicSeconds() - start) * 1000;
}

}  // namespace

// Prepares first and stops there when the model does not load, before a start sound is played or
// noise is transcribed. Otherwise it prints four lines, whatever the verdicts: the preparation,
// the sounds, the transcriptions and the result.
bool check(const Environment& environment, std::shared_ptr<Transcriber> transcriber,
           const std::function<SoundStyle()>& soundStyle, const std::function<void(const std::string&)>& print) {
    const auto& clock = environment.clock;
    const double began = clock.monotonicSeconds();
    std::optional<Preparation> prepared;
    prepare(environment, transcriber, soundStyle(), [&prepared](Preparation record) { prepared = std::move(record); });
    // The record is delivered on the main loop, so the loop has to run here for it to arrive. The
    // callback writes to a local by reference, and the limit is so large that in practice only the
    // callback ends the wait.
    environment.mainLoop.runUntil([&] { return prepared.has_value(); }, 1e9);
    if (!prepared) return false;
    if (prepared->failed) {
        print("first-use-check: speech model failed to load: " + prepared->summary());
        return false;
    }
    print("launch preparation: " + fixedDecimal(clock.monotonicSeconds() - began, 2) + "s (" + prepared->summary() +
          ")");

    // Read once for both timings, so that the first and second start sound are of the same style
    // and can be compared.
    const SoundStyle style = soundStyle();
    const StartSoundTiming first = timeStartSound(environment, style);
    environment.mainLoop.runFor(1.0);
    const StartSoundTiming second = timeStartSound(environment, style);

    // At the 16000 samples a second that the warm-up's second of silence uses, 192000 samples make
    // 12 s.
    std::vector<float> noise(192000);
    // The noise differs from check to check, but both runs below get the same samples, so their
    // times differ only by what the first run had to do or wait for.
    std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<float> faint(-0.003f, 0.003f);
    for (float& sample : noise) sample = faint(random);
    const double firstRun = timedRun(clock, *transcriber, noise);
    const double secondRun = timedRun(clock, *transcriber, noise);

    // Only the first hand-off is judged for blocking; the second timing serves as the measure for
    // the first one's delay.
    const std::string mainThread = mainThreadVerdict(first.blockedMs);
    const std::string startSound = startSoundVerdict(first.playingAfterMs, second.playingAfterMs);
    const std::string transcription = transcriptionVerdict(firstRun, secondRun);
    print("start sound: main thread blocked " + fixedDecimal(first.blockedMs, 0) + " ms " + mainThread +
          "; playing after " + fixedDecimal(first.playingAfterMs, 0) + " ms, a second one after " +
          fixedDecimal(second.playingAfterMs, 0) + " ms " + startSound);
    print("transcription: first " + fixedDecimal(firstRun, 0) + " ms, second " + fixedDecimal(secondRun, 0) + " ms " +
          transcription);
    // The verdicts are compared as text, so "ok" here must stay the exact word the verdict
    // functions return.
    const bool passed = mainThread == "ok" && startSound == "ok" && transcription == "ok";
    print(passed ? "first-use-check: PASS" : "first-use-check: FAIL");
    return passed;
}

int runFirstUseCheckMode() {
    appLogToStandardOutput = true;
    auto& dispatcher = foundation::systemDispatcher();
    SoundPlayback sounds(dispatcher, coreaudio::systemAudioOutput());
    auto work = dispatcher.makeSerialQueue("Quendra.first-use");
    // Environment holds only references, so the sounds and the work queue are locals here that
    // live until check has returned.
    const Environment environment{dispatcher.mainLoop(), dispatcher.clock(), *work, sounds};
    // The model is chosen once, while the style is read from the settings at each call, so a
    // change during the preparation reaches the start sounds.
    const bool passed = check(environment, std::make_shared<Transcriber>(chosenSpeechModel()),
                              [] { return Settings::shared().soundStyle.get(); },
                              [](const std::string& line) { foundation::writeAll(STDOUT_FILENO, line + "\n"); });
    return passed ? 0 : 1;
}

}  // namespace quendra::FirstUse
