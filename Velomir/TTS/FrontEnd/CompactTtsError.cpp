/*
 * Joins an engine's name and the pieces of a description, adding up their lengths first so the
 * text need not grow.
 */
#include "Velomir/TTS/FrontEnd/CompactTtsError.hpp"

namespace velomir {

std::string compactTtsDescription(std::string_view engine, std::initializer_list<std::string_view> pieces) {
    std::size_t size = engine.size();
    for (const auto piece : pieces) size += piece.size();
    std::string text;
    text.reserve(size);
    text.append(engine);
    for (const auto piece : pieces) text.append(piece);
    return text;
}

}  // namespace velomir
