#pragma once
// Dates as text with an ICU date pattern ("yyyy-MM-dd HH:mm") in the en_US_POSIX locale, so the
// text is the same on every machine whatever the user's locale.
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Dates.hpp"

#include <string>
#include <string_view>

namespace foundation {

// `am` and `pm` replace the locale's day-period symbols of the pattern letter "a".
std::string formatDate(Date date, std::string_view pattern, const TimeZone& timeZone,
                       std::string_view am = "AM", std::string_view pm = "PM");

}  // namespace foundation
