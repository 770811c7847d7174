/*
 * Rewrites machine time stamps in three regex passes, each working on the text the pass before it
 * produced. `replaceMatches` finds the matches and hands their groups to `isoTime`, `compactTime`
 * or `clockTime`, which answer with the spoken form or with nothing to leave the match alone.
 * These share `clockText` for the hour and `zoneSuffix` for the zone. The transforms read groups
 * by fixed index, so a capture group added to a pattern shifts the indexes used in its transform.
 */
#include "Sources/Quendra/ReadAloud/NaturalTimes.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UTF16Offsets.hpp"

namespace quendra::NaturalTimes {
namespace {

using Groups = std::vector<std::optional<std::string>>;

// The size must match the list: a spare slot would hold a null pointer, which `zoneAlternation`
// would try to turn into a string.
constexpr std::array<const char*, 36> kZoneWords{
    "UTC",  "GMT",  "JST",  "KST",  "HKT", "SGT", "PHT",  "ICT",  "WIB",  "IST",  "MSK",  "CET",
    "CEST", "EET",  "EEST", "WET",  "WEST", "BST", "EST", "EDT",  "CST",  "CDT",  "MST",  "MDT",
    "PST",  "PDT",  "AKST", "AKDT", "HST", "AEST", "AEDT", "ACST", "ACDT", "AWST", "NZST", "NZDT"};

constexpr std::array<const char*, 12> kMonths{"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

// Longest first, so "CEST" is tried before "CET".
std::string zoneAlternation() {
    std::vector<std::string> words(kZoneWords.begin(), kZoneWords.end());
    std::stable_sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    std::string alternation;
    for (const auto& word : words) alternation += (alternation.empty() ? "" : "|") + word;
    return alternation;
}

struct Patterns {
    naturallanguage::Regex iso, compact, clock, durationLead;
};

// Compiled once, on the first call, and shared afterwards; initialising a function's static is
// thread-safe in C++. The results of `compile` are dereferenced unchecked, so an edited pattern
// has to stay valid.
const Patterns& patterns() {
    static const Patterns compiled = [] {
        const std::string zones = zoneAlternation();
        // After the twelve date and time groups this adds indexes 12 (Z), 13 to 15 (sign, hours,
        // minutes) and 16 (zone word), as `isoTime` reads them.
        const std::string isoZone = R"((?:(Z)|([+-])(\d{2}):?(\d{2})|[ \t]?\b()" + zones + "))?";
        const std::string iso =
            R"((?<![\w./:+-])(?:(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?|(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})?))" +
            isoZone + R"((?![\w:+-]))";
        // The zone is required here, unlike in the other two patterns: without it "123456" in
        // "order 123456" would be read as a time.
        const std::string compact =
            R"((?<![\w.:,/#$€£¥+-])(\d{2})(\d{2})(\d{2})?(?:(Z)|[ \t]?\b()" + zones + R"())(?![\w:]))";
        // Indexes 0 to 2 are the start, 3 to 5 the end of a range, 6 a "Z" and 7 a zone word. The
        // closing lookahead turns away a time already followed by a.m. or p.m., which also keeps
        // this pass off what the earlier passes wrote.
        const std::string clock =
            R"((?<![\w.:,/$+-])(\d{1,2}):(\d{2})(?::(\d{2}))?(?:[ \t]?[-–][ \t]?(\d{1,2}):(\d{2})(?::(\d{2}))?)?(?:(Z)|[ \t]?\b()" +
            zones + "))?" + R"((?![\w:]|[.,]\d|[-–]\d|[ \t]?[AaPp]\.?[Mm](?:\.|\b)))";
        // `\z` ties the word to the end of the text before the match, so only a word directly in
        // front of the time marks a duration.
        const std::string lead =
            R"((?i)\b(?:took|takes|taking|lasted|lasts|lasting|duration|elapsed|runtime|length|timer|ran)[ \t]*:?[ \t]*\z)";
        return Patterns{*naturallanguage::Regex::compile(iso), *naturallanguage::Regex::compile(compact),
                        *naturallanguage::Regex::compile(clock), *naturallanguage::Regex::compile(lead)};
    }();
    return compiled;
}

// Takes the whole group or nothing: an absent or empty group, a stray character and a value too
// large for `int` all give no number.
std::optional<int> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

// " UTC", " UTC+5:30", " UTC-4".
std::string offsetSuffix(int seconds) {
    if (seconds == 0) return " UTC";
    // The sign is set aside first so that the divisions work on a positive number: -12600 gives 3
    // hours and 1800 / 60 = 30 minutes, " UTC-3:30".
    const int magnitude = std::abs(seconds);
    std::string suffix = std::string(" UTC") + (seconds < 0 ? "-" : "+") + std::to_string(magnitude / 3600);
    if (magnitude % 3600 / 60 != 0) suffix += ":" + twoDigits(magnitude % 3600 / 60);
    return suffix;
}

std::optional<std::string> isoTime(const Groups& g, const foundation::TimeZone& ownZone, foundation::Date now) {
    // The dashed form fills groups 0 to 5 and the compact form 6 to 11, in the same order, so one
    // offset serves both.
    const size_t base = g[0] ? 0 : 6;
    auto year = number(g[base]), month = number(g[base + 1]), day = number(g[base + 2]);
    auto hour = number(g[base + 3]), minute = number(g[base + 4]);
    if (!year || !month || !day || !hour || !minute) return std::nullopt;
    // Seconds are not spoken, but an impossible value still leaves the stamp as written.
    if (g[base + 5]) {
        auto second = number(g[base + 5]);
        if (!second || *second >= 60) return std::nullopt;
    }
    auto clock = clockText(*hour, *minute);
    if (!clock) return std::nullopt;

    foundation::TimeZone stampZone = ownZone;
    std::string suffix;
    if (g[12]) {
        stampZone = foundation::TimeZone::utc();
        suffix = zoneSuffix("Z", ownZone, now);
    } else if (g[13]) {
        auto hours = number(g[14]), minutes = number(g[15]);
        // An offset such as "+15:00" is beyond what a zone may have, so the whole stamp stays as
        // written.
        if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
        // "+05:30" becomes 5 * 3600 + 30 * 60 = 19800 seconds.
        const int offset = (*hours * 3600 + *minutes * 60) * (*g[13] == "-" ? -1 : 1);
        stampZone = foundation::TimeZone::fixedOffset(offset).value_or(ownZone);
        suffix = offset == ownZone.secondsFromGMT(now) ? "" : offsetSuffix(offset);
    } else if (g[16]) {
        // An abbreviation the time zone code does not know falls back to the user's zone for
        // judging today; the word itself is still spoken.
        stampZone = foundation::TimeZone::abbreviated(*g[16]).value_or(ownZone);
        suffix = zoneSuffix(*g[16], ownZone, now);
    }

    const foundation::Calendar::Day stamp{*year, *month, *day};
    const foundation::Calendar calendar(stampZone);
    if (!calendar.date(stamp)) return std::nullopt;  // no such day (30 February, month 13)
    // Today is taken in the stamp's zone. At 03:00 UTC on 31 October it is still 23:00 on the 30th
    // at -04:00, so a stamp of the 30th there loses its date.
    const auto today = calendar.day(now);
    if (!today) return std::nullopt;
    if (*today == stamp) return *clock + suffix;
    // The day check above has turned away a month such as 13, which keeps this index inside the
    // table.
    std::string text = std::to_string(*day) + " " + kMonths[size_t(*month - 1)];
    if (*year != today->year) text += " " + std::to_string(*year);
    return text + ", " + *clock + suffix;
}

std::optional<std::string> compactTime(const Groups& g, const foundation::TimeZone& ownZone, foundation::Date now) {
    auto hour = number(g[0]), minute = number(g[1]);
    if (!hour || !minute) return std::nullopt;
    if (g[2]) {
        auto second = number(g[2]);
        if (!second || *second > 59) return std::nullopt;
    }
    auto clock = clockText(*hour, *minute);
    if (!clock) return std::nullopt;
    return *clock + zoneSuffix(g[3] ? g[3] : g[4], ownZone, now);
}

std::string withoutMeridiem(const std::string& clock) { return clock.substr(0, clock.size() - 5); }  // " a.m."

std::optional<std::string> clockTime(const Groups& g, std::string_view before, const foundation::TimeZone& ownZone,
                                     foundation::Date now) {
    auto hour = number(g[0]), minute = number(g[1]);
    if (!hour || !minute) return std::nullopt;
    if (g[2]) {
        auto second = number(g[2]);
        // With seconds present, only a two-digit hour counts as a time of day, so "04:29:11"
        // passes.
        if (g[0]->size() != 2 || !second || *second > 59) return std::nullopt;  // 1:23:45 is a duration
    }
    // Looks at no more than the last 24 UTF-16 units, enough for the longest lead word and some
    // spacing: "It lasted 3:45" stays as written.
    if (patterns().durationLead.search(unicode::lastUTF16Units(before, 24))) return std::nullopt;
    const std::string suffix = zoneSuffix(g[6] ? g[6] : g[7], ownZone, now);
    auto start = clockText(*hour, *minute);
    if (!start) return std::nullopt;
    auto endHour = number(g[3]), endMinute = number(g[4]);
    if (!endHour || !endMinute) return *start + suffix;
    if (g[5]) {
        auto second = number(g[5]);
        if (g[3]->size() != 2 || !second || *second >= 60) return std::nullopt;
    }
    auto end = clockText(*endHour, *endMinute);
    if (!end) return std::nullopt;
    // The half of the day is said once when both ends share it: 10:30-11:00 gives "10:30 to 11
    // a.m.", while 11:30-12:15 crosses noon and keeps both.
    const std::string first = (*hour < 12) == (*endHour < 12) ? withoutMeridiem(*start) : *start;
    return first + " to " + *end + suffix;
}

}  // namespace

std::string replaceMatches(const naturallanguage::Regex& pattern, std::string_view text, const Transform& transform) {
    const auto matches = pattern.allMatches(text);
    // The replacements found last to first, then written first to last: each byte copied once.
    std::vector<std::optional<std::string>> replacements(matches.size());
    for (size_t index = matches.size(); index-- > 0;) {
        Groups groups;
        for (const auto& group : matches[index].groups)
            groups.push_back(group ? std::optional<std::string>(text.substr(group->start, group->end - group->start))
                                   : std::nullopt);
        // The second argument is the text before the match as it came in, without the replacements
        // made in this pass.
        replacements[index] = transform(groups, text.substr(0, matches[index].range.start));
    }
    std::string result;
    result.reserve(text.size());
    size_t copied = 0;
    for (size_t index = 0; index < matches.size(); ++index) {
        const auto& replacement = replacements[index];
        // A match that starts before `copied` overlaps text already written, and taking it would
        // make the length below wrap around.
        if (!replacement || matches[index].range.start < copied) continue;
        size_t end = matches[index].range.end;
        // In "Seen at 04:29." the match ends at 13, where the sentence's own dot stands; `end`
        // moves to 14 and "a.m." closes the sentence with one dot.
        if (!replacement->empty() && replacement->back() == '.' && end < text.size() && text[end] == '.') ++end;
        result.append(text.substr(copied, matches[index].range.start - copied)).append(*replacement);
        copied = end;
    }
    return result.append(text.substr(copied));
}

std::optional<std::string> clockText(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    // Hours 0 and 12 both give remainder 0 and are said as 12; 16 gives 4.
    const int spoken = hour % 12 == 0 ? 12 : hour % 12;
    std::string text = std::to_string(spoken);
    if (minute != 0) text += ":" + twoDigits(minute);
    return text + (hour < 12 ? " a.m." : " p.m.");
}

std::string zoneSuffix(std::optional<std::string_view> word, const foundation::TimeZone& timeZone,
                       foundation::Date now) {
    if (!word || word->empty()) return {};
    // The word is compared before "Z" is turned into "UTC", which is why a UTC zone's own names
    // include "Z".
    if (ownZoneNames(timeZone, now).count(*word)) return {};
    return " " + std::string(*word == "Z" ? "UTC" : *word);
}

std::set<std::string, std::less<>> ownZoneNames(const foundation::TimeZone& timeZone, foundation::Date at) {
    std::set<std::string, std::less<>> names;
    for (const auto& [abbreviation, identifier] : foundation::TimeZone::abbreviationDictionary())
        if (identifier == timeZone.identifier()) names.insert(abbreviation);
    // This depends on the date, as a zone with summer time changes its abbreviation during the
    // year.
    if (std::string own = timeZone.abbreviation(at); !own.empty()) names.insert(own);
    static const std::set<std::string, std::less<>> utcZones{"UTC", "GMT", "Etc/UTC", "Etc/GMT", "GMT+0", "Etc/GMT+0"};
    if (utcZones.count(timeZone.identifier())) names.insert({"UTC", "GMT", "Z"});
    return names;
}

// The ISO pass has to come first: in "2026-10-31 07:05" the clock pass would otherwise take
// "07:05" by itself and leave the date unspoken.
std::string rewrite(std::string_view text, const foundation::TimeZone& timeZone, foundation::Date now) {
    const Patterns& p = patterns();
    std::string out = replaceMatches(p.iso, text, [&](const Groups& g, std::string_view) {
        return isoTime(g, timeZone, now);
    });
    out = replaceMatches(p.compact, out, [&](const Groups& g, std::string_view) { return compactTime(g, timeZone, now); });
    return replaceMatches(p.clock, out, [&](const Groups& g, std::string_view before) {
        return clockTime(g, before, timeZone, now);
    });
}

}  // namespace quendra::NaturalTimes
