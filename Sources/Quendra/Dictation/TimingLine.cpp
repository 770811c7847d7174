/*
 * Formats the figures of one dictation as a single log entry. Fixed fields come first in a set
 * order, optional ones are appended to the same line when present, and the longer material follows
 * on lines indented by two spaces. Times go through wholeMilliseconds, which refuses values an
 * int64_t cannot hold.
 */
#include "Sources/Quendra/Dictation/TimingLine.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cmath>
#include <limits>

namespace quendra {

int spaceSeparatedWordCount(const std::string& text) { return int(unicode::splitOmittingEmpty(text, ' ').size()); }

std::optional<int64_t> wholeMilliseconds(double seconds) {
    const double ms = std::round(seconds * 1000);
    // 2^63 itself is out of range; the largest double below it is in.
    if (!std::isfinite(ms) || ms >= 9223372036854775808.0 || ms < -9223372036854775808.0) return std::nullopt;
    // The cast is defined because the check above has ruled out NaN, infinities and values outside
    // the range.
    return static_cast<int64_t>(ms);
}

namespace {

// An unusable time is written as 0, so the field still holds a number.
std::string millisecondsText(double seconds) {
    auto ms = wholeMilliseconds(seconds);
    return ms ? std::to_string(*ms) : "0";
}

}  // namespace

std::string timingLine(const TimingFigures& f) {
    using foundation::fixedDecimal;
    // An absent time prints as "-1.00s", which tells it apart from a measured 0. The audio length
    // comes from the sample count: 41600 / 16000 gives "2.6s".
    std::string line = "mic=" + fixedDecimal(f.micSeconds.value_or(-1), 2) + "s live=" +
                       fixedDecimal(f.soundSeconds.value_or(-1), 2) + "s audio=" +
                       fixedDecimal(double(f.sampleCount) / 16000, 1) + "s asr=" + millisecondsText(f.pipelineSeconds) +
                       "ms cleanup=" + millisecondsText(f.cleanupSeconds) + "ms via=" + f.how +
                       " level=" + std::string(foundation::rawValue(f.level)) + " app=" + f.appName +
                       " words=" + std::to_string(spaceSeparatedWordCount(f.decidedText)) +
                       " mem=" + fixedDecimal(double(f.memoryBytes) / 1048576.0, 0) + "MB";
    if (f.profile) line += " profile=" + f.profile->logSummary();
    if (f.paragraphs) line += " paragraphs=" + *f.paragraphs;
    if (f.siteNote) line += " site=" + *f.siteNote;
    line += "\n  mic-levels: " + f.levelReport;
    if (f.logDictatedText) line += "\n  raw: " + f.decidedText + "\n  out: " + f.finishedText;
    // An edit without a selection still gets this line, with 0 characters.
    if (f.isCommand)
        line += "\n  selection: " + std::to_string(f.selection ? unicode::characterCount(*f.selection) : 0) + " chars";
    return line;
}

}  // namespace quendra
