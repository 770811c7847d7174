/*
 * Formats performance figures as text, derives the real-time factor of a result and makes copies
 * with new text. None of these changes the object it is called on.
 */
#include "Velomir/ASR/ASRResult.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"

#include <cmath>
#include <limits>

namespace velomir {

std::string ASRPerformanceMetrics::summary() const {
    using foundation::fixedDecimal;
    return "Performance Metrics:\n- Preprocessor: " + fixedDecimal(preprocessorTime, 3) +
           "s\n- Encoder: " + fixedDecimal(encoderTime, 3) +
           "s\n- Decoder: " + fixedDecimal(decoderTime, 3) +
           "s\n- Total: " + fixedDecimal(totalProcessingTime, 3) +
           "s\n- RTFx: " + fixedDecimal(rtfx, 1) +
           "x real-time\n- Peak Memory: " + fixedDecimal(peakMemoryMB, 1) +
           " MB\n- GPU Utilization: " + (gpuUtilization ? fixedDecimal(*gpuUtilization, 1) + "%" : "N/A");
}

// Dividing 30 by a processing time of 0 gives infinity, which passes the NaN test and leaves
// through the range test with its sign kept.
float ASRResult::rtfx() const {
    // In double, then into float's range: a converted double beyond it is no number at all.
    const double ratio = duration / processingTime;
    if (std::isnan(ratio)) return 0;
    constexpr double largest = std::numeric_limits<float>::max();
    if (std::abs(ratio) > largest) return std::copysign(std::numeric_limits<float>::infinity(), ratio);
    return static_cast<float>(ratio);
}

// Both term lists are replaced even when the argument is empty, so std::nullopt clears a list the
// original had.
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
