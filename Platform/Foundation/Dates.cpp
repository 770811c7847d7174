/*
 * Converts a Date to and from ISO 8601 text and seconds counted from 2001, and formats the local
 * time of day. Both formatters split the date into whole seconds and milliseconds, rounding down,
 * because the C calendar calls take whole seconds. The parser reads fixed positions first, then an
 * optional fraction and a required zone, and turns the result into UTC. The parser and the number
 * reader share the stored range but treat it differently: the first refuses a date outside it, the
 * second clamps.
 */
#include "Platform/Foundation/Dates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace foundation {
namespace {

// Reads exactly count decimal digits, with no sign or space allowed, and checks the length itself,
// so callers may pass a position past the end. The value has a meaning only when the result is
// true.
bool digits(std::string_view text, size_t at, size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string iso8601UTC(Date date, bool fractionalSeconds) {
    using namespace std::chrono;
    auto millis = duration_cast<milliseconds>(date.time_since_epoch()).count();
    // Division truncates toward zero, so dates before 1970 are shifted to round down. For -1 ms,
    // (-1 - 999) / 1000 is -1 second and the fraction below becomes 999, giving 23:59:59.999
    // instead of a negative fraction.
    auto seconds = static_cast<time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    int fraction = static_cast<int>(millis - static_cast<long long>(seconds) * 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[64];
    if (fractionalSeconds)
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                      fraction);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                      parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<Date> parseISO8601(std::string_view text) {
    int year, month, day, hour, minute, second;
    // The length test comes first because the fixed indexes after it reach up to 18. The chain
    // stops at the first mismatch, so past it all six numbers have been set.
    if (text.size() < 19 || !digits(text, 0, 4, year) || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2, hour) ||
        text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second))
        return std::nullopt;
    // Digits cannot be negative, so the times need only an upper bound. Second 60 admits a leap
    // second, which the sum below carries into the next minute; the real length of the month is
    // checked later by ok().
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    size_t at = 19;
    long long nanos = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        size_t start = at;
        // The first digit counts 100,000,000 ns and each next one a tenth of that: ".123" gives
        // 123,000,000. After nine digits the scale is 0, so further digits are accepted but add
        // nothing.
        long long scale = 100000000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            nanos += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (at == text.size()) return std::nullopt;  // a time without a zone is ambiguous
    if (text[at] == 'Z' || text[at] == 'z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        int sign = text[at] == '+' ? 1 : -1;
        int offsetHours, offsetMinutes;
        if (!digits(text, at + 1, 2, offsetHours)) return std::nullopt;
        size_t minutesAt = at + 3;
        // The colon is optional, so "+02:00" and "-0500" both parse.
        if (minutesAt < text.size() && text[minutesAt] == ':') ++minutesAt;
        if (!digits(text, minutesAt, 2, offsetMinutes)) return std::nullopt;
        // The offset is how far the local time is ahead of UTC, so it is subtracted below: 16:51
        // at +02:00 (7200 s) becomes 14:51 UTC.
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        at = minutesAt + 2;
    } else {
        return std::nullopt;
    }
    // Text left after the zone makes the whole date invalid.
    if (at != text.size()) return std::nullopt;

    using namespace std::chrono;
    auto civil = year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                                std::chrono::day{unsigned(day)}};
    // Refuses days the month does not have, such as February 30, which passed the plain limit of
    // 31.
    if (!civil.ok()) return std::nullopt;
    auto result = sys_days{civil} + hours{hour} + minutes{minute} + seconds{second} -
                  seconds{offsetSeconds};
    // Checked in whole seconds, where nothing overflows: a Date of nanoseconds ends in 2262.
    const auto sinceReference = static_cast<double>(result.time_since_epoch().count()) - kReferenceDateUnixSeconds;
    if (sinceReference < kEarliestStoredDate || sinceReference > kLatestStoredDate) return std::nullopt;
    return time_point_cast<system_clock::duration>(result) +
           duration_cast<system_clock::duration>(nanoseconds{nanos});
}

std::string localTimeOfDay(Date date) {
    using namespace std::chrono;
    auto millis = duration_cast<milliseconds>(date.time_since_epoch()).count();
    // Rounds down as iso8601UTC does, so the milliseconds stay between 0 and 999 before 1970 too.
    auto seconds = static_cast<time_t>(millis >= 0 ? millis / 1000 : (millis - 999) / 1000);
    int fraction = static_cast<int>(millis - static_cast<long long>(seconds) * 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", parts.tm_hour, parts.tm_min,
                  parts.tm_sec, fraction);
    return text;
}

// Whole seconds and the fraction are converted apart, so a stored number reads back to the
// same date and that date writes back to the same number (a file rewritten again and again
// keeps its dates). The nanoseconds are split without multiplying, so no date overflows.
double timeIntervalSinceReferenceDate(Date date) {
    using namespace std::chrono;
    const int64_t nanos = duration_cast<nanoseconds>(date.time_since_epoch()).count();
    int64_t whole = nanos / 1000000000;
    int64_t fraction = nanos % 1000000000;
    // Keeps the fraction in 0 to 1 second for dates before 1970: -0.25 s becomes whole -1 and
    // fraction 0.75, the same split that floor gives when the number is read back.
    if (fraction < 0) {
        fraction += 1000000000;
        --whole;
    }
    return static_cast<double>(whole - static_cast<int64_t>(kReferenceDateUnixSeconds)) +
           static_cast<double>(fraction) / 1e9;
}

Date dateFromTimeIntervalSinceReferenceDate(double seconds) {
    using namespace std::chrono;
    // Must come before the clamp: comparisons with NaN are false, so it would pass through, and
    // converting it to an integer is undefined.
    if (std::isnan(seconds)) seconds = 0;
    seconds = std::clamp(seconds, kEarliestStoredDate, kLatestStoredDate);
    double whole = std::floor(seconds);
    // Rounding may give a full 1,000,000,000 ns; adding it to the whole seconds carries it over
    // correctly.
    auto fraction = nanoseconds(std::llround((seconds - whole) * 1e9));
    return Date(duration_cast<Date::duration>(
        std::chrono::seconds(static_cast<int64_t>(whole) + static_cast<int64_t>(kReferenceDateUnixSeconds)) + fraction));
}

}  // namespace foundation
