#pragma once
// A time zone by its time zone database name ("UTC", "Europe/Berlin"), backed by ICU.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class TimeZone {
public:
    // Nothing for a name the database does not know.
    static std::optional<TimeZone> named(std::string_view identifier);
    static TimeZone utc();
    // The user's zone: TZ when set, else the system's; UTC when neither names a known zone.
    static TimeZone current();

    const std::string& identifier() const noexcept { return identifier_; }
    bool operator==(const TimeZone&) const = default;

private:
    explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string identifier_;
};

}  // namespace foundation
