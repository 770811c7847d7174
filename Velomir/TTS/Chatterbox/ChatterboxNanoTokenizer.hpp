#pragma once
// Chatterbox Nano's text side: its punctuation clean-up and its byte-level BPE tokenizer, read
// from the repository's "tokenizer" folder: "vocab.json" (symbol -> id), "merges.txt" (one
// "left right" merge a line, ranked in file order; lines cut at line feeds only, a carriage
// return and line feed pair being one character that does not end a line; empty lines dropped,
// "#" lines skipped without a rank; a repeated line keeps its last rank) and "added_tokens.json"
// (content -> id). Encoding cuts added tokens out first (anywhere, longest content first), splits
// the rest with the GPT-2 pre-tokenizer pattern and runs every piece through the shared
// byte-level core; symbols the vocabulary lacks are dropped. Immutable once read, so requests
// share it without locking.
#include "Velomir/Foundation/ByteLevelBpe.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxAddedTokens.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace naturallanguage {
class Regex;
}

namespace velomir {

class ChatterboxNanoTokenizer {
public:
    using Segment = ChatterboxSegments::Segment;

    static constexpr std::string_view splitPattern =
        R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

    // Ellipses, colons, dashes and typographic quotes made plain, white space collapsed, the
    // first letter capitalized, a period added unless the text ends in . ! ? - or a comma; an
    // empty text becomes the engines' fixed sentence, one of blanks only "". Never fails.
    static std::string normalizePunctuation(std::string_view text);

    // The files' read errors and the JSON parser's errors pass through; a JSON file whose top
    // level is no object or holds a non-integer id is ChatterboxError::malformedAsset
    // ("<file>: not an object", "<file>: non-integer id for '<name>'").
    ChatterboxNanoTokenizer(const std::filesystem::path& vocabURL, const std::filesystem::path& mergesURL,
                            const std::filesystem::path& addedTokensURL);

    // Every vocabulary and added-token id must be a row of a text table of `vocabularySize` rows;
    // the first that is not is malformedAsset.
    void validate(std::int64_t vocabularySize) const;

    std::vector<int> encode(std::string_view text) const;
    std::vector<Segment> segments(std::string_view text) const;

    // The merge ranks of a merges file's text.
    static std::unordered_map<std::string, std::size_t> mergeRanksOf(std::string_view text);

    const std::unordered_map<std::string, int>& vocab() const noexcept { return bpe_->vocab(); }
    const std::unordered_map<std::string, std::size_t>& mergeRank() const noexcept { return bpe_->mergeRank(); }
    // Longest content first.
    const std::vector<ChatterboxAddedToken>& addedTokens() const noexcept { return addedTokens_; }

private:
    std::shared_ptr<const ByteLevelBpe> bpe_;
    std::vector<ChatterboxAddedToken> addedTokens_;
    std::shared_ptr<const naturallanguage::Regex> splitRegex_;
};

}  // namespace velomir
