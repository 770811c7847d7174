#pragma once
// Machine time stamps said the way a person would: "2026-10-30T18:25:14Z" as "30 October, 6:25
// p.m. UTC", "042911 JST" as "4:29 a.m.", "10:30-11:00" as "10:30 to 11 a.m.". Today's date and
// the user's own zone go unsaid, the year only when it is not this one; durations, ratios,
// versions, subtitle times and impossible dates and times stay as written. Pure; any thread.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Dates.hpp"

namespace foundation {
class TimeZone;
}
namespace naturallanguage {
class Regex;
}

namespace quendra::NaturalTimes {

// The three passes in order: ISO date-times, compact times with a zone, clock times and ranges.
std::string rewrite(std::string_view text, const foundation::TimeZone& timeZone, foundation::Date now);

// A pass: every match of `pattern`, from the last to the first, replaced by what `transform`
// answers for its groups (1 to the last; a group that took no part is empty) and the text before
// it; no answer leaves the match. A replacement ending in "." swallows a "." right after the match.
using Transform = std::function<std::optional<std::string>(const std::vector<std::optional<std::string>>& groups,
                                                           std::string_view before)>;
std::string replaceMatches(const naturallanguage::Regex& pattern, std::string_view text, const Transform& transform);

// "4:29 a.m.", "12 p.m."; nothing for an hour above 23 or a minute above 59.
std::optional<std::string> clockText(int hour, int minute);
// What follows the clock for a zone word: nothing for none or one of the user's own zone names,
// else a space and the word ("Z" said as "UTC").
std::string zoneSuffix(std::optional<std::string_view> word, const foundation::TimeZone& timeZone,
                       foundation::Date now);
// The names that mean the user's zone at `at`: the abbreviations that name it, its own
// abbreviation then, and for a UTC zone "UTC", "GMT" and "Z".
std::set<std::string, std::less<>> ownZoneNames(const foundation::TimeZone& timeZone, foundation::Date at);

}  // namespace quendra::NaturalTimes
