#include "Velomir/ASR/TokenVocabulary.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {

std::string displayText(std::string_view joinedPieces) {
    return unicode::trimmedSpaces(
        unicode::replacingOccurrences(joinedPieces, ASRConstants::wordBoundaryMarker, " "));
}

}  // namespace velomir
