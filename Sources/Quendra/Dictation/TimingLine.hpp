#pragma once
// The log entry that describes one finished dictation: its first line of figures (the log
// checker reads it by its "mic=" start and its "words=" field), then the microphone levels, the
// dictated text when the user lets the log hold it, and the selection's size for an edit.
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quendra {

struct TimingFigures {
    std::optional<double> micSeconds;    // -1 when absent
    std::optional<double> soundSeconds;  // -1 when absent
    size_t sampleCount = 0;              // 16 kHz
    double pipelineSeconds = 0;          // start of the finish to the start of finishing
    double cleanupSeconds = 0;           // the address wait and the finishing
    std::string how;
    CleanupLevel level = CleanupLevel::light;
    std::string appName;
    std::string decidedText;  // what went to finishing
    std::string finishedText;
    uint64_t memoryBytes = 0;
    std::optional<AppProfile> profile;
    std::optional<std::string> paragraphs;  // the paragraph cache's summary and passes, when it worked
    std::optional<std::string> siteNote;
    std::string levelReport;  // the recorder's level report of the samples
    bool logDictatedText = false;
    bool isCommand = false;
    std::optional<std::string> selection;
};

// Words split at single spaces, empty pieces dropped.
int spaceSeparatedWordCount(const std::string& text);

// Whole milliseconds of `seconds`, or nothing when they are not finite or out of range.
std::optional<int64_t> wholeMilliseconds(double seconds);

// The whole entry, lines joined by "\n".
std::string timingLine(const TimingFigures& figures);

}  // namespace quendra
