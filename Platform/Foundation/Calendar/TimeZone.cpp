/*
 * Keeps a time zone as nothing but its identifier and builds an ICU zone from that text whenever
 * an offset or a formatted date is needed. Names from callers or the host are checked against ICU
 * before a TimeZone is made, while the fixed names and computed offsets are built directly.
 * Abbreviations go through a table to a full name and then through the same check.
 */
#include "Platform/Foundation/Calendar/TimeZone.hpp"

#include "Platform/Foundation/Calendar/IcuTimeZone.hpp"

#include "Platform/Foundation/Calendar/DateFormat.hpp"

#include <cstdio>
#include <cstdlib>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace foundation {
namespace {

// ICU answers an unrecognized name with a placeholder zone that behaves like GMT, not with null,
// so the ID has to be compared to tell the two apart.
bool isKnown(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

UDate zoneIcuDate(Date date) {
    using namespace std::chrono;
    return static_cast<UDate>(floor<milliseconds>(date.time_since_epoch()).count());
}

}  // namespace

// Makes a new ICU object on each call and gives it to the caller, who can pass it on to a
// formatter that adopts it.
std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone) {
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
    if (!zone || !isKnown(*zone)) return std::nullopt;
    // The name is kept as the caller spelled it. Equality compares these names, so two names for
    // the same zone, such as "UTC" and "GMT", are not equal.
    return TimeZone(std::string(identifier));
}

TimeZone TimeZone::utc() { return TimeZone("UTC"); }

TimeZone TimeZone::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (!zone || !isKnown(*zone)) return utc();
    icu::UnicodeString id;
    zone->getID(id);
    std::string identifier;
    id.toUTF8String(identifier);
    return TimeZone(std::move(identifier));
}

// Writes the offset as an ICU custom zone name: 19800 seconds gives 19800 / 3600 = 5 hours and
// 1800 / 60 = 30 minutes, "GMT+05:30". Exactly 18 hours (64800) is accepted, 64860 is not.
std::optional<TimeZone> TimeZone::fixedOffset(int seconds) {
    constexpr int kMostSeconds = 18 * 3600;
    const int magnitude = std::abs(seconds);
    // ICU's custom zones count whole minutes.
    if (magnitude > kMostSeconds || magnitude % 60 != 0) return std::nullopt;
    // Zero gets the plain name, so it equals the zone that named("GMT") returns.
    if (seconds == 0) return TimeZone("GMT");
    char name[16];
    // The sign is written apart from the magnitude, so hours and minutes are never negative. The
    // result is always nine characters and fits the buffer.
    std::snprintf(name, sizeof name, "GMT%c%02d:%02d", seconds < 0 ? '-' : '+', magnitude / 3600,
                  magnitude % 3600 / 60);
    return TimeZone(name);
}

// Built on the first call and shared from then on. Standard and daylight names lead to the same
// zone, since the date and not the abbreviation decides the offset. The transparent std::less<>
// lets find() take a string_view without making a string.
const std::map<std::string, std::string, std::less<>>& TimeZone::abbreviationDictionary() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"UTC", "UTC"},
        {"GMT", "GMT"},
        {"JST", "Asia/Tokyo"},
        {"KST", "Asia/Seoul"},
        {"HKT", "Asia/Hong_Kong"},
        {"SGT", "Asia/Singapore"},
        {"PHT", "Asia/Manila"},
        {"ICT", "Asia/Bangkok"},
        {"WIB", "Asia/Jakarta"},
        {"IST", "Asia/Kolkata"},
        {"MSK", "Europe/Moscow"},
        {"CET", "Europe/Paris"},
        {"CEST", "Europe/Paris"},
        {"EET", "Europe/Athens"},
        {"EEST", "Europe/Athens"},
        {"WET", "Europe/Lisbon"},
        {"WEST", "Europe/Lisbon"},
        {"BST", "Europe/London"},
        {"EST", "America/New_York"},
        {"EDT", "America/New_York"},
        {"CST", "America/Chicago"},
        {"CDT", "America/Chicago"},
        {"MST", "America/Denver"},
        {"MDT", "America/Denver"},
        {"PST", "America/Los_Angeles"},
        {"PDT", "America/Los_Angeles"},
        {"AKST", "America/Anchorage"},
        {"AKDT", "America/Anchorage"},
        {"HST", "Pacific/Honolulu"},
        {"AEST", "Australia/Sydney"},
        {"AEDT", "Australia/Sydney"},
        {"ACST", "Australia/Adelaide"},
        {"ACDT", "Australia/Adelaide"},
        {"AWST", "Australia/Perth"},
        {"NZST", "Pacific/Auckland"},
        {"NZDT", "Pacific/Auckland"},
    };
    return table;
}

std::optional<TimeZone> TimeZone::abbreviated(std::string_view abbreviation) {
    auto found = abbreviationDictionary().find(abbreviation);
    if (found == abbreviationDictionary().end()) return std::nullopt;
    // named() checks the table's zone too, so a zone that ICU's data lacks gives nothing.
    return named(found->second);
}

int TimeZone::secondsFromGMT(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0, daylight = 0;
    // The false says that the date is in UTC, not local wall time. ICU returns both parts in
    // milliseconds: New York in July is (-18000000 + 3600000) / 1000 = -14400. A failure counts as
    // no offset.
    icuTimeZone(*this)->getOffset(zoneIcuDate(date), false, raw, daylight, status);
    return U_SUCCESS(status) ? (raw + daylight) / 1000 : 0;
}

std::string TimeZone::abbreviation(Date date) const { return formatDate(date, "z", *this); }

}  // namespace foundation
