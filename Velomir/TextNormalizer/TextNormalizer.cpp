#include "Velomir/TextNormalizer/TextNormalizer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "TextNorm/lib/textnorm.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace velomir {
namespace {

constexpr std::array<std::string_view, 9> PROTECTED_WORDS = {"period", "dash", "colon", "pipe", "slash",
                                                             "dot",    "plus", "hash",  "percent"};

bool isProtected(std::string_view piece) {
    const std::string lower = unicode::lowercased(piece);
    for (const std::string_view word : PROTECTED_WORDS)
        if (lower == word) return true;
    return false;
}

// The library's string copied and released; nothing for NULL.
std::optional<std::string> taken(char* result) {
    if (!result) return std::nullopt;
    std::unique_ptr<char, void (*)(char*)> owned(result, nemo_free_string);
    return std::string(owned.get());
}

// The text up to its first NUL, as the library sees it.
std::string cString(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

bool isContentClass(naturallanguage::LexicalClass lexicalClass) {
    using enum naturallanguage::LexicalClass;
    return lexicalClass == noun || lexicalClass == verb || lexicalClass == adjective || lexicalClass == adverb;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TextNormalizer& TextNormalizer::shared() {
    static const naturallanguage::NullLexicalClassTagger systemTagger;
    static TextNormalizer instance(systemTagger);
    return instance;
}

// The library function's result for the text, or the text when it gives none.
std::string TextNormalizer::callNative(std::string_view text, char* (*function)(const char*)) {
    const std::string input = cString(text);
    return taken(function(input.c_str())).value_or(std::string(text));
}

std::string TextNormalizer::normalize(std::string_view text) const { return callNative(text, nemo_normalize); }
std::string TextNormalizer::tnNormalize(std::string_view text) const { return callNative(text, nemo_tn_normalize); }
std::string TextNormalizer::tnNormalizeSentence(std::string_view text) const { return callNative(text, nemo_tn_normalize_sentence); }

TextNormalizer::MaskedText TextNormalizer::protectWords(std::string_view text) const {
    // Each piece with its byte offset: a word said twice is tagged where it stands each time.
    struct Piece {
        std::string_view word;
        std::size_t offset;
    };
    std::vector<Piece> pieces;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) pieces.push_back({text.substr(start, end - start), start});
        start = end + 1;
    }
    MaskedText masked{std::string(text), {}};
    if (std::none_of(pieces.begin(), pieces.end(), [](const Piece& piece) { return isProtected(piece.word); }))
        return masked;

    masked.text.clear();
    char32_t nextPlaceholder = 0xE000;
    for (const auto& [piece, offset] : pieces) {
        if (!masked.text.empty()) masked.text += ' ';
        const bool asked = isProtected(piece) && pieces.size() > 1;
        const auto lexicalClass = asked ? tagger_.lexicalClassAt(text, offset) : std::nullopt;
        if (!lexicalClass || !isContentClass(*lexicalClass) || nextPlaceholder > 0xF8FF) {
            masked.text += piece;
            continue;
        }
        std::string placeholder;
        unicode::appendUTF8(placeholder, nextPlaceholder++);
        masked.text += placeholder;
        masked.placeholders.emplace(placeholder, std::string(piece));
    }
    return masked;
}

std::string TextNormalizer::maskedSentence(std::string_view text, std::uint32_t maxSpanTokens) const {
    const MaskedText masked = protectWords(cString(text));
    auto result = taken(maxSpanTokens == 0 ? nemo_normalize_sentence(masked.text.c_str())
                                           : nemo_normalize_sentence_with_options(masked.text.c_str(), 0, maxSpanTokens, 0));
    if (!result) return std::string(text);
    for (const auto& [placeholder, word] : masked.placeholders) replaceAll(*result, placeholder, word);
    return *result;
}

std::string TextNormalizer::normalizeSentence(std::string_view text) const { return maskedSentence(text, 0); }

std::string TextNormalizer::normalizeSentence(std::string_view text, std::uint32_t maxSpanTokens) const {
    return maskedSentence(text, maxSpanTokens);
}

ASRResult TextNormalizer::normalize(const ASRResult& result) const {
    std::string text = normalizeSentence(result.text);
    if (text == result.text) return result;
    ASRResult rewritten = result;
    rewritten.text = std::move(text);
    rewritten.performanceMetrics.reset();
    return rewritten;
}

void TextNormalizer::addRule(std::string_view spoken, std::string_view written) const {
    nemo_add_rule(cString(spoken).c_str(), cString(written).c_str());
}

bool TextNormalizer::removeRule(std::string_view spoken) const { return nemo_remove_rule(cString(spoken).c_str()); }

void TextNormalizer::clearRules() const { nemo_clear_rules(); }

std::uint32_t TextNormalizer::ruleCount() const { return static_cast<std::uint32_t>(nemo_rule_count() & 0xFFFFFFFFu); }

std::optional<std::string> TextNormalizer::version() const {
    const char* version = nemo_version();
    if (!version) return std::nullopt;
    return std::string(version);
}

}  // namespace velomir
