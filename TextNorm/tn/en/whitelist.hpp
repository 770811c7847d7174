#pragma once
// The pass of known abbreviations and dotted initials: "Dr." gives "doctor", "e.g." "for
// example", "401(k)" "four oh one k" (written forms match exactly, letter case included), and
// dotted capital initials close up so that they are spelled as one acronym ("U.S.A": "USA").
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::whitelist {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::whitelist
