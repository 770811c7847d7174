#pragma once
// The pass of United States street addresses: a house number read as a year is read, an
// optional compass direction (upper case), street words, a street type (any case) and, after a
// comma, the city, state and ZIP code. "123 Main St" gives "one twenty three Main Street", "42 N
// 5th Ave" "forty two North fifth Avenue", "1600 Elm Blvd, Springfield, IL 62704" "sixteen
// hundred Elm Boulevard, Springfield, Illinois six two seven zero four". Nothing may follow the
// street type but the comma part ("123 Main St Apt 4" is left alone).
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::address {

std::optional<std::string> parse(std::string_view text);

// Whether a word is a street type or a compass direction as the pass reads it ("Street",
// "Expressway"; "North", "Southwest"): the spoken-to-written address pass knows them so.
bool is_street_type_name(std::string_view word);
bool is_direction_name(std::string_view word);

}  // namespace textnorm::tn::en::address
