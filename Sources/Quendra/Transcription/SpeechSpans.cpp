/*
 * Keeps a bounded list of recent speech spans, merging close ones as they are added, and uses it
 * to tell how long speech had been silent at a given moment.
 */
#include "Sources/Quendra/Transcription/SpeechSpans.hpp"

#include <algorithm>
#include <chrono>

namespace quendra {
namespace {

using Seconds = std::chrono::duration<double>;

foundation::Date offset(foundation::Date date, double seconds) {
    return date + std::chrono::duration_cast<foundation::Date::duration>(Seconds(seconds));
}

double secondsBetween(foundation::Date from, foundation::Date to) { return Seconds(to - from).count(); }

}  // namespace

void SpeechSpans::add(foundation::Date end, double seconds) {
    const foundation::Date start = offset(end, -seconds);
    // An overlap gives a negative gap and merges too; max keeps a shorter, earlier-ending addition
    // from pulling the end back.
    if (!spans.empty() && secondsBetween(spans.back().end, start) <= joinGapSeconds)
        spans.back().end = std::max(spans.back().end, end);
    else
        spans.push_back({start, end});
    std::erase_if(spans, [&](const Span& span) { return secondsBetween(span.end, end) > keepSeconds; });
    if (spans.size() > maxSpans) spans.erase(spans.begin(), spans.end() - maxSpans);
}

std::optional<double> SpeechSpans::silenceBefore(foundation::Date moment) const {
    std::optional<double> smallest;
    const foundation::Date latestStart = offset(moment, lateStartSeconds);
    for (const Span& span : spans) {
        if (span.start > latestStart) continue;
        // Speech still running at `moment` counts as zero silence; with no eligible span the
        // result stays empty.
        const double silence = std::max(0.0, secondsBetween(span.end, moment));
        if (!smallest || silence < *smallest) smallest = silence;
    }
    return smallest;
}

}  // namespace quendra
