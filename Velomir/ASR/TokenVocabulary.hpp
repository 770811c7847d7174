#pragma once
// A recognizer's token pieces by token id, as its vocabulary file lists them.
#include "Velomir/Foundation/DecimalIdentifier.hpp"  // parseTokenId reads the keys
#include "Velomir/Foundation/VocabularyFile.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velomir {

using TokenVocabulary = PiecesById;

// A vocabulary file ("vocab.json") as a JSON array of pieces (the piece at position i is id i) or
// as an object from decimal ids (one optional sign) to pieces, whose other keys are skipped.
// Pieces are kept as written. The file's read errors pass through; a file past
// maxTokenVocabularyBytes is ASRError::processingFailed("vocab.json of <n> bytes is larger than
// <max> bytes") before it is read; anything else (not JSON, a value that is not a piece) is
// ASRError::processingFailed("Failed to parse vocab.json (expected array or dict)").
inline constexpr std::uintmax_t maxTokenVocabularyBytes = std::uintmax_t(64) << 20;
TokenVocabulary readTokenVocabulary(const std::filesystem::path& file);

// Display text of joined pieces: word marks become blanks, spaces (not line breaks) are
// trimmed at both ends.
std::string displayText(std::string_view joinedPieces);

// The pieces of `ids` joined as display text; ids without a piece add nothing.
template <typename Ids>
std::string displayText(const TokenVocabulary& vocabulary, const Ids& ids) {
    std::string joined;
    for (auto id : ids)
        if (auto found = vocabulary.find(std::int64_t(id)); found != vocabulary.end()) joined += found->second;
    return displayText(joined);
}

}  // namespace velomir
