#pragma once
// The token vocabulary of a recognizer model, read once from a JSON object that maps decimal
// token ids (as strings) to pieces, then only read (safe from any thread).
#include "Velomir/ASR/TokenVocabulary.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class Tokenizer {
public:
    // Throws the bounded read's error (foundation::Error: not a regular file, or
    // FileTooLargeError past maxTokenVocabularyBytes), and foundation::Error naming the file for
    // text that is not JSON or JSON that is not an object of strings.
    explicit Tokenizer(const std::filesystem::path& vocabularyURL);

    std::optional<std::string> token(std::int64_t forId) const;
    // The pieces of the ids joined, word marks as blanks, space trimmed at both ends; ids
    // without a piece add nothing, control pieces are kept.
    std::string decode(const std::vector<std::int64_t>& ids) const;

    const std::map<std::string, std::string>& vocab() const noexcept { return vocab_; }
    const TokenVocabulary& idToToken() const noexcept { return idToToken_; }

private:
    std::map<std::string, std::string> vocab_;
    TokenVocabulary idToToken_;
};

}  // namespace velomir
