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
// Accepts "YYYY-MM-DDTHH:MM:SS[.fff][Z|+HH:MM|-HH:MM]" within the stored range below; nothing for
// any other text.
std::optional<Date> parseISO8601(std::string_view text);
// Seconds since 2001-01-01 00:00:00 UTC, the form the data files store dates in.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;
// The dates a data file may hold: 1900-01-01 to 2200-01-01 UTC in reference seconds, far inside
// what a Date holds (nanoseconds in 64 bits: about the years 1678 to 2262). Readers refuse
// others as undecodable.
inline constexpr double kEarliestStoredDate = -3187296000.0;
inline constexpr double kLatestStoredDate = 6279811200.0;
double timeIntervalSinceReferenceDate(Date date);
// Outside the stored range the date is clamped to its nearer end; NaN gives the reference date.
Date dateFromTimeIntervalSinceReferenceDate(double seconds);
// The local time of day as "HH:mm:ss.SSS" (24-hour clock, milliseconds).
std::string localTimeOfDay(Date date);

}  // namespace foundation
