#include "Velomir/ASR/ASRResult.hpp"

namespace velomir {

float ASRResult::rtfx() const {
    return static_cast<float>(duration) / static_cast<float>(processingTime);
}

ASRResult ASRResult::rescored(std::string newText,
                              std::optional<std::vector<std::string>> detected,
                              std::optional<std::vector<std::string>> applied) const {
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detected);
    copy.ctcAppliedTerms = std::move(applied);
    return copy;
}

}  // namespace velomir
