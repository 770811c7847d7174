#pragma once
// User-visible texts put spoken phrases in curly double quotes: “power send”.
#include <string>
#include <string_view>

namespace quendra {

inline std::string curlyQuoted(std::string_view text) { return "“" + std::string(text) + "”"; }

}  // namespace quendra
