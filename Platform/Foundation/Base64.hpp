#pragma once
// Base64 (RFC 4648, the standard alphabet with "=" padding), decoded strictly: no blanks, line
// breaks or other characters outside the alphabet, the length a multiple of four, padding only at
// the end and no stray bits in the last group. Keys and signatures are read this way.
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

std::string base64Encoded(std::string_view bytes);
// The decoded bytes; nothing for text that is not strict Base64.
std::optional<std::string> base64Decoded(std::string_view text);

}  // namespace foundation
