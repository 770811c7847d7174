/*
 * Works on a lower-cased copy and strips it from the end: first the time zone, then the a.m./p.m.
 * marker, until only the clock time is left. A colon sends that rest to colonTime; without one it
 * is read by markedTime, and only if a marker was found. The zone must go first because it is
 * written last. The spoken suffixes are put back in the written order, marker and then zone.
 */
#include "TextNorm/tn/en/time.hpp"

#include "TextNorm/tn/en/mod.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <vector>

namespace textnorm::tn::en::time {
namespace {

// The written form must be lower case, as it is compared with lower-cased text.
struct Suffix {
    std::string_view written, spoken;
};
// Dotted zones are tried before the plain ones, the longer markers before the shorter.
constexpr std::array<Suffix, 12> ZONES = {{
    {"e.s.t", "EST"}, {"p.s.t", "PST"}, {"c.s.t", "CST"}, {"m.s.t", "MST"}, {"g.m.t", "GMT"}, {"u.t.c", "UTC"},
    {"est", "EST"}, {"pst", "PST"}, {"cst", "CST"}, {"mst", "MST"}, {"gmt", "GMT"}, {"utc", "UTC"},
}};
constexpr std::array<Suffix, 6> MARKERS = {{
    {"a.m.", "AM"}, {"p.m.", "PM"}, {"a.m", "AM"}, {"p.m", "PM"}, {"am", "AM"}, {"pm", "PM"},
}};

// The spoken form of the suffix that ends the text, which loses it.
template <std::size_t count>
std::optional<std::string_view> takeSuffix(std::string& text, const std::array<Suffix, count>& suffixes) {
    for (const auto& suffix : suffixes)
        if (text.ends_with(suffix.written)) {
            text.erase(text.size() - suffix.written.size());
            // The returned view points into the constant table and not into the text, so the
            // erasure doesn't touch it.
            return suffix.spoken;
        }
    return std::nullopt;
}

std::optional<std::uint32_t> parse_time_number(std::string_view text) {
    // Trimming each number is what lets "12 : 30" through.
    return parse_uint32(unicode::trimmedWhitespace(text));
}

std::string counted(std::uint32_t n, std::string_view unit) {
    return number_to_words(n) + " " + std::string(unit) + (n == 1 ? "" : "s");
}

std::optional<std::string> colonTime(std::string_view text, bool marked) {
    std::vector<std::uint32_t> pieces;
    for (std::size_t start = 0;;) {
        const auto colon = text.find(':', start);
        // After the last colon npos serves as the length, which takes all the rest.
        const auto piece = parse_time_number(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
        if (!piece) return std::nullopt;
        pieces.push_back(*piece);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    // The number of pieces decides: two are a clock time, three are hours, minutes and seconds,
    // any other count is nothing. Values are checked but not widths, so "7:5" reads like "7:05". A
    // marker suppresses "o'clock": "12:00 pm" is "twelve PM".
    if (pieces.size() == 2 && pieces[0] <= 23 && pieces[1] <= 59) return time_words(pieces[0], pieces[1], !marked);
    if (pieces.size() == 3 && pieces[0] <= 23 && pieces[1] <= 59 && pieces[2] <= 59)
        return counted(pieces[0], "hour") + " " + counted(pieces[1], "minute") + " and " + counted(pieces[2], "second");
    return std::nullopt;
}

// "10.30" or "5" before a marker.
std::optional<std::string> markedTime(std::string_view text) {
    if (const auto point = text.find('.'); point != std::string_view::npos) {
        const auto hour = parse_time_number(text.substr(0, point));
        const auto minute = parse_time_number(text.substr(point + 1));
        if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
        return time_words(*hour, *minute, false);
    }
    const auto hour = parse_time_number(text);
    // Hours up to 23 pass even with a marker, so "13 pm" gives "thirteen PM".
    if (!hour || *hour > 23) return std::nullopt;
    return number_to_words(*hour);
}

}  // namespace

// Checks no ranges; the callers above do so first. Minute 0 is dropped or becomes "o'clock", 5
// gives "oh five" and 30 just "thirty".
std::string time_words(std::uint32_t hour, std::uint32_t minute, bool say_oclock) {
    const auto words = number_to_words(hour);
    if (minute == 0) return say_oclock ? words + " o'clock" : words;
    return words + (minute < 10 ? " oh " : " ") + number_to_words(minute);
}

std::optional<std::string> parse(std::string_view text) {
    auto lower = unicode::lowercased(unicode::trimmedWhitespace(text));
    const auto zone = takeSuffix(lower, ZONES);
    // Taking the zone off "5 p.m. est" leaves a final space, which would hide the marker from the
    // suffix test.
    lower = unicode::trimmedWhitespace(lower);
    const auto marker = takeSuffix(lower, MARKERS);
    const auto time = unicode::trimmedWhitespace(lower);
    std::optional<std::string> words;
    if (time.find(':') != std::string::npos) words = colonTime(time, marker.has_value());
    else if (marker) words = markedTime(time);
    if (!words) return std::nullopt;
    if (marker) *words += " " + std::string(*marker);
    if (zone) *words += " " + std::string(*zone);
    return words;
}

}  // namespace textnorm::tn::en::time
