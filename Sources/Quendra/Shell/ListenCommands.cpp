/*
 * Runs the wake listener over a recorded file, once or as a timed replay, and prints the phrase
 * statistics. Both listener modes turn the file into samples, connect a Transcriber through
 * hearWith and hand over the voice detector's loader. The file at index 2 and the soak's minutes
 * at index 3 must be present before the call; only the phrase may be left out.
 */
#include "Sources/Quendra/Shell/ListenCommands.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/Audio/AudioConverter.hpp"

#include <cmath>
#include <memory>
#include <unistd.h>

namespace quendra {

namespace {

// A listener whose checks recognise with the chosen speech model; a recognition that fails is
// no text, and the run goes on.
void hearWith(Listener& listener, const std::shared_ptr<Transcriber>& transcriber) {
    // Captured by value, the shared pointer keeps the transcriber alive as long as the listener
    // holds this function.
    listener.transcribe = [transcriber](const std::vector<float>& samples) -> std::optional<std::string> {
        try {
            return transcriber->transcribeScored(samples).first;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    listener.cpuSeconds = [] { return foundation::SystemProcessInfo::shared().cpuSeconds(); };
}

// The phrase sits at 3 for a file and at 4 for a soak, after the minutes. Four soak arguments (4 >
// 4 is false) therefore give the default phrase.
std::string phraseArgument(const std::vector<std::string>& arguments, size_t at) {
    return arguments.size() > at ? arguments[at] : kDefaultListenPhrase;
}

}  // namespace

int runListenFileMode(const std::vector<std::string>& arguments) {
    velomir::AudioConverter converter;
    const auto samples = converter.resampleAudioFile(arguments[2]);
    auto transcriber = std::make_shared<Transcriber>(chosenSpeechModel());
    Listener listener;
    hearWith(listener, transcriber);
    appLogToStandardOutput = true;
    listener.listenFile(samples, phraseArgument(arguments, 3), Listener::voiceDetectorLoader());
    return 0;
}

int runListenSoakMode(const std::vector<std::string>& arguments) {
    velomir::AudioConverter converter;
    const auto samples = converter.resampleAudioFile(arguments[2]);
    // Checked before the model loads, so a short file fails early with nothing on standard output.
    if (samples.size() < 4096) {
        foundation::writeAll(STDERR_FILENO, "soak: " + arguments[2] +
                                                " is too short to play: it needs at least 4,096 samples (0.256 s) of audio\n");
        return 1;
    }
    auto transcriber = std::make_shared<Transcriber>(chosenSpeechModel());
    // Loading and warming up come before the first memory line, so that figure already includes
    // the model.
    transcriber->load();
    transcriber->warmUp();
    auto& process = foundation::SystemProcessInfo::shared();
    // Binary megabytes: 524,288,000 bytes give 500.
    auto megabytes = [](uint64_t bytes) { return double(bytes) / 1048576; };
    const auto print = [](const std::string& line) { foundation::writeAll(STDOUT_FILENO, line + "\n"); };
    print("soak: speech model loaded, listener not started: memory " +
          foundation::fixedDecimal(megabytes(process.residentBytes()), 0) + " MB");
    Listener listener;
    hearWith(listener, transcriber);
    appLogToStandardOutput = true;
    Listener::Soak soak;
    // Text that gives no number, or one that is not finite, falls back to 10 minutes.
    const auto minutes = doubleFromWholeText(arguments[3]);
    soak.minutes = minutes && std::isfinite(*minutes) ? *minutes : 10;
    soak.print = print;
    // Both memory readers refer to locals of this function, so they must not be called after it
    // returns.
    soak.memoryMB = [&] { return megabytes(process.residentBytes()); };
    soak.peakMemoryMB = [&] { return megabytes(process.peakResidentBytes()); };
    listener.listenSoak(samples, phraseArgument(arguments, 4), soak, Listener::voiceDetectorLoader());
    return 0;
}

int runPhraseReportMode() {
    foundation::writeAll(STDOUT_FILENO, PhraseStats::report() + "\n");
    return 0;
}

}  // namespace quendra
