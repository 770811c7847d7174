#include "tools/mlbundle/ScriptedRecordings.hpp"

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace mlbundle {
namespace {

using velomir::testing::Slot;

std::size_t recordingSampleCount(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kScriptedRecordingRate)); }

// "Hello world again." in the recognizer set's script, the last token in frame 41 (3.36 s).
std::vector<float> talkSamples(double seconds) {
    return velomir::testing::scriptedSamples(
        recordingSampleCount(seconds),
        {{10, Slot::hel}, {11, Slot::lo}, {14, Slot::world}, {40, Slot::again}, {41, Slot::fullStop}});
}

std::vector<float> silenceSamples(double seconds) { return std::vector<float>(recordingSampleCount(seconds), 0.0f); }

// The diarizer set's voices (-1 silence, 0 voice A, 1 voice B) as turns of equal length.
std::vector<float> equalTurns(double seconds, const std::vector<int>& voices) {
    const double turn = static_cast<double>(recordingSampleCount(seconds) / voices.size()) / kScriptedRecordingRate;
    std::vector<VoiceTurn> turns;
    for (const int voice : voices) turns.push_back({voice, turn});
    turns.back().seconds = seconds - turn * static_cast<double>(voices.size() - 1);
    return twoVoiceRecording(DiarizerBundles{}, turns);
}

}  // namespace

const std::vector<ScriptedRecording>& scriptedRecordings() {
    static const std::vector<ScriptedRecording> recordings = {
        {"talk", "\"Hello world again.\" for the recognizer sets (silence to a voice detector)", 5, 3.4, talkSamples},
        {"silence", "digital silence", 2, 0.1, silenceSamples},
        {"silence-then-voice", "silence for the first half, then voice A, for the voice-activity set", 4, 1,
         [](double seconds) { return equalTurns(seconds, {-1, 0}); }},
        {"two-voices", "voice A, voice B, voice A again in equal thirds, for the diarizer set", 12, 6,
         [](double seconds) { return equalTurns(seconds, {0, 1, 0}); }},
    };
    return recordings;
}

const ScriptedRecording* findScriptedRecording(std::string_view name) {
    for (const auto& recording : scriptedRecordings())
        if (recording.name == name) return &recording;
    return nullptr;
}

void writeScriptedRecording(const ScriptedRecording& recording, const std::filesystem::path& file,
                            std::optional<double> seconds) {
    const double length = seconds.value_or(recording.defaultSeconds);
    if (!(length >= recording.shortestSeconds && length <= kLongestScriptedRecordingSeconds))
        throw std::invalid_argument("the " + std::string(recording.name) + " recording is " +
                                    foundation::fixedDecimal(recording.shortestSeconds, 1) + " to " +
                                    foundation::fixedDecimal(kLongestScriptedRecordingSeconds, 0) +
                                    " seconds long, not " + foundation::fixedDecimal(length, 1));
    const auto samples = recording.samples(length);
    avfoundation::WAVFileWriter writer(file, kScriptedRecordingRate, 1,
                                       avfoundation::WAVFileWriter::SampleFormat::float32);
    writer.write(samples);
    writer.close();
}

}  // namespace mlbundle
