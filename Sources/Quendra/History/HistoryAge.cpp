/*
 * Gives each offered age its phrase and its cutoff, and builds the delete question from the phrase
 * and a count. Cutoffs are calendar steps, not fixed numbers of seconds, so a month is as long as
 * the month it crosses.
 */
#include "Sources/Quendra/History/HistoryAge.hpp"

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Sources/Quendra/History/History.hpp"

namespace quendra {

std::string_view phrase(HistoryAge age) {
    switch (age) {
    case HistoryAge::week: return "1 week";
    case HistoryAge::month: return "1 month";
    case HistoryAge::threeMonths: return "3 months";
    case HistoryAge::year: return "1 year";
    }
    // Reached only with a value outside the four enumerators.
    return {};
}

foundation::Date cutoff(HistoryAge age, foundation::Date before, const foundation::Calendar& calendar) {
    using Component = foundation::Calendar::Component;
    std::optional<foundation::Date> moved;
    switch (age) {
    case HistoryAge::week: moved = calendar.date(Component::day, -7, before); break;
    case HistoryAge::month: moved = calendar.date(Component::month, -1, before); break;
    case HistoryAge::threeMonths: moved = calendar.date(Component::month, -3, before); break;
    case HistoryAge::year: moved = calendar.date(Component::year, -1, before); break;
    }
    return moved.value_or(before);
}

std::string deletePrompt(HistoryAge age, int64_t count) {
    std::string ageText(phrase(age));
    // With nothing to delete the text is a statement, not a question; one dictation gets its own
    // singular wording.
    if (count == 0) return "No dictations are older than " + ageText + ".";
    if (count == 1) return "Delete the 1 dictation older than " + ageText + "?";
    return "Delete the " + History::groupedCount(count) + " dictations older than " + ageText + "?";
}

}  // namespace quendra
