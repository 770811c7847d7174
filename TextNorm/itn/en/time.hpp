#pragma once
// Spoken clock times, the whole span one time: "seven thirty p m" is written "07:30 p.m.",
// "quarter to eight" "07:45", "half past ten in the evening" "10:30 p.m.", "nine a m g m t"
// "09:00 a.m. gmt". A time zone keeps the case it was typed in, without its spaces; "a m" and "p
// m" typed in capitals give "A.M." and "P.M.". Hours ten to twelve with two-digit minutes ("ten
// thirty") are too often other things to be read as a time without a day period, a zone, or an
// "at" before them ("at ten thirty" is written "at 10:30").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en {
namespace time {

std::optional<std::string> parse(std::string_view text);

}  // namespace time

// Hour and minute zero-padded to two digits and joined by ":", then the marker ("a.m.") and the
// zone, each after one space when it is not empty.
std::string format_clock(std::int64_t hour, std::int64_t minute, std::string_view marker, std::string_view zone);

}  // namespace textnorm::itn::en
