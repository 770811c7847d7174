#pragma once
// The NeuTTS-2E language model's text tokenizer: byte-level BPE read from the repository's
// "tokenizer.json" ("model" -> "vocab" and "merges", "added_tokens", and the split expression
// of a "Split" pre-tokenizer, itself or the first of "pretokenizers", else defaultSplitPattern).
// A text is cut into the expression's matches and each piece goes through the shared byte-level
// core. Added tokens are never matched in text: the prompt looks them up by name. The split
// expression comes from a downloaded file, so each search runs under a time limit; one that runs
// past it fails the encoding instead of hanging. Immutable once read; shared by every copy of
// the loaded engine.
#include "Velomir/Foundation/ByteLevelBpe.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace naturallanguage {
class Regex;
}

namespace velomir {

class NeuTtsBpeTokenizer {
public:
    class TokenizerError : public std::runtime_error {
    public:
        // "Malformed tokenizer.json: <detail>"
        static TokenizerError malformedTokenizerJson(const std::string& detail);
        const std::string& detail() const noexcept { return detail_; }

    private:
        explicit TokenizerError(std::string detail);
        std::string detail_;
    };

    static constexpr std::string_view defaultSplitPattern =
        "(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\\r\\n\\p{L}\\p{N}]?\\p{L}+|\\p{N}| ?[^\\s\\p{L}\\p{N}]+[\\r\\n]*|"
        "\\s*[\\r\\n]+|\\s+(?!\\S)|\\s+";
    // ICU's match steps (about a millisecond each) one search of the split expression may take.
    static constexpr std::int32_t splitTimeLimit = 1000;

    // Throws the file's read error, the JSON parser's error, TokenizerError with "root is not an
    // object", "missing model.vocab" or "missing model.merges" (in that order), or, for a split
    // expression that does not compile, TokenizerError "split pattern does not compile".
    explicit NeuTtsBpeTokenizer(const std::filesystem::path& url);
    static NeuTtsBpeTokenizer fromJSON(std::string_view json);

    // Never fails for the default expression; a downloaded one that runs past the time limit
    // throws TokenizerError "split pattern exceeded its match time limit".
    std::vector<int> encode(std::string_view text) const;

    const std::unordered_map<std::string, int>& vocab() const noexcept { return bpe_->vocab(); }
    const std::unordered_map<std::string, int>& addedTokens() const noexcept { return addedTokens_; }
    const std::unordered_map<std::string, std::size_t>& mergeRank() const noexcept { return bpe_->mergeRank(); }
    const std::string& splitPattern() const noexcept { return splitPattern_; }

private:
    NeuTtsBpeTokenizer() = default;
    void read(std::string_view json);

    std::shared_ptr<const ByteLevelBpe> bpe_;
    std::unordered_map<std::string, int> addedTokens_;
    std::string splitPattern_;
    std::shared_ptr<const naturallanguage::Regex> splitRegex_;
};

}  // namespace velomir
