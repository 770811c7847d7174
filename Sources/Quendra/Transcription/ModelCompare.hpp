#pragma once
// Running every dictation a second time through a comparison model and keeping both results
// side by side in "model-compare.jsonl" in the application folder, for people who judge one
// model against another. Off unless the user default "compareModel" names a model other than
// the one dictating. Nothing in the application reads the file back.
#include "Platform/Foundation/Dates.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quendra {
class Transcriber;
}

namespace quendra::ModelCompare {

struct Result {
    std::string model;  // "ultra" or "v3", " (live text)" after it when the live preview's text was used
    std::string text;
    int64_t ms = 0;
    std::optional<double> confidence;  // absent when the recognition made no scores
};

struct Entry {
    foundation::Date date;
    std::string app;
    double audio = 0;  // seconds: samples / 16000
    Result typed;
    Result compared;

    // One compact JSON object, "/" written as "\/", the date in ISO 8601 without fractions.
    std::string jsonLine() const;
};

// "ultra" for ultra, "v3" for every other version.
std::string label(velomir::AsrModelVersion version);

// The comparison version, when "compareModel" names one other than chosenSpeechModel().
std::optional<velomir::AsrModelVersion> configuredModel();
std::optional<velomir::AsrModelVersion> configuredModel(const SpeechModel::Places& places);

// Adds the entry as one line at the end of the file. A missing file is created (mode 0600)
// holding just that line; an existing one that cannot be opened is left alone (the line is lost). Appends
// in this process are made one at a time. Failures are ignored.
void append(const Entry& entry);
void append(const Entry& entry, const std::filesystem::path& file);

// Application Support/Quendra/model-compare.jsonl.
std::filesystem::path logFile();

// The comparison at the end of a dictation: when there is a comparison transcriber, the
// dictation's own text is not empty and Keep history is on, recognizes the same samples again
// and appends both results ("ms" includes any load the comparison model needed first). A
// failed comparison writes nothing. Blocks.
void compare(Transcriber* comparison, const std::vector<float>& samples, const Result& typed,
             const std::string& app, bool keepHistory, const std::filesystem::path& file = logFile());

}  // namespace quendra::ModelCompare
