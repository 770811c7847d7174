#pragma once
// Words with their phoneme tokens, as the pronunciation lexicons hold them.
#include <string>
#include <unordered_map>
#include <vector>

namespace velomir {

using WordPhonemes = std::unordered_map<std::string, std::vector<std::string>>;

}  // namespace velomir
