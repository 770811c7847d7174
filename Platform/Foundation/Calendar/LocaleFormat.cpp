/*
 * Turns dates, time spans, language codes and whole numbers into text in a named locale, building
 * the ICU formatter anew on each call. Skeletons are first resolved to a pattern and then share
 * one path with fixed patterns, while the relative styles use ICU's own relative formatters. ICU
 * failures that are detected come back as an empty optional, not as an exception. The locale is a
 * parameter throughout; only the environment lookup reads process state, and the formatters do not
 * call it themselves.
 */
#include "Platform/Foundation/Calendar/LocaleFormat.hpp"

#include "Platform/Foundation/Calendar/IcuTimeZone.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>

namespace foundation {
namespace {

icu::UnicodeString localeUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// icu::Locale reads a null-terminated name, which a string_view need not be, so the name is copied
// first.
icu::Locale locale(std::string_view name) { return icu::Locale(std::string(name).c_str()); }

// Last step for both skeletons and fixed patterns: compiles the pattern, sets the zone, then
// formats. The zone must be set before format(), or the text would show the clock of ICU's default
// zone.
std::optional<std::string> formatWithPattern(Date date, const icu::UnicodeString& pattern, const icu::Locale& where,
                                             const TimeZone& timeZone) {
    using namespace std::chrono;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return std::nullopt;
    format.adoptTimeZone(icuTimeZone(timeZone).release());
    icu::UnicodeString text;
    format.format(static_cast<UDate>(floor<milliseconds>(date.time_since_epoch()).count()), text);
    return utf8(text);
}

}  // namespace

// Cuts the encoding and modifier off the first variable that is set, so "de_DE.UTF-8" and
// "de_DE@euro" both give "de_DE".
std::string currentFormattingLocale() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        // Unset and empty variables are passed over alike, and the next one is tried.
        if (!value || !*value) continue;
        std::string name(value);
        name = name.substr(0, name.find_first_of(".@"));
        // "C.UTF-8" has become "C" by now. This ends the search instead of trying the next
        // variable: LC_ALL=C gives "en_US" even when LANG is "de_DE.UTF-8".
        if (name == "C" || name == "POSIX" || name.empty()) break;
        return name;
    }
    return "en_US";
}

std::optional<std::string> formatDateSkeleton(Date date, std::string_view skeleton, std::string_view localeName,
                                              const TimeZone& timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale where = locale(localeName);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return std::nullopt;
    // A skeleton says which fields to show, not their order or punctuation: "dMMMyyyy" becomes a
    // pattern that writes "Nov 5, 2026" in en_US.
    icu::UnicodeString pattern = generator->getBestPattern(localeUnicode(skeleton), status);
    if (U_FAILURE(status)) return std::nullopt;
    return formatWithPattern(date, pattern, where, timeZone);
}

std::optional<std::string> formatDatePattern(Date date, std::string_view pattern, std::string_view localeName,
                                             const TimeZone& timeZone) {
    return formatWithPattern(date, localeUnicode(pattern), locale(localeName), timeZone);
}

std::optional<std::string> formatRelativeDateShortTime(Date date, std::string_view localeName,
                                                       const TimeZone& timeZone) {
    using namespace std::chrono;
    // This factory takes no status and reports failure by a null pointer. The relative style
    // measures "Today" against the system clock, not against a time passed in.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, locale(localeName)));
    if (!format) return std::nullopt;
    format->adoptTimeZone(icuTimeZone(timeZone).release());
    UErrorCode status = U_ZERO_ERROR;
    // A line of its own: "Today", not the mid-sentence "today".
    format->setContext(UDISPCTX_CAPITALIZATION_FOR_STANDALONE, status);
    icu::UnicodeString text;
    format->format(static_cast<UDate>(floor<milliseconds>(date.time_since_epoch()).count()), text);
    return utf8(text);
}

std::optional<std::string> formatRelativeToNow(Date date, Date now, std::string_view localeName) {
    using namespace std::chrono;
    // Negative for a date in the past, the sign ICU expects for "ago".
    const double seconds = duration<double>(date - now).count();
    // Ordered from longest to shortest, so the first length that fits is the largest unit. Years
    // and months have fixed lengths of 365 and 30 days and ignore the calendar.
    static const struct {
        double length;
        URelativeDateTimeUnit unit;
    } units[] = {{365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH},
                 {7.0 * 86400, UDAT_REL_UNIT_WEEK},   {86400, UDAT_REL_UNIT_DAY},
                 {3600, UDAT_REL_UNIT_HOUR},          {60, UDAT_REL_UNIT_MINUTE}};
    double offset = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& candidate : units)
        if (std::abs(seconds) >= candidate.length) {
            // Truncation drops the started unit in both directions: 10805 seconds ago is -10805 /
            // 3600 = -3.001, which becomes -3, "3 hours ago".
            offset = std::trunc(seconds / candidate.length);
            unit = candidate.unit;
            break;
        }
    // Under a minute is "now", as a clock-reading person would say it.
    if (unit == UDAT_REL_UNIT_SECOND) offset = 0;
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(locale(localeName), nullptr, UDAT_STYLE_LONG,
                                          UDISPCTX_CAPITALIZATION_FOR_MIDDLE_OF_SENTENCE, status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text;
    // format() uses a named phrase where the locale has one, so -1 day reads "yesterday" and 0
    // seconds "now"; other offsets are written with their number.
    format.format(offset + 0.0, unit, text, status);
    if (U_FAILURE(status)) return std::nullopt;
    return utf8(text);
}

std::optional<std::string> languageDisplayName(std::string_view languageCode, std::string_view localeName) {
    if (languageCode.empty()) return std::nullopt;
    icu::UnicodeString name;
    locale(languageCode).getDisplayLanguage(locale(localeName), name);
    std::string text = utf8(name);
    // ICU hands back the code itself when it has no name for the language, so text equal to the
    // code means no name was found.
    if (text.empty() || text == languageCode) return std::nullopt;
    return text;
}

std::optional<std::string> formatDecimal(int64_t value, std::string_view localeName) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale(localeName), status));
    if (U_FAILURE(status) || !format) return std::nullopt;
    icu::UnicodeString text;
    // The 64-bit overload keeps every digit; a double would lose some above 2^53.
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

}  // namespace foundation
