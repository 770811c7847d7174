/*
 * Carries the decoder's arrays, last token and position from one window's decode call to the next.
 * writeBack stores how far the main loop ran past the effective frames as timeJump, and firstFrame
 * adds the frame shift to it to place the next start.
 */
#include "Velomir/ASR/Parakeet/TdtWindowCarry.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include <algorithm>

namespace velomir::TdtWindowCarry {

int firstFrame(const TdtDecoderState& state, int frameShift, std::optional<int> startFrame) {
    if (startFrame) return *startFrame;
    if (!state.timeJump) return frameShift;
    if (*state.timeJump != 0 || frameShift != 0) return std::max(0, *state.timeJump + frameShift);
    return ASRConstants::contextFrames;
}

void writeBack(TdtDecoderState& state, const CallOutcome& outcome,
               const std::optional<std::set<std::int64_t>>& punctuationTokenIds) {
    state.hiddenState = outcome.hiddenState;
    state.cellState = outcome.cellState;
    state.predictorOutput = outcome.entryPredictorOutput;
    // Set before the punctuation check, which also runs when this call emitted nothing: an earlier
    // punctuation token then still drops the predictor output.
    if (outcome.lastEmittedToken) state.lastToken = outcome.lastEmittedToken;
    if (state.lastToken) {
        const auto& defaults = ASRConstants::defaultPunctuationTokenIds;
        const bool punctuation =
            punctuationTokenIds
                ? punctuationTokenIds->contains(*state.lastToken)
                : std::find(defaults.begin(), defaults.end(), *state.lastToken) != defaults.end();
        if (punctuation) state.predictorOutput = nullptr;
    }
    // Stopping at frame 130 of 125 stores 5, so a next call with shift 0 starts at frame 5.
    state.timeJump = outcome.finalWindow
                         ? std::nullopt
                         : std::optional<int>(outcome.stopFrame - outcome.effectiveFrames);
}

}  // namespace velomir::TdtWindowCarry
