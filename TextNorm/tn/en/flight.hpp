#pragma once
// The pass of flight numbers after the word that names them: "flight", then "is", "was",
// "number" or "no." or nothing, then an airline's two-letter code and the flight's number of one
// to four digits, apart ("the flight is UA 857"). The code and the number are read as the serial
// pass reads them written together ("UA857"): the letters as written, one or two digits or a
// round number as a number, longer numbers digit by digit: "flight is UA eight five seven".
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::flight {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::flight
