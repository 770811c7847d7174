#pragma once
// The shape the pronunciation lexicons share: a member mapping words to arrays of phoneme tokens.
#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace velomir {

using WordPhonemes = std::unordered_map<std::string, std::vector<std::string>>;

// `member` (named `name` in the errors) as words with their tokens. Throws std::runtime_error
// when it is not an object whose every value is an array of texts.
WordPhonemes decodedWordPhonemes(const nlohmann::json& member, const std::string& name);

}  // namespace velomir
