#pragma once
// A recognizer's token pieces by token id, as its vocabulary file lists them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velomir {

using TokenVocabulary = std::unordered_map<std::int64_t, std::string>;

// A vocabulary key read as a token id: an optional "+" or "-" and then decimal digits only,
// within the signed 64-bit range; nothing for any other text.
std::optional<std::int64_t> parseTokenId(std::string_view key);

}  // namespace velomir
