/*
 * Measures how fast text is read aloud and prints the timings line by line. runMode parses the
 * options, sets up the environment and a temporary clip folder, and hands run a printer and a
 * ReadingPath, a set of functions that drive the application's voice and speaker. The system voice
 * and stretch sections work without that path; the others go through it, so they can be given a
 * different one. Order matters inside those sections, because loading, unloading and clips left by
 * one read change the timing of the next.
 */
#include "Sources/Quendra/Shell/ReadSpeedBench.hpp"

#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"
#include "Platform/CoreAudio/SystemSound.hpp"
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/VoicePlayer.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/ReadAloud/SpeechPreparation.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/ReadAloud/Speaker.hpp"
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace quendra::ReadSpeedBench {

// One passage for the system voice, the speeds and the click sections, so their reading times can
// be compared.
const char* const sampleText =
    "The build passed on the first try, and every check in the self-test is green. I moved the reading voice to this "
    "computer, so it never sends your text anywhere. Press the shortcut at any time to stop it, and tell me whether "
    "the pace and the pauses feel right on a few long posts.";

namespace {

using foundation::fixedDecimal;
using Print = std::function<void(const std::string&)>;

constexpr std::array<ReadingSpeed, 4> kSpeeds{ReadingSpeed::slower, ReadingSpeed::normal, ReadingSpeed::fast,
                                              ReadingSpeed::fastest};
constexpr double kLongestRead = 600;  // a read that never ends is measured as it stands then
const char* const kReason = "read-speed-test";
// Three texts for three cases of the confirm section: one whose clip is removed and made again,
// one learned from its first read, and one read without learning.
const std::string kNewTab = "New tab", kChrome = "Chrome", kTabTitle = "Quendra start - Google Search";

std::string label(ReadingSpeed speed) { return std::string(title(speed)); }

foundation::MainLoop& mainLoop() { return foundation::RunLoop::main(); }

// Monotonic, so a change of the system clock can't distort a duration. timedRead compares it with
// the player's own first-audio time, so both must count from the same origin.
double now() { return foundation::SystemClock::shared().monotonicSeconds(); }

const foundation::LanguagePreferences& preferences() {
    static const foundation::EnvironmentLanguagePreferences environment;
    return environment;
}

// Measures the default rate first, since the later lines are ratios to it. The sweep shows what
// speed a numeric rate really gives, and the last loop checks the rates chosen for the reading
// speeds against the multiplier they are meant to reach.
void appleSection(const Print& print) {
    auto& synthesizer = coreaudio::systemSpeechSynthesizer();
    const auto voice = ReadAloud::Speaker::macVoice(sampleText, synthesizer, preferences());
    print("the system voice: " + (voice ? voice->identifier : std::string("?")));
    const double standard = appleSeconds(synthesizer, mainLoop(), std::nullopt);
    print("apple default rate " + fixedDecimal(avfoundation::Utterance{}.rate, 3) + ": " + fixedDecimal(standard, 2) +
          " s");
    for (const float rate : sweepRates()) {
        const double seconds = appleSeconds(synthesizer, mainLoop(), rate);
        print("apple rate " + fixedDecimal(rate, 2) + ": " + fixedDecimal(seconds, 2) + " s, " +
              fixedDecimal(speedUp(standard, seconds), 3) + "\u00d7 the default's speed");
    }
    for (const auto speed : kSpeeds) {
        // May hold no rate; then the utterance keeps its default, and the line says "default" in
        // place of a number.
        const auto rate = systemRate(speed);
        const double seconds = appleSeconds(synthesizer, mainLoop(), rate);
        print("apple " + label(speed) + " (want " + fixedDecimal(multiplier(speed), 2) + "\u00d7): rate " +
              (rate ? fixedDecimal(*rate, 2) : std::string("default")) + ", " + fixedDecimal(seconds, 2) + " s, " +
              fixedDecimal(speedUp(standard, seconds), 3) + "\u00d7");
    }
}

void stretchSection(const Print& print) {
    for (const auto speed : kSpeeds) {
        const double factor = multiplier(speed);
        // Caught inside the loop, so a failure at one speed is printed and the remaining speeds
        // are still measured.
        try {
            const auto tone = stretchedLength(factor, 0.5);
            print("stretch " + label(speed) + " (" + fixedDecimal(factor, 2) + "\u00d7): 0.5 s plays in " +
                  fixedDecimal(tone.length, 3) + " s, first sound after " + fixedDecimal(tone.firstSound * 1000, 1) +
                  " ms");
        } catch (const std::exception& error) {
            print("stretch " + label(speed) + ": failed (" + error.what() + ")");
        }
    }
}

void loadVoice(const NaturalVoice::Pack& pack) {
    try {
        // Called for its effect of loading the voice; the returned manager isn't needed here.
        NaturalVoice::shared().manager(pack);
    } catch (const std::exception&) {
        // Measured all the same: the read loads it or says why.
    }
}

void speedsSection(const Options& options, const Print& print, const ReadingPath& path) {
    // A missing voice skips the section with a line of explanation and is not an error, so the
    // exit status stays 0.
    if (!path.installed()) return print("speeds: the natural voice isn't downloaded");
    path.load();
    // An untimed read after loading, so that one-time costs of a first read don't fall on the
    // first measured speed.
    path.read("Warming up.", false);
    for (const auto speed : kSpeeds) {
        path.setSpeed(speed);
        for (long long run = 1; run <= options.runs; ++run) {
            const auto timing = path.read(sampleText, false);
            print("speeds " + label(speed) + " run " + std::to_string(run) + ": first audio " +
                  fixedDecimal(timing.first * 1000, 0) + " ms, read in " + fixedDecimal(timing.total, 2) + " s");
        }
    }
    // Removes the override, so the sections that follow read at the speed from the settings.
    path.setSpeed(std::nullopt);
}

// Short replies: without a clip, from the clip, learned after a first read, and a tab title with
// the voice unloaded and then warmed as the command is heard.
void confirmSection(const Options& options, const Print& print, const ReadingPath& path) {
    if (!path.installed()) return print("confirm: the natural voice isn't downloaded");
    // With learn set, the read may leave something behind that makes the next read of the same
    // text faster; the cases that must stay cold pass false.
    const auto measure = [&](const std::string& name, const std::string& text, bool learn) {
        const auto timing = path.read(text, learn);
        print("confirm " + name + ": first audio " + fixedDecimal(timing.first * 1000, 0) + " ms, done in " +
              fixedDecimal(timing.total, 2) + " s");
    };
    const auto numbered = [](const std::string& name, long long run) { return name + " " + std::to_string(run); };
    for (long long run = 1; run <= options.runs; ++run) {
        path.unload();
        path.wait(3);
        // The clip is removed before the reads without one, so a clip left from before can't
        // answer in place of the unloaded voice.
        path.forgetClip(kNewTab);
        measure(numbered("\"New tab\" with no clip, voice unloaded, run", run), kNewTab, false);
    }
    // The clips are made while the voice is loaded. It is then unloaded before the timed reads, so
    // a quick start there can't be credited to a voice still in memory.
    path.load();
    path.makeClips();
    for (long long run = 1; run <= options.runs; ++run) {
        path.unload();
        measure(numbered("\"New tab\" from its clip, voice unloaded, run", run), kNewTab, false);
    }
    path.unload();
    // The first read learns the text and the runs below repeat it with the voice unloaded again,
    // so the gap between the two shows what learning saves.
    measure("\"Chrome\" first time, voice unloaded", kChrome, true);
    for (long long run = 1; run <= options.runs; ++run) {
        path.unload();
        measure(numbered("\"Chrome\" again, voice unloaded, run", run), kChrome, true);
    }
    path.unload();
    for (long long run = 1; run <= options.runs; ++run) {
        // The unload above the loop serves the first run. Later runs need their own, because the
        // previous one ended with the voice warmed.
        if (run > 1) path.unload();
        measure(numbered("tab title, voice unloaded, run", run), kTabTitle, false);
        path.unload();
        path.warmInBackground();
        // The warming runs on its own queue during this pause, which stands for the time a tab
        // switch takes. If loading takes longer than 494 ms, the rest of it falls into the
        // measured read.
        path.wait(0.494);
        measure(numbered("tab title, warmed at the command, 494 ms switch, run", run), kTabTitle, false);
    }
}

// A read request as Read Aloud's menu item makes one, its text already found: the voice asked to
// get ready, the text prepared, then read; first with the voice unloaded (installed only), then
// with it loaded.
void clickSection(const Options& options, const Print& print, const ReadingPath& path) {
    if (!path.installed()) return print("click: the natural voice isn't downloaded");
    // Unloaded comes first. The state is set again before each run, since a read with the voice
    // unloaded may leave it loaded.
    for (const bool loaded : {false, true})
        for (long long run = 1; run <= options.runs; ++run) {
            if (loaded) path.load();
            else path.unload();
            // A short pause outside the timing, so work started by loading or unloading can settle
            // before the request.
            path.wait(0.5);
            const auto timing = path.request(sampleText);
            print(std::string("click, voice ") + (loaded ? "loaded" : "unloaded") + ", run " + std::to_string(run) +
                  ": first audio " + fixedDecimal(timing.first * 1000, 0) + " ms, read in " +
                  fixedDecimal(timing.total, 2) + " s");
        }
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    // Without "--runs" the default from Options stands; with it but no usable number after it, the
    // count is 3. A number below 1 is kept as given, and runMode decides whether it is acceptable.
    if (const auto index = indexOfOption(arguments, "--runs"))
        options.runs = intAfterOption(*index, arguments).value_or(3);
    options.apple = hasOption(arguments, "--apple");
    options.stretch = hasOption(arguments, "--stretch");
    options.speeds = hasOption(arguments, "--speeds");
    options.confirm = hasOption(arguments, "--confirm");
    options.click = hasOption(arguments, "--click");
    // Naming no section selects four of them, and click runs only when asked for. So "--runs 5"
    // alone does apple, stretch, speeds and confirm with 5 runs, while "--runs 5 --click" does
    // click alone.
    if (!options.apple && !options.stretch && !options.speeds && !options.confirm && !options.click)
        options.apple = options.stretch = options.speeds = options.confirm = true;
    return options;
}

// Has the synthesizer write the sample into buffers instead of playing it, and adds up the length
// of the audio. The result is therefore the playing time of the speech, not the time needed to
// make it. On a timeout it is the length received so far, which is 0 if nothing came.
double appleSeconds(avfoundation::SpeechSynthesizer& synthesizer, foundation::MainLoop& loop,
                    std::optional<float> rate, double timeoutSeconds) {
    struct Box {
        double seconds = 0;
        bool done = false;
    };
    avfoundation::Utterance utterance;
    utterance.text = sampleText;
    if (const auto voice = ReadAloud::Speaker::macVoice(sampleText, synthesizer, preferences()))
        utterance.voiceIdentifier = voice->identifier;
    if (rate) utterance.rate = *rate;
    // Shared with both callbacks, because after a timeout they may still be called when this
    // function has returned; a local captured by reference would be gone by then.
    auto box = std::make_shared<Box>();
    synthesizer.write(
        utterance,
        [box](const avfoundation::AudioBuffer& buffer) {
            // The sample count spans all channels, so it is divided by them first: 4800 samples in
            // 2 channels at 48000 Hz are 2400 frames, or 0.05 s. The checks also keep a buffer
            // without channels or rate from causing a division by zero.
            if (!box->done && buffer.channels > 0 && buffer.sampleRate > 0)
                box->seconds += double(buffer.samples.size() / std::size_t(buffer.channels)) / buffer.sampleRate;
        },
        [box] { box->done = true; });
    loop.runUntil([box] { return box->done; }, timeoutSeconds);
    box->done = true;  // anything later is not counted
    return box->seconds;
}

std::vector<float> sweepRates() {
    std::vector<float> rates;
    // Gives 41 rates from 0.30 to 0.70. Computing each from the whole step number keeps rounding
    // errors from adding up, as they would with repeated additions of 0.01.
    for (int step = 0; step <= 40; ++step) rates.push_back(static_cast<float>(0.30 + step * 0.01));
    return rates;
}

// Above 1 means faster than the default: 10 s at the default against 8 s gives 1.25. The floor of
// 0.001 s avoids a division by zero when no audio was received.
double speedUp(double defaultSeconds, double seconds) { return defaultSeconds / std::max(seconds, 0.001); }

// Runs the chosen sections in a fixed order, whatever the order on the command line, and puts the
// same prefix on their lines so they can be told from the log output that shares standard output.
void run(const Options& options, const Print& print, const ReadingPath& path) {
    const Print line = [&print](const std::string& text) { print("read-speed-test: " + text); };
    if (options.apple) appleSection(line);
    if (options.stretch) stretchSection(line);
    if (options.speeds) speedsSection(options, line, path);
    if (options.confirm) confirmSection(options, line, path);
    if (options.click) clickSection(options, line, path);
}

namespace {

// A read through the application's speaker, timed from `start`.
Timing timedRead(const std::string& text, bool learn, double start) {
    auto& speaker = Speaker::shared();
    // Returns when the read ends or kLongestRead has passed, so the total below can be cut off at
    // 600 s.
    readThroughSpeaker(speaker, mainLoop(), text, false, kLongestRead, learn);
    Timing timing;
    timing.total = now() - start;
    // A first-audio time before start belongs to an earlier read. It is passed over, and the field
    // keeps its default, as it does when no audio was scheduled.
    if (const auto first = speaker.player().firstScheduled(); first && *first >= start) timing.first = *first - start;
    return timing;
}

}  // namespace

ReadingPath applicationReadingPath() {
    // The English pack that reads: Pocket's when it is installed (or a mirror has it), else Kokoro's.
    static const NaturalVoice::Pack pack =
        NaturalVoice::readingPack("en", Settings::shared()).value_or(NaturalVoice::english());
    ReadingPath path;
    path.installed = [] { return NaturalVoice::isInstalled(pack); };
    path.load = [] { loadVoice(pack); };
    path.unload = [] { NaturalVoice::shared().unload(pack.language, kReason); };
    path.makeClips = [] { NaturalVoice::shared().makeClips(pack); };
    path.warmInBackground = [] {
        // Static, so the queue outlives the call that posts to it. Loading there leaves the
        // calling thread free to run its loop meanwhile.
        static foundation::SerialQueue warming("Quendra.readSpeedWarm");
        if (NaturalVoice::isAllowed() && NaturalVoice::isInstalled(pack)) warming.post([] { loadVoice(pack); });
    };
    // Runs the main loop instead of sleeping, so work posted to it goes on during the pause.
    path.wait = [](double seconds) { mainLoop().runFor(seconds); };
    path.forgetClip = [](const std::string& text) {
        std::error_code ignored;
        // A clip that doesn't exist is the wanted state already, so the error is dropped.
        std::filesystem::remove(PocketRead::clipURL(pack, text), ignored);
    };
    path.setSpeed = [](std::optional<ReadingSpeed> speed) { Speaker::shared().speedOverride = speed; };
    path.read = [](const std::string& text, bool learn) { return timedRead(text, learn, now()); };
    path.request = [](const std::string& text) {
        // Taken before the warming and the text preparation, so both count towards the time to
        // first audio, as they do for someone waiting after a click. A plain read above starts its
        // clock at the read itself.
        const double start = now();
        NaturalVoice::shared().prewarmIfInstalled(pack, "a read request");
        const auto prepared = ReadAloud::prepareForSpeech(text, true, false, foundation::TimeZone::current(),
                                                          foundation::SystemClock::shared().now());
        return timedRead(prepared, false, start);
    };
    return path;
}

// Returns 0 after a completed run, 1 when a section throws, and 2 for an unusable run count.
int runMode(const std::vector<std::string>& arguments) {
    const auto options = parseOptions(arguments);
    // The apple and stretch sections don't use the count, so "--runs 0 --apple" is accepted.
    if (options.runs < 1 && (options.speeds || options.confirm || options.click)) {
        foundation::writeAll(STDERR_FILENO, "Usage: quendra --read-speed-test [--runs N (1 or more)] [--apple] "
                                            "[--stretch] [--speeds] [--confirm] [--click]\n");
        return 2;
    }
    // Set before applicationReadingPath is called and the sections start, so code that reads these
    // variables from there on sees them. Existing values are overwritten.
    for (const char* name : {"QUENDRA_POCKET_VOICE", "QUENDRA_SILENT", "QUENDRA_KEEP_VOICE_READY"}) ::setenv(name, "1", 1);
    // A new folder name for each run keeps the clips of two benchmarks apart and lets the whole
    // folder be deleted at the end.
    const auto clips = foundation::Folders::temporary() / ("qdr-read-speed-" + foundation::UUID().uuidString());
    ::setenv("QUENDRA_CLIP_DIR", clips.c_str(), 1);
    appLogToStandardOutput = true;
    int status = 0;
    try {
        // Writes each line straight to the descriptor, so results appear as they are measured
        // during a long run.
        run(options, [](const std::string& line) { foundation::writeAll(STDOUT_FILENO, line + "\n"); },
            applicationReadingPath());
    } catch (const std::exception& error) {
        foundation::writeAll(STDERR_FILENO, std::string("read-speed-test: ") + error.what() + "\n");
        status = 1;
    }
    std::error_code ignored;
    // Reached after a failure too, since the exception is caught above. The folder may not exist
    // if no clip was made, so the error code is ignored and the status stays as it was.
    std::filesystem::remove_all(clips, ignored);
    return status;
}

}  // namespace quendra::ReadSpeedBench
