#pragma once
// What a factory raises for a name that none of its engines has: "unknown synthesizer 'x'
// (known: pocket, luxtts, ...)", the kind of engine and the names it knows in the text.
#include <span>
#include <stdexcept>
#include <string_view>

namespace velomir {

class UnknownEngineError : public std::invalid_argument {
public:
    UnknownEngineError(std::string_view kind, std::string_view name, std::span<const std::string_view> known);
};

}  // namespace velomir
