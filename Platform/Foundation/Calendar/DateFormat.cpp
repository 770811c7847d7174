/*
 * Writes a date as UTF-8 text with an ICU formatter built afresh for each call, so calls share no
 * formatter. The pattern is compiled first, then the day-period symbols and the zone are put in,
 * and only then is the date formatted. A pattern ICU rejects gives an empty string.
 */
#include "Platform/Foundation/Calendar/DateFormat.hpp"

#include "Platform/Foundation/Calendar/IcuTimeZone.hpp"

#include <memory>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>

namespace foundation {
namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

std::string formatDate(Date date, std::string_view pattern, const TimeZone& timeZone,
                       std::string_view am, std::string_view pm) {
    using namespace std::chrono;
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(unicode(pattern), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return {};
    auto symbols = std::make_unique<icu::DateFormatSymbols>(*format.getDateFormatSymbols());
    const icu::UnicodeString dayPeriods[2] = {unicode(am), unicode(pm)};
    symbols->setAmPmStrings(dayPeriods, 2);
    // Both adopt calls take ownership, hence the release() on each pointer.
    format.adoptDateFormatSymbols(symbols.release());
    format.adoptTimeZone(icuTimeZone(timeZone).release());
    icu::UnicodeString text;
    // UDate counts milliseconds from 1970; floor rounds toward the past, so half a millisecond
    // before the epoch becomes -1, not 0.
    format.format(static_cast<UDate>(floor<milliseconds>(date.time_since_epoch()).count()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace foundation
