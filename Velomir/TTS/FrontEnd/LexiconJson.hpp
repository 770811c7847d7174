#pragma once
// The shape the pronunciation lexicons share: a member mapping words to arrays of phoneme tokens.
// The package's own reader (hidden, not installed): the lexicon readers call it.
#include "Velomir/TTS/FrontEnd/WordPhonemes.hpp"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace velomir {

#pragma GCC visibility push(hidden)
// `member` (named `name` in the errors) as words with their tokens. Throws std::runtime_error
// when it is not an object whose every value is an array of texts.
WordPhonemes decodedWordPhonemes(const nlohmann::json& member, const std::string& name);
#pragma GCC visibility pop

}  // namespace velomir
