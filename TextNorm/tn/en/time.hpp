#pragma once
// The time pass: one whole clock time with an optional a.m./p.m. marker and time zone. "5:30"
// gives "five thirty", "5:05 pm" "five oh five PM", "12:00" "twelve o'clock", "3pm" "three PM",
// "10.30am" "ten thirty AM", "12:30 EST" "twelve thirty EST", "1:02:03" "one hour two minutes and
// three seconds". Without a colon a marker is needed ("10.30" is no time).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::time {

std::optional<std::string> parse(std::string_view text);

// Hour and minute as spoken: "seven oh five", "five thirty", "five o'clock" (or "five" without
// `say_oclock`).
std::string time_words(std::uint32_t hour, std::uint32_t minute, bool say_oclock);

}  // namespace textnorm::tn::en::time
