/*
 * Prints two microphone diagnostics to standard output: the device that each choice would lead to,
 * and the timing of five short recordings. Each mode has an outer function that binds the system's
 * hardware, the shared settings and real time, and an inner one that works on what it is handed,
 * so the same logic also runs on simulated devices. The listing is built from one snapshot of the
 * inputs and written in a single call, whereas the recording test prints after each round.
 */
#include "Sources/Quendra/Shell/MicCommands.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Capture/Recorder.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"

#include <chrono>
#include <cmath>
#include <thread>
#include <unistd.h>

namespace quendra {
namespace {

// The separator goes in once some text is there, so an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

}  // namespace

std::string listenMicReport(const ListenMicInput& input) {
    std::string report = std::string("lid closed: ") + (input.lidClosed ? "true" : "false") + "; order: " +
                         joined(micKindNames(input.order), ", ") + "; headphones for Power: " +
                         (input.headphonesForPower ? "true" : "false") + "\n";
    for (const auto& device : input.inputs) {
        auto kind = MicKindClassify::classify(device);
        // Comparing with an optional means that no device gets the "(default)" mark when there is
        // no default input.
        report += "  " + device.name + " [" + (kind ? std::string(foundation::rawValue(*kind)) : "never automatic") + "]" +
                  (input.defaultUID == device.uid ? " (default)" : "") + "\n";
    }
    // These two stand ahead of the devices, so the report has choice lines even on a machine
    // without inputs.
    std::vector<std::pair<std::string, std::string>> choices = {{"auto", "Automatic"}, {"", "System default"}};
    for (const auto& [uid, name] : routeCandidates(input.inputs)) choices.emplace_back(uid, name);
    for (const auto& [choice, label] : choices) {
        MicRoute::Request request{choice, input.defaultUID, input.order, input.lidClosed, false, input.headphonesForPower};
        report += label + " → dictation: " + micChoiceLabel(0, input.inputs, request) +
                  "; Power: " + micChoiceLabel(1, input.inputs, request) + "\n";
    }
    return report;
}

ListenMicInput listenMicInput(const coreaudio::AudioHardware& hardware, const Settings& settings) {
    return {inputDevices(hardware), settings.micOrder.get(), settings.headphonesForPower.get(), isLidClosed(hardware),
            defaultInputUID(hardware)};
}

int runListenMicMode() {
    foundation::writeAll(STDOUT_FILENO, listenMicReport(listenMicInput(coreaudio::systemAudioHardware(), Settings::shared())));
    return 0;
}

uint32_t micTestGapMicroseconds(const std::optional<std::string>& text) {
    constexpr uint32_t oneSecond = 1000000;
    auto seconds = text ? doubleFromWholeText(*text) : std::nullopt;
    if (!seconds || !std::isfinite(*seconds)) return oneSecond;
    const double microseconds = *seconds * 1e6;
    // The range is checked before the cast because converting a double that does not fit in 32
    // bits is undefined. -0.5 µs passes and becomes 0, 4294967295 is the largest value kept, and
    // 4294967296 gives one second.
    if (microseconds <= -1 || microseconds >= 4294967296.0) return oneSecond;
    return microseconds <= 0 ? 0 : static_cast<uint32_t>(microseconds);
}

void runMicTest(const MicTestRun& run) {
    for (int round = 1; round <= 5; ++round) {
        const double began = run.clock.monotonicSeconds();
        run.recorder.start(run.choice);
        const double startSeconds = run.clock.monotonicSeconds() - began;
        run.sleep(2.0);
        auto audioAfter = run.recorder.secondsToFirstAudio();
        auto samples = run.recorder.stop();
        // The cast to double keeps the fraction: 29,600 samples at 16,000 a second print as 1.85s.
        run.print("round " + std::to_string(round) + ": start returned in " + foundation::fixedDecimal(startSeconds, 3) +
                  "s, audio after " + secondsText(audioAfter).value_or("never") + ", " +
                  foundation::fixedDecimal(double(samples.size()) / Recorder::sampleRate, 2) + "s captured; " +
                  run.recorder.noAudioReport());
        // The pause also follows the fifth round, so the default gap makes a run last about 5 × (2
        // + 1) = 15 s.
        if (run.gapMicroseconds > 0) run.sleep(run.gapMicroseconds / 1e6);
    }
}

int runMicTestMode(const std::vector<std::string>& arguments) {
    auto& dispatcher = foundation::systemDispatcher();
    auto& settings = Settings::shared();
    Recorder recorder(coreaudio::systemAudioHardware(), dispatcher, UserDefaultsStore::standard());
    std::string choice = arguments.size() > 2 ? arguments[2] : settings.microphoneUID.get();
    auto gap = foundation::SystemProcessInfo::shared().environment("MIC_TEST_GAP");
    // This sleep blocks the calling thread, so the recorder has to take in its audio on another
    // one.
    runMicTest({recorder, choice, dispatcher.clock(),
                [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }, printLine,
                micTestGapMicroseconds(gap)});
    return 0;
}

}  // namespace quendra
