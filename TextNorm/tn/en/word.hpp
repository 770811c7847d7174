#pragma once
// The pass of one token mixing letters, digits and symbols: letters stay as written, digits are
// read one by one, each known symbol becomes its word. "AT&T" gives "AT and T", "C#" "C hash",
// "mp3" "mp three", "50%" "five zero percent". Without a symbol the token needs letters, digits
// and a lower-case letter ("ABC123" and "B2B" are left alone).
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::word {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::tn::en::word
