#pragma once
// Dates and numbers in a locale's own style (ICU): a date through the locale's best pattern for
// a skeleton ("dMMMjjmm": day, short month, hour in the locale's hour cycle, minute) or a fixed
// pattern, a whole
// number in decimal style with the locale's grouping ("en_US": 1,234).
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Dates.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The user's formatting locale as ICU names it ("de_DE"): LC_ALL, LC_TIME, then LANG; "en_US"
// for none, "C" or "POSIX".
std::string currentFormattingLocale();

// The name of a language ("de") in a locale ("German" in "en_US"); nothing when the locale's
// data has no name for it.
std::optional<std::string> languageDisplayName(std::string_view languageCode, std::string_view locale);

// Nothing when the locale or the skeleton cannot make a pattern.
std::optional<std::string> formatDateSkeleton(Date date, std::string_view skeleton, std::string_view locale,
                                              const TimeZone& timeZone);
// The date in the locale's medium relative style ("Today", "Yesterday", else "8 Nov 2026") and
// the time in its short style, joined as the locale joins them; nothing when the locale has no
// such format.
std::optional<std::string> formatRelativeDateShortTime(Date date, std::string_view locale, const TimeZone& timeZone);
// How long ago `date` was, seen from `now`, in the locale's words with named phrases and full
// unit words ("now", "5 minutes ago", "yesterday", "3 days ago", "last week"), in the largest
// whole unit (seconds to years); a date after `now` reads ahead ("in 2 hours"). Nothing when the
// locale has no such format.
std::optional<std::string> formatRelativeToNow(Date date, Date now, std::string_view locale);
// A fixed ICU pattern ("d MMM") in the given locale, whatever the user's: "5 Nov" for "d MMM" in "en".
// Nothing when the locale or the pattern cannot make a format.
std::optional<std::string> formatDatePattern(Date date, std::string_view pattern, std::string_view locale,
                                             const TimeZone& timeZone);
// Nothing when the locale has no number format.
std::optional<std::string> formatDecimal(int64_t value, std::string_view locale);

}  // namespace foundation
