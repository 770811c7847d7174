#pragma once
// What a sliding-window stream emits once per processed window: the window's text (rescored
// when vocabulary boosting changed it), whether it confirmed the text before it, and the tokens
// it added with their times from the start of the stream.
#include "Velomir/ASR/ASRResult.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

struct SlidingWindowTranscriptionUpdate {
    std::string text;
    // The volatile text before this window has just moved to the confirmed transcript; this
    // window's text is the new volatile text.
    bool isConfirmed = false;
    float confidence = 0;
    std::chrono::system_clock::time_point timestamp;
    std::vector<int> tokenIds;
    std::vector<TokenTiming> tokenTimings;
    std::optional<std::vector<std::string>> ctcDetectedTerms;  // absent without boosting
    std::optional<std::vector<std::string>> ctcAppliedTerms;   // absent when none applied

    // The piece text of each timing, in order.
    std::vector<std::string> tokens() const {
        std::vector<std::string> pieces;
        pieces.reserve(tokenTimings.size());
        for (const auto& timing : tokenTimings) pieces.push_back(timing.token);
        return pieces;
    }
};

}  // namespace velomir
