#pragma once
// The multilingual engine's text side: the punctuation clean-up every text goes through, and
// the grapheme-level byte-pair tokenizer read from the model set's tokenizer JSON ("model" ->
// "vocab" and "merges", "added_tokens"). Encoding lower-cases and decomposes (NFKD) the text,
// puts the "[<lang>]" tag in front, writes blanks as "[SPACE]", matches added tokens at each
// "[", splits the rest into Unicode words and punctuation runs and merges each piece by rank.
// Immutable once read, so requests share it without locking.
#include "Velomir/TTS/Chatterbox/ChatterboxAddedTokens.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace naturallanguage {
class Regex;
}

namespace velomir {

class ChatterboxTokenizer {
public:
    using AddedToken = ChatterboxAddedToken;
    using Added = ChatterboxSegments::Added;
    using Text = ChatterboxSegments::Text;
    using Segment = ChatterboxSegments::Segment;

    // Typographic punctuation made plain, white space collapsed, the first letter capitalized,
    // a period added unless the text ends in a sentence ender. Never fails.
    static std::string normalizePunctuation(std::string_view text);

    // Reads the tokenizer JSON. The file's read error and the JSON parser's error pass through;
    // a missing "model" -> "vocab", a non-integer id or a malformed added token is
    // ChatterboxError::malformedAsset.
    explicit ChatterboxTokenizer(const std::filesystem::path& url);
    static ChatterboxTokenizer fromJSON(std::string_view json);

    // Every id (vocabulary, added tokens, [UNK]) must be a row of a text embedding table of
    // `vocabularySize` rows; malformedAsset otherwise.
    void validate(std::int64_t vocabularySize) const;

    std::vector<int> encode(std::string_view text, std::string_view language) const;
    std::vector<Segment> segments(std::string_view text) const;
    std::vector<int> bpe(std::string_view word) const;

    int unkId() const noexcept { return unkId_; }
    // Longest content first; equal lengths in file order.
    const std::vector<AddedToken>& addedTokens() const noexcept { return addedTokens_; }

private:
    ChatterboxTokenizer() = default;
    void read(std::string_view json);

    std::map<std::string, int> vocab_;
    std::vector<AddedToken> addedTokens_;
    std::unordered_map<std::string, std::size_t> mergeRank_;  // "left right" -> rank
    int unkId_ = 1;
    std::shared_ptr<const naturallanguage::Regex> splitRegex_;
};

}  // namespace velomir
