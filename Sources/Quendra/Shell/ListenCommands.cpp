#include "Sources/Quendra/Shell/ListenCommands.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/Listener.hpp"
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Velomir/Audio/AudioConverter.hpp"

#include <memory>
#include <unistd.h>

namespace quendra {

namespace {

// A listener whose checks recognise with the chosen speech model; a recognition that fails is
// no text, and the run goes on.
void hearWith(Listener& listener, const std::shared_ptr<Transcriber>& transcriber) {
    listener.transcribe = [transcriber](const std::vector<float>& samples) -> std::optional<std::string> {
        try {
            return transcriber->transcribeScored(samples).first;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    listener.cpuSeconds = [] { return foundation::SystemProcessInfo::shared().cpuSeconds(); };
}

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

int runPhraseReportMode() {
    foundation::writeAll(STDOUT_FILENO, PhraseStats::report() + "\n");
    return 0;
}

}  // namespace quendra
