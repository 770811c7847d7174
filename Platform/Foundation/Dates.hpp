#pragma once
// Date texts: ISO 8601 in UTC, and the local time of day used by log lines.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

using Date = std::chrono::system_clock::time_point;

// "2026-12-16T14:51:26Z"; with fractional seconds "2026-12-16T14:51:26.123Z".
std::string iso8601UTC(Date date, bool fractionalSeconds = false);
// Accepts "YYYY-MM-DDTHH:MM:SS[.fff][Z|+HH:MM|-HH:MM]"; nothing for any other text.
std::optional<Date> parseISO8601(std::string_view text);
// Seconds since 2001-01-01 00:00:00 UTC, the form the data files store dates in.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;
double timeIntervalSinceReferenceDate(Date date);
Date dateFromTimeIntervalSinceReferenceDate(double seconds);
// The local time of day as "HH:mm:ss.SSS" (24-hour clock, milliseconds).
std::string localTimeOfDay(Date date);

}  // namespace foundation
