#pragma once
// The spoken name of one punctuation mark or symbol, said on its own, as the character: "question
// mark" is written "?", "open parenthesis" "(", "at sign" "@", "ellipsis" "...". The whole text
// must be the name, its words one space apart.
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::punctuation {

std::optional<std::string> parse(std::string_view text);

}  // namespace textnorm::itn::en::punctuation
