#pragma once
// The character tokenizer that feeds the g2pW model: vocab.txt holds one token per line, its id
// the line's number from 0; a sentence becomes [CLS], one id per character (no case folding, no
// sub-words; [UNK] for a character not in the vocabulary), [SEP], then [PAD] up to the length.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velomir {

class MandarinBertTokenizer {
public:
    class LoadError : public std::runtime_error {
    public:
        enum class Case { missingSpecialToken, emptyVocab };
        // "BERT vocab is missing required special token '<token>'"
        static LoadError missingSpecialToken(const std::string& token);
        // "BERT vocab at <file path> is empty"
        static LoadError emptyVocab(const std::filesystem::path& file);
        Case errorCase() const noexcept { return case_; }

    private:
        LoadError(Case errorCase, const std::string& description) : std::runtime_error(description), case_(errorCase) {}
        Case case_;
    };

    struct Encoded {
        std::vector<std::int32_t> inputIds;
        std::vector<std::int32_t> attentionMask;
        std::vector<std::int32_t> tokenTypeIds;
        std::vector<int> tokenPositionForChar;  // index in inputIds of each kept character
        bool operator==(const Encoded&) const = default;
    };

    static constexpr std::uintmax_t maximumFileBytes = 16u << 20;

    // The vocabulary of a vocab.txt text: lines split at LF, a CR ending a line dropped, a final
    // empty line skipped, a later line of the same text replacing the earlier id.
    static std::unordered_map<std::string, std::int32_t> parseVocabulary(std::string_view text);
    // File errors pass through unchanged (text that is not UTF-8 among them); then LoadError.
    static MandarinBertTokenizer load(const std::filesystem::path& file);
    // Throws LoadError::missingSpecialToken for the first of [CLS], [SEP], [PAD], [UNK] missing.
    explicit MandarinBertTokenizer(std::unordered_map<std::string, std::int32_t> vocab);

    // The first maxLength − 2 characters (maxLength at least 2), padded to maxLength.
    Encoded encode(const std::vector<std::string>& characters, int maxLength) const;

    const std::unordered_map<std::string, std::int32_t>& vocab() const noexcept { return vocab_; }
    std::int32_t clsId() const noexcept { return clsId_; }
    std::int32_t sepId() const noexcept { return sepId_; }
    std::int32_t padId() const noexcept { return padId_; }
    std::int32_t unkId() const noexcept { return unkId_; }

private:
    std::unordered_map<std::string, std::int32_t> vocab_;
    std::int32_t clsId_ = 0, sepId_ = 0, padId_ = 0, unkId_ = 0;
};

}  // namespace velomir
