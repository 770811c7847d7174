#pragma once
// The greedy RNN-T decoder over the Unified prediction network (two LSTM layers) and its
// single-step joint decision (which returns the chosen token and its probability). It decodes a
// range of encoder frames and carries the prediction network's state from call to call: between
// calls, running the network on lastToken from (h, c) gives the current prediction output, so a
// fresh decoder has zero states and the blank as its last token.
//
// Per frame the joint is asked until it answers the blank, at most maxSymbolsPerFrame times;
// every other answer is emitted and fed to the prediction network. The state is stored only when
// the whole call succeeded: a failed prediction leaves the decoder as it was. Not locked: its
// recognizer calls it from its own serialized calls.
#include "Velomir/ASR/Streaming/Unified/UnifiedConfig.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class UnifiedRnntDecoder {
public:
    struct Emission {
        std::int64_t token = 0;
        std::int64_t frame = 0;  // the frame index plus the caller's offset
        float prob = 0;          // 0 when the joint gives no "token_prob"
        bool operator==(const Emission&) const = default;
    };

    // Throws the allocation error of the states.
    UnifiedRnntDecoder(std::shared_ptr<coreml::MLModel> decoderModel,
                       std::shared_ptr<coreml::MLModel> jointDecisionModel, UnifiedConfig config);

    // Zero states, the blank as the last token.
    void reset();

    // Frames [startFrame, endFrame) of the encoder's "encoder" output (float32 [1, H, T]).
    // Throws the models' errors and ASRError::processingFailed for a missing output.
    std::vector<Emission> decode(const coreml::MLMultiArray& encoderOutput, std::int64_t startFrame,
                                 std::int64_t endFrame, std::int64_t frameOffset);

    std::int32_t lastToken() const noexcept { return lastToken_; }
    const std::shared_ptr<coreml::MLMultiArray>& hState() const noexcept { return hState_; }
    const std::shared_ptr<coreml::MLMultiArray>& cState() const noexcept { return cState_; }

private:
    struct Step {
        std::shared_ptr<coreml::MLMultiArray> out, h, c;
    };
    Step runDecoder(std::int32_t token, const std::shared_ptr<coreml::MLMultiArray>& h,
                    const std::shared_ptr<coreml::MLMultiArray>& c) const;
    std::shared_ptr<coreml::MLMultiArray> makeZeroState() const;

    std::shared_ptr<coreml::MLModel> decoderModel_, jointDecisionModel_;
    UnifiedConfig config_;
    std::shared_ptr<coreml::MLMultiArray> hState_, cState_;
    std::int32_t lastToken_;
};

}  // namespace velomir
