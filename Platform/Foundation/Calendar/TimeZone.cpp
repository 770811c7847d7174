#include "Platform/Foundation/Calendar/TimeZone.hpp"

#include "Platform/Foundation/Calendar/IcuTimeZone.hpp"

#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace foundation {
namespace {

bool isKnown(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID);
}

}  // namespace

std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone) {
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
    if (!zone || !isKnown(*zone)) return std::nullopt;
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

}  // namespace foundation
