#pragma once
// Where a decode call meets its neighbours: the first frame it decodes (from the carried time
// jump) and what it writes back into the in-out state for the next window.
#include "Velomir/ASR/TdtDecoderState.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace velomir::TdtWindowCarry {

// The start frame when given; else the frame shift without a carry; else the carry plus the
// shift (at least 0); a carry and shift of 0 each skip the 2 s of context (frame 25).
int firstFrame(const TdtDecoderState& state, int frameShift, std::optional<int> startFrame);

struct CallOutcome {
    std::shared_ptr<coreml::MLMultiArray> hiddenState;  // of the working state
    std::shared_ptr<coreml::MLMultiArray> cellState;
    std::shared_ptr<coreml::MLMultiArray> entryPredictorOutput;
    std::optional<int> lastEmittedToken;
    bool finalWindow = false;
    int stopFrame = 0;       // where the main loop stopped
    int effectiveFrames = 0;  // E
};

// Arrays of the working state, the last token when one was emitted, the predictor output of the
// call's start (dropped after a punctuation token), the time jump (none after a last window).
void writeBack(TdtDecoderState& state, const CallOutcome& outcome,
               const std::optional<std::set<std::int64_t>>& punctuationTokenIds);

}  // namespace velomir::TdtWindowCarry
