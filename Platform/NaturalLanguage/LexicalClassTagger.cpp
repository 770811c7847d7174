#include "Platform/NaturalLanguage/LexicalClassTagger.hpp"

#include <array>
#include <utility>

namespace naturallanguage {

std::optional<LexicalClass> lexicalClassNamed(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, LexicalClass>, 13> names = {{
        {"noun", LexicalClass::noun},
        {"verb", LexicalClass::verb},
        {"adjective", LexicalClass::adjective},
        {"adverb", LexicalClass::adverb},
        {"pronoun", LexicalClass::pronoun},
        {"determiner", LexicalClass::determiner},
        {"particle", LexicalClass::particle},
        {"preposition", LexicalClass::preposition},
        {"number", LexicalClass::number},
        {"conjunction", LexicalClass::conjunction},
        {"interjection", LexicalClass::interjection},
        {"punctuation", LexicalClass::punctuation},
        {"otherWord", LexicalClass::otherWord},
    }};
    for (const auto& [spelled, lexicalClass] : names)
        if (spelled == name) return lexicalClass;
    return std::nullopt;
}

void TableLexicalClassTagger::add(std::string word, LexicalClass lexicalClass) { words_[std::move(word)] = lexicalClass; }

std::optional<LexicalClass> TableLexicalClassTagger::lexicalClassAt(std::string_view text, std::size_t offset) const {
    if (offset >= text.size()) return std::nullopt;
    const std::size_t end = text.find_first_of(" \t\n\r\f\v", offset);
    const auto found = words_.find(text.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset));
    if (found == words_.end()) return std::nullopt;
    return found->second;
}

}  // namespace naturallanguage
