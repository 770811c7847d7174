#include "Velomir/ASR/ASRResult.hpp"

#include <cmath>
#include <limits>

namespace velomir {

float ASRResult::rtfx() const {
    // In double, then into float's range: a converted double beyond it is no number at all.
    const double ratio = duration / processingTime;
    if (std::isnan(ratio)) return 0;
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::abs(ratio) > largest) return std::copysign(std::numeric_limits<float>::infinity(), ratio);
    return static_cast<float>(ratio);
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
