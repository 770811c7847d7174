#pragma once
// Spoken street addresses back in writing: a house number said as a year is said ("one twenty
// three", "twenty seven eighty eight", "twelve"), an optional compass direction, one to three
// street words (capitalized names or spoken ordinals) and a street type, as the written-to-spoken
// address pass says them. "one twenty three Main Street" gives "123 Main Street", "twelve South
// first Street" "12 South 1st Street", "lives at twelve Elm Street" "lives at 12 Elm Street". A
// street's spoken ordinal of several words is one ordinal, and a tens word before an ordinal is
// the ordinal's, never the house number's: "fifty five west twenty third street" gives "55 west
// 23rd street", and "forty second street" has no house number, so it is no address here (the
// ordinal pass writes "42nd street"). The words before the house number stay as they are; the
// words must end with the street type, and what follows it (the city, the state) is the sentence's.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::address {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::itn::en::address
