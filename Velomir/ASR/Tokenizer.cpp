/*
 * Fills two maps from one parse of the vocabulary file, one by the keys as written and one by
 * numeric id. Both are complete when the constructor returns; lookup and decoding then read the id
 * map.
 */
#include "Velomir/ASR/Tokenizer.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include "Platform/Foundation/Error.hpp"

namespace velomir {

Tokenizer::Tokenizer(const std::filesystem::path& vocabularyURL) {
    const std::string text = readVocabularyText(vocabularyURL, maxTokenVocabularyBytes);
    std::vector<KeyedPiece> pieces;
    try {
        pieces = keyedPieces(text, PieceForms::object);
    } catch (const VocabularyFileError& error) {
        const bool notJSON = error.reason() == VocabularyFileError::Reason::notJSON;
        throw foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadCorruptFile,
                                "The vocabulary " + vocabularyURL.string() +
                                    (notJSON ? " is not JSON." : " is not a JSON object of token pieces."),
                                vocabularyURL);
    }
    for (auto& [key, piece] : pieces) {
        // The id map copies the piece first, because the next line moves it away. Keys that read
        // as one id, such as "4" and "+4", leave the later piece here but stay separate in vocab_.
        if (auto id = parseTokenId(key)) idToToken_[*id] = piece;
        vocab_.emplace(std::move(key), std::move(piece));
    }
}

std::optional<std::string> Tokenizer::token(std::int64_t forId) const {
    auto found = idToToken_.find(forId);
    if (found == idToToken_.end()) return std::nullopt;
    return found->second;
}

std::string Tokenizer::decode(const std::vector<std::int64_t>& ids) const {
    return displayText(idToToken_, ids);
}

}  // namespace velomir
