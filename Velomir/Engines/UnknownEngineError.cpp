/*
 * Builds the whole error text before the base class is constructed, copying the viewed names into
 * it, so the exception does not depend on the caller's strings.
 */
#include "Velomir/Engines/UnknownEngineError.hpp"

#include <string>

namespace velomir {

namespace {

std::string unknownEngineText(std::string_view kind, std::string_view name, std::span<const std::string_view> known) {
    std::string text = "unknown " + std::string(kind) + " '" + std::string(name) + "' (known:";
    // Names "a" and "b" give "(known: a, b)"; an empty list gives "(known:)".
    for (std::size_t i = 0; i < known.size(); ++i) text += (i == 0 ? " " : ", ") + std::string(known[i]);
    return text + ")";
}

}  // namespace

UnknownEngineError::UnknownEngineError(std::string_view kind, std::string_view name, std::span<const std::string_view> known)
    : std::invalid_argument(unknownEngineText(kind, name, known)) {}

}  // namespace velomir
