/*
 * Loads a recognizer's pieces by id, reporting size and parse failures as ASRError, and turns
 * joined pieces into readable text. The two functions share no state.
 */
#include "Velomir/ASR/TokenVocabulary.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/VocabularyFile.hpp"

namespace velomir {

TokenVocabulary readTokenVocabulary(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readVocabularyText(file, maxTokenVocabularyBytes);
    } catch (const foundation::FileTooLargeError& error) {
        throw ASRError::processingFailed(file.filename().string() + " of " + std::to_string(error.size()) +
                                         " bytes is larger than " + std::to_string(maxTokenVocabularyBytes) + " bytes");
    }
    try {
        return piecesById(text, PieceForms::arrayOrObject);
    } catch (const VocabularyFileError&) {
        throw ASRError::processingFailed("Failed to parse vocab.json (expected array or dict)");
    }
}

std::string displayText(std::string_view joinedPieces) {
    // Marks are replaced before trimming, so a mark that opens the text leaves no blank: U+2581
    // "the" joined with "re" becomes " there", then "there".
    return unicode::trimmedSpaces(
        unicode::replacingOccurrences(joinedPieces, ASRConstants::wordBoundaryMarker, " "));
}

}  // namespace velomir
