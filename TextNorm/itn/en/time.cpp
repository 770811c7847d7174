#include "TextNorm/itn/en/time.hpp"

#include "TextNorm/itn/en/cardinal.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>

namespace textnorm::itn::en {
namespace {

constexpr std::string_view zoneEndings[] = {"g m t", "gmt", "e s t", "est", "p s t",
                                            "pst",   "c s t", "cst", "m s t", "mst"};
constexpr std::string_view dayPeriods[] = {" a m",           " am",
                                           " p m",           " pm",
                                           " in the morning", " in the afternoon",
                                           " in the evening"};

struct ClockSuffix {
    std::string marker;
    std::string zone;
    bool any() const { return !marker.empty() || !zone.empty(); }
};

// "a.m." or "p.m." for "a m", "pm", "in the morning"; in capitals when the letters were typed so.
std::string markerOf(std::string_view period, std::string_view typedPhrase) {
    if (period.find("in the") != std::string_view::npos)
        return period.find("morning") != std::string_view::npos ? "a.m." : "p.m.";
    const std::string typed = trimmedText(typedPhrase);
    if (std::any_of(typed.begin(), typed.end(), foundation::isAsciiLower))
        return period.find('a') != std::string_view::npos ? "a.m." : "p.m.";
    return typed.find('A') != std::string_view::npos ? "A.M." : "P.M.";
}

// Takes the zone, then the day period, off the end of the span; `rest` keeps what is left.
ClockSuffix takeClockSuffix(const CasedText& span, std::string& rest) {
    ClockSuffix suffix;
    const std::string& lower = span.lower();
    rest = lower;
    for (const auto ending : zoneEndings) {
        if (!lower.ends_with(ending)) continue;
        const std::string_view typed = span.writtenTail(ending.size());
        std::remove_copy(typed.begin(), typed.end(), std::back_inserter(suffix.zone), ' ');
        rest = trimmedText(std::string_view(lower).substr(0, lower.size() - ending.size()));
        break;
    }
    for (const auto period : dayPeriods) {
        if (!std::string_view(rest).ends_with(period)) continue;
        // rest begins where the span does, so its offsets are the span's.
        const std::size_t begin = rest.size() - period.size();
        suffix.marker = markerOf(period, span.writtenPiece(begin, rest.size()));
        rest = trimmedText(std::string_view(rest).substr(0, begin));
        break;
    }
    return suffix;
}

// The hour before h, as "to" counts it: ten to one is 12:50.
std::int64_t hourBefore(std::int64_t h) { return h == 1 ? 12 : h - 1; }

struct Clock {
    std::int64_t hour;
    std::int64_t minute;
};

// "quarter past seven", "half past ten", "seven o'clock", "quarter to eight"; `quarterTo` tells
// whether the span had the shape of the last one, which rules out the "ten to three" forms.
std::optional<Clock> phraseClock(std::string_view rest, bool& quarterTo) {
    quarterTo = false;
    if (rest.starts_with("quarter past ")) {
        if (const auto hour = words_to_int64(withoutRepeatedPrefix(rest, "quarter past "))) return Clock{*hour, 15};
    }
    if (rest.starts_with("half past ")) {
        if (const auto hour = words_to_int64(withoutRepeatedPrefix(rest, "half past "))) return Clock{*hour, 30};
    }
    if (rest.ends_with(" o'clock") || rest.ends_with(" oclock")) {
        const auto spoken = withoutRepeatedSuffix(withoutRepeatedSuffix(rest, " o'clock"), " oclock");
        if (const auto hour = words_to_int64(spoken)) return Clock{*hour, 0};
    }
    if (rest.size() > 10 && rest.starts_with("quarter to ")) {
        quarterTo = true;
        if (const auto hour = words_to_int64(withoutRepeatedPrefix(rest, "quarter to ")))
            return Clock{hourBefore(*hour), 45};
    }
    return std::nullopt;
}

std::optional<std::string> clockText(Clock clock, const ClockSuffix& suffix) {
    // A time that counts back past zero ("seventy to three") is no time at all.
    if (clock.hour < 0 || clock.minute < 0) return std::nullopt;
    return format_clock(clock.hour, clock.minute, suffix.marker, suffix.zone);
}

// "ten to three", "twenty minutes to three"; with a day period or zone also at the end of a
// longer span ("Meet me ten to three p m").
std::optional<std::string> minutesToForm(std::string_view rest, const CasedText& span, const ClockSuffix& suffix) {
    if (rest.find(" to ") == std::string_view::npos) return std::nullopt;
    const auto pieces = splitAtEvery(rest, " to ");
    if (pieces.size() != 2) return std::nullopt;
    std::string_view minutes = pieces[0];
    for (const std::string_view unit : {" min", " mins", " minute", " minutes"})
        minutes = withoutRepeatedSuffix(minutes, unit);
    const auto hour = words_to_int64(pieces[1]);
    if (!hour) return std::nullopt;
    // Without the word "minutes" English counts to the hour in fives, at most twenty five, and
    // to an hour of the twelve-hour clock ("ten to three"): "two to five", "ten to fifteen" and
    // "forty to fifty" are ranges.
    const bool saidMinutes = minutes.size() != pieces[0].size();
    const auto countsToTheHour = [&](std::int64_t before) {
        return saidMinutes || (before % 5 == 0 && before <= 25 && *hour >= 1 && *hour <= 12);
    };
    if (const auto before = words_to_int64(minutes); before && countsToTheHour(*before))
        return clockText({hourBefore(*hour), 60 - *before}, suffix);
    if (!suffix.any()) return std::nullopt;
    const auto minuteWords = wordsOf(minutes);
    if (minuteWords.size() < 2) return std::nullopt;
    const auto before = words_to_int64(minuteWords.back());
    if (!before || *before < 1 || *before > 59 || *hour < 1 || *hour > 24) return std::nullopt;
    const auto writtenWords = wordsOf(span.written());
    const std::size_t lead = std::min(minuteWords.size() - 1, writtenWords.size());
    return joinedWords(std::span(writtenWords).first(lead)) + " " +
           format_clock(hourBefore(*hour), 60 - *before, suffix.marker, suffix.zone);
}

std::optional<std::int64_t> hourWordValue(std::string_view word) {
    if (word == "ten") return 10;
    if (word == "eleven") return 11;
    if (word == "twelve") return 12;
    if (!names_one_to_nine(word)) return std::nullopt;
    return unit_value(word);
}

std::optional<std::int64_t> minuteWordsValue(const std::vector<std::string>& words) {
    // A minute below ten is said after "oh" ("one oh five"): "one one" is no time.
    if (words.size() == 1) {
        const auto minute = words_to_int64(words[0]);
        return minute && *minute >= 10 && *minute < 60 ? minute : std::nullopt;
    }
    if (words.size() != 2) return std::nullopt;
    if (words[0] == "o" || words[0] == "oh") {
        const auto minute = words_to_int64(words[1]);
        return minute && *minute < 10 ? minute : std::nullopt;
    }
    if (isOneOf(words[0], {"twenty", "thirty", "forty", "fifty"}) && names_one_to_nine(words[1]))
        return words_to_int64(words[0] + " " + words[1]);
    return std::nullopt;
}

// "seven p m", "seven thirty", "ten oh five", "twelve fifteen p m". `saidAsClock` is true when
// the words came after "at": then "ten thirty" is a time too, not only with a day period.
std::optional<std::string> hourAndMinutesForm(std::string_view rest, const ClockSuffix& suffix,
                                              bool saidAsClock = false) {
    const auto words = wordsOf(rest);
    if (words.size() == 1) {
        if (!suffix.any()) return std::nullopt;
        const auto hour = words_to_int64(words[0]);
        if (!hour || *hour < 1 || *hour > 24) return std::nullopt;
        return format_clock(*hour, 0, suffix.marker, suffix.zone);
    }
    if (words.size() < 2) return std::nullopt;
    // After "at" the hours of the 24-hour clock are hours too: "at fourteen oh five", "at zero
    // thirty".
    auto hour = hourWordValue(words[0]);
    if (!hour && saidAsClock && !suffix.any())
        if (const auto value = words[0] == "zero" ? std::optional<std::int64_t>(0) : words_to_int64(words[0]); value && *value <= 23)
            hour = value;
    if (!hour) return std::nullopt;
    const auto minute = minuteWordsValue({words.begin() + 1, words.end()});
    if (!minute) return std::nullopt;
    if (!suffix.any() && !saidAsClock && !names_one_to_nine(words[0]) && *minute > 9) return std::nullopt;
    return format_clock(*hour, *minute, suffix.marker, suffix.zone);
}

void appendTwoDigits(std::string& out, std::int64_t value) {
    const std::string digits = decimalText(value);
    if (digits.size() < 2) out.push_back('0');
    out += digits;
}

// "at ten thirty": an hour and its minutes after "at" are a clock time, whatever the hour; the
// word "at" stays as it was typed.
std::optional<std::string> atClockForm(const CasedText& span, std::string_view rest, const ClockSuffix& suffix) {
    constexpr std::string_view at = "at ";
    if (!rest.starts_with(at)) return std::nullopt;
    const std::string clockWords = trimmedText(rest.substr(at.size()));
    if (wordsOf(clockWords).size() < 2) return std::nullopt;
    const auto clock = hourAndMinutesForm(clockWords, suffix, true);
    if (!clock) return std::nullopt;
    return std::string(span.writtenPiece(0, at.size() - 1)) + " " + *clock;
}

// "ten hours five minutes and thirty seconds", each unit in its number's number: "10:05:30".
std::optional<std::string> unitsClockForm(std::string_view rest, const ClockSuffix& suffix) {
    const auto words = wordsOf(rest);
    std::int64_t values[3] = {};
    std::size_t from = 0;
    constexpr std::string_view units[3][2] = {{"hour", "hours"}, {"minute", "minutes"}, {"second", "seconds"}};
    for (std::size_t index = 0; index < 3; ++index) {
        if (index == 2) {
            if (from >= words.size() || words[from] != "and") return std::nullopt;
            ++from;
        }
        std::size_t unitAt = from;
        while (unitAt < words.size() && words[unitAt] != units[index][0] && words[unitAt] != units[index][1]) ++unitAt;
        if (unitAt == words.size() || unitAt == from) return std::nullopt;
        const auto value = words_to_int64(joinedWords(std::span(words).subspan(from, unitAt - from)));
        const std::int64_t limit = index == 0 ? 24 : 60;
        if (!value || *value < 0 || *value >= limit || words[unitAt] != units[index][*value == 1 ? 0 : 1]) return std::nullopt;
        values[index] = *value;
        from = unitAt + 1;
    }
    if (from != words.size()) return std::nullopt;
    std::string clock = format_clock(values[0], values[1], "", "") + ":";
    appendTwoDigits(clock, values[2]);
    for (const auto part : {std::string_view(suffix.marker), std::string_view(suffix.zone)})
        if (!part.empty()) clock += " " + std::string(part);
    return clock;
}

}  // namespace

std::string format_clock(std::int64_t hour, std::int64_t minute, std::string_view marker, std::string_view zone) {
    std::string out;
    appendTwoDigits(out, hour);
    out.push_back(':');
    appendTwoDigits(out, minute);
    for (const auto part : {marker, zone}) {
        if (part.empty()) continue;
        out.push_back(' ');
        out += part;
    }
    return out;
}

namespace time {

std::optional<std::string> parse(std::string_view text) {
    const CasedText span(trimmedText(text));
    std::string rest;
    const ClockSuffix suffix = takeClockSuffix(span, rest);
    bool quarterTo = false;
    if (const auto clock = phraseClock(rest, quarterTo)) return clockText(*clock, suffix);
    if (!quarterTo) {
        if (auto time = minutesToForm(rest, span, suffix)) return time;
    }
    if (auto time = atClockForm(span, rest, suffix)) return time;
    if (auto time = unitsClockForm(rest, suffix)) return time;
    return hourAndMinutesForm(rest, suffix);
}

}  // namespace time
}  // namespace textnorm::itn::en
