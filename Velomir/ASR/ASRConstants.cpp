#include "Velomir/ASR/ASRConstants.hpp"

#include <cmath>

namespace velomir::ASRConstants {

const std::set<std::string>& punctuationMarks() {
    static const std::set<std::string> marks = {".", "?", "!", "\u3002", "\uFF1F", "\uFF01"};
    return marks;
}

int encoderFrameCount(int samples) {
    return static_cast<int>(std::ceil(static_cast<double>(samples) / samplesPerEncoderFrame));
}

int minimumSampleCount(int rate) { return static_cast<int>(static_cast<double>(rate) * 0.3); }

std::set<std::int64_t> punctuationTokenIds(const TokenVocabulary& vocabulary) {
    std::set<std::int64_t> ids;
    for (const auto& [id, piece] : vocabulary) {
        std::string_view rest = piece;
        if (rest.starts_with(wordBoundaryMarker)) rest.remove_prefix(wordBoundaryMarker.size());
        else if (rest.starts_with(' ')) rest.remove_prefix(1);
        if (punctuationMarks().contains(std::string(rest))) ids.insert(id);
    }
    return ids;
}

}  // namespace velomir::ASRConstants
