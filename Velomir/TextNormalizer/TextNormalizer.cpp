/*
 * Passes text to TextNormLibrary and substitutes the input when no result comes back. Sentence
 * normalization adds a round trip: protectWords swaps symbol words used as ordinary words for
 * private-use characters, the library rewrites the rest, and maskedSentence puts the words back.
 * The rule calls hold no state here; they go straight to the library, so all normalizers share one
 * set of rules.
 */
#include "Velomir/TextNormalizer/TextNormalizer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/TextNormLibrary.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace velomir {
namespace {

constexpr std::array<std::string_view, 9> PROTECTED_WORDS = {"period", "dash", "colon", "pipe", "slash",
                                                             "dot",    "plus", "hash",  "percent"};

// Ignores case but compares the whole piece: "Period" matches, "period." with its full stop does
// not.
bool isProtected(std::string_view piece) {
    const std::string lower = unicode::lowercased(piece);
    for (const std::string_view word : PROTECTED_WORDS)
        if (lower == word) return true;
    return false;
}

bool isContentClass(naturallanguage::LexicalClass lexicalClass) {
    using enum naturallanguage::LexicalClass;
    return lexicalClass == noun || lexicalClass == verb || lexicalClass == adjective || lexicalClass == adverb;
}

// Goes on after the inserted text, so a replacement that contains `from` is not replaced again.
// `from` must not be empty, since an empty string is found at every position.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

TextNormalizer& TextNormalizer::shared() {
    // The normalizer keeps a reference to this tagger. Being constructed first, it is destroyed
    // last and so outlives the instance.
    static const naturallanguage::NullLexicalClassTagger systemTagger;
    static TextNormalizer instance(systemTagger);
    return instance;
}

std::string TextNormalizer::normalize(std::string_view text) const {
    return TextNormLibrary::normalize(text).value_or(std::string(text));
}
std::string TextNormalizer::tnNormalize(std::string_view text) const {
    return TextNormLibrary::tnNormalize(text).value_or(std::string(text));
}
std::string TextNormalizer::tnNormalizeSentence(std::string_view text) const {
    return TextNormLibrary::tnNormalizeSentence(text).value_or(std::string(text));
}

TextNormalizer::MaskedText TextNormalizer::protectWords(std::string_view text) const {
    // Each piece with its byte offset: a word said twice is tagged where it stands each time.
    struct Piece {
        std::string_view word;
        std::size_t offset;
    };
    std::vector<Piece> pieces;
    for (std::size_t start = 0; start < text.size();) {
        // After the last word find returns npos, which min turns into the text's end. Only the
        // space separates, so a tab or line break stays inside its piece.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) pieces.push_back({text.substr(start, end - start), start});
        start = end + 1;
    }
    MaskedText masked{std::string(text), {}};
    // Returning early keeps the original spacing; the rebuild below joins pieces with single
    // spaces and drops those at the ends.
    if (std::none_of(pieces.begin(), pieces.end(), [](const Piece& piece) { return isProtected(piece.word); }))
        return masked;

    masked.text.clear();
    char32_t nextPlaceholder = 0xE000;
    for (const auto& [piece, offset] : pieces) {
        if (!masked.text.empty()) masked.text += ' ';
        const bool asked = isProtected(piece) && pieces.size() > 1;
        const auto lexicalClass = asked ? tagger_.lexicalClassAt(text, offset) : std::nullopt;
        // U+E000 to U+F8FF gives 6400 placeholders; once they are used up, further words stay
        // unmasked. No class from the tagger also leaves the word as it is.
        if (!lexicalClass || !isContentClass(*lexicalClass) || nextPlaceholder > 0xF8FF) {
            masked.text += piece;
            continue;
        }
        std::string placeholder;
        unicode::appendUTF8(placeholder, nextPlaceholder++);
        masked.text += placeholder;
        // Each occurrence gets its own placeholder and is stored as spelled, so "Period" and
        // "period" both return with their own case.
        masked.placeholders.emplace(placeholder, std::string(piece));
    }
    return masked;
}

std::string TextNormalizer::maskedSentence(std::string_view text, std::uint32_t maxSpanTokens) const {
    // Masks the string the library will work on, so the tagger's offsets refer to that string and
    // not to the raw input.
    const MaskedText masked = protectWords(TextNormLibrary::libraryText(text));
    auto result = TextNormLibrary::normalizeSentence(masked.text, maxSpanTokens);
    // Falls back to the caller's text and not to the masked one, so no placeholder reaches the
    // result.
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
    // Unchanged text returns the result whole, with its performance metrics still in place.
    if (text == result.text) return result;
    ASRResult rewritten = result;
    rewritten.text = std::move(text);
    rewritten.performanceMetrics.reset();
    return rewritten;
}

void TextNormalizer::addRule(std::string_view spoken, std::string_view written) const {
    TextNormLibrary::addRule(spoken, written);
}

bool TextNormalizer::removeRule(std::string_view spoken) const { return TextNormLibrary::removeRule(spoken); }

void TextNormalizer::clearRules() const { TextNormLibrary::clearRules(); }

std::uint32_t TextNormalizer::ruleCount() const {
    return static_cast<std::uint32_t>(TextNormLibrary::ruleCount() & 0xFFFFFFFFu);
}

std::optional<std::string> TextNormalizer::version() const { return TextNormLibrary::version(); }

}  // namespace velomir
