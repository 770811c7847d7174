#pragma once
// Spelled letters joined to a spoken number ("m p three" is written "mp3", "X eleven" "X11"),
// and a cardinal that carries trailing punctuation read with the punctuation set apart
// ("twenty five," is "25 ,").
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::word {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::itn::en::word
