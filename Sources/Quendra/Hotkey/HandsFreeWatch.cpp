/*
 * Times a hands-free recording from two marks, its start and its last new words: note moves the
 * second mark, and endDue measures both against the given time without changing anything.
 */
#include "Sources/Quendra/Hotkey/HandsFreeWatch.hpp"

#include "Sources/Quendra/Settings/SplitWords.hpp"

namespace quendra {
namespace {

constexpr double kLimitSeconds = 600;
constexpr double kQuietSeconds = 60;

double secondsBetween(HandsFreeWatch::Clock::time_point from, HandsFreeWatch::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

void HandsFreeWatch::note(std::string_view text, Clock::time_point now) {
    std::string words = wordKey(text);
    // An empty or repeated text must not restart the quiet minute.
    if (words.empty() || words == lastText) return;
    lastText = std::move(words);
    lastChange = now;
    heardAny = true;
}

std::optional<bool> HandsFreeWatch::endDue(Clock::time_point now) const {
    // Checked first, so the limit is reported when both ends are due.
    if (secondsBetween(started, now) >= kLimitSeconds) return true;
    if (secondsBetween(lastChange, now) >= kQuietSeconds) return false;
    return std::nullopt;
}

std::string HandsFreeWatch::endMessage(bool reachedLimit) {
    return reachedLimit ? "hands-free ended: reached the 10 min limit" : "hands-free ended: no new speech for 60s";
}

}  // namespace quendra
