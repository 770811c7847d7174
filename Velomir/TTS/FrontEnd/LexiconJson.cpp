/*
 * Turns one parsed JSON member into a word map, checking the type at every level itself so that an
 * error names the member and, below it, the word.
 */
#include "Velomir/TTS/FrontEnd/LexiconJson.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velomir {

WordPhonemes decodedWordPhonemes(const nlohmann::json& member, const std::string& name) {
    if (!member.is_object()) throw std::runtime_error("\"" + name + "\" is not an object");
    WordPhonemes words;
    words.reserve(member.size());
    for (const auto& [word, tokens] : member.items()) {
        if (!tokens.is_array()) throw std::runtime_error("\"" + word + "\" in \"" + name + "\" is not an array");
        std::vector<std::string> texts;
        texts.reserve(tokens.size());
        for (const auto& token : tokens) {
            // One bad token rejects the whole member: ["k", 7] throws at the 7, and the words read
            // so far are dropped.
            if (!token.is_string()) throw std::runtime_error("\"" + word + "\" in \"" + name + "\" holds a non-text");
            texts.push_back(token.get<std::string>());
        }
        words.emplace(word, std::move(texts));
    }
    return words;
}

}  // namespace velomir
