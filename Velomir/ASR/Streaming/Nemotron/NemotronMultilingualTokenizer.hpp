#pragma once
// The multilingual Nemotron vocabulary: the model's plain vocabulary (Tokenizer) and the ids of
// its language-tag tokens, whose pieces are a language code between "<" and ">". Decoding keeps
// tags out of the text and reports the first tag's language. Immutable once made, so one
// instance serves every recognizer of a shared model set, on any thread.
#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualDecoded.hpp"
#include "Velomir/ASR/Tokenizer.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class NemotronMultilingualTokenizer {
public:
    // Throws the vocabulary file's errors (Tokenizer).
    NemotronMultilingualTokenizer(const std::filesystem::path& vocabularyFile,
                                  std::set<std::int64_t> langTagTokenIds);

    // The pieces of the ids that are no tags, joined: word marks as blanks, blanks and tabs
    // (not line breaks) trimmed at both ends, runs of blanks as one; ids without a piece add
    // nothing. The language is the first tag with a piece, without its brackets.
    NemotronMultilingualDecoded decode(const std::vector<std::int64_t>& ids) const;

    // The stored piece, unchanged.
    std::optional<std::string> piece(std::int64_t forId) const { return base_.token(forId); }

    // A tag id whose piece is exactly "<" + code + ">"; which one when several share a piece is
    // not fixed.
    std::optional<std::int64_t> langTagTokenId(std::string_view code) const;

    // "<xx>" as "xx": a text of more than one character (grapheme cluster) that begins with "<"
    // and ends with ">" loses both; any other text stays as it is.
    static std::string stripAngleBrackets(std::string_view text);

    const Tokenizer& base() const noexcept { return base_; }
    const std::set<std::int64_t>& langTagTokenIds() const noexcept { return langTagTokenIds_; }

private:
    Tokenizer base_;
    std::set<std::int64_t> langTagTokenIds_;
};

}  // namespace velomir
