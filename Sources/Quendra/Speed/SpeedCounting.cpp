/*
 * Decides how a finished dictation is measured, using one counting rule for both the figure to log
 * and the test of whether there is anything to log.
 */
#include "Sources/Quendra/Speed/SpeedCounting.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"

#include <algorithm>

namespace quendra::YourSpeed {

Count wordCount(std::string_view text) {
    const std::string trimmed = unicode::trimmedWhitespace(text);
    if (looksJapanese(trimmed)) return {SpeedUnit::japanese, int64_t(nonBlankCharacters(trimmed).size())};
    return {SpeedUnit::words, countWords(trimmed)};
}

bool counts(const Dictation& dictation) {
    return dictation.pasted && dictation.tracking && !dictation.command && !dictation.cancelled &&
           !dictation.snippet && wordCount(dictation.text).count >= 1;
}

double recordingSeconds(double recordingLength, std::optional<double> speakingSeconds) {
    const double length = std::max(recordingLength, 0.0);
    // A measured 40 s in a 60 s recording gives 40; 70 s gives 60, as speech cannot outlast its
    // recording.
    if (speakingSeconds && *speakingSeconds > 0) return std::min(length, *speakingSeconds);
    return length;
}

}  // namespace quendra::YourSpeed
