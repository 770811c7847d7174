#pragma once
// The scripted recordings the generated model sets decode, by name: 16 kHz mono samples made
// for one set each (the recognizer's spoken script, the voice detector's silence and voice, the
// diarizer's two voices). The driver's write-recording and the test hub's talk.wav read them here.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace mlbundle {

struct ScriptedRecording {
    std::string_view name;
    std::string_view description;
    double defaultSeconds;
    double shortestSeconds;  // the script needs at least this long
    std::vector<float> (*samples)(double seconds);
};

inline constexpr double kScriptedRecordingRate = 16000;
inline constexpr double kLongestScriptedRecordingSeconds = 600;

// Every recording, in the order the driver lists them.
const std::vector<ScriptedRecording>& scriptedRecordings();
const ScriptedRecording* findScriptedRecording(std::string_view name);

// Writes `recording` as a 16 kHz mono float WAV of `seconds` (its default when absent). Throws
// std::invalid_argument for a length outside [shortestSeconds, kLongestScriptedRecordingSeconds],
// and the writer's error when the file cannot be written.
void writeScriptedRecording(const ScriptedRecording& recording, const std::filesystem::path& file,
                            std::optional<double> seconds = std::nullopt);

// The diarizer set's two synthetic voices in the turns of `script`: comma-separated turns of a
// voice letter (A or B) and its seconds, "A6,B6,A6" (each turn starts its voice afresh), as a
// 16 kHz mono float WAV. std::invalid_argument for a script that is not such a list or that
// lasts longer than kLongestScriptedRecordingSeconds; the writer's error when the file cannot be
// written.
inline constexpr std::string_view kVoiceTurnsRecording = "voices";
void writeVoiceTurnsRecording(std::string_view script, const std::filesystem::path& file);

// The multilingual Nemotron set's tokens in its 80 ms cells: comma-separated ID@CELL entries
// ("8@2,0@5,1@17": the tag <en> in cell 2, "▁Hello" in cell 5, "▁world" in cell 17, frame 3 of
// the second chunk), digital silence elsewhere, `seconds` long (a tone that does not fit is
// refused). std::invalid_argument for another script or length; the writer's error when the file
// cannot be written.
inline constexpr std::string_view kNemotronTokensRecording = "ml-nemotron";
void writeNemotronTokensRecording(std::string_view script, double seconds, const std::filesystem::path& file);

}  // namespace mlbundle
