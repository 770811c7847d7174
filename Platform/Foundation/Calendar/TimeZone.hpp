#pragma once
// A time zone by its time zone database name ("UTC", "Europe/Berlin") or a fixed offset from
// GMT, backed by ICU.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/Dates.hpp"

namespace foundation {

class TimeZone {
public:
    // Nothing for a name the database does not know.
    static std::optional<TimeZone> named(std::string_view identifier);
    static TimeZone utc();
    // The user's zone: TZ when set, else the system's; UTC when neither names a known zone.
    static TimeZone current();
    // A zone that is always `seconds` ahead of GMT (negative: behind), named as ICU names such
    // zones ("GMT+05:30"); nothing beyond 18 hours either way.
    static std::optional<TimeZone> fixedOffset(int seconds);
    // The zone a common abbreviation stands for ("JST" Asia/Tokyo, "EST" and "EDT"
    // America/New_York); nothing for one the table lacks.
    static std::optional<TimeZone> abbreviated(std::string_view abbreviation);
    // The table of common abbreviations and the zones they name, 36 rows.
    static const std::map<std::string, std::string, std::less<>>& abbreviationDictionary();

    // How far ahead of GMT the zone is at `date`, daylight-saving time included.
    int secondsFromGMT(Date date) const;
    // The zone's short name at `date` in US English ("EST", "EDT", "UTC"; "GMT+9" for a zone
    // without a common one), as ICU's "z" pattern writes it.
    std::string abbreviation(Date date) const;

    const std::string& identifier() const noexcept { return identifier_; }
    bool operator==(const TimeZone&) const = default;

private:
    explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string identifier_;
};

}  // namespace foundation
