#pragma once
// Greedy RNN-T decoding of a streaming encoder's output into token ids, on a prediction
// network ("decoder") and a joint network, or on one fused model that does both per call. It
// keeps the prediction network's LSTM state (one layer, 640 wide) and the last emitted token,
// so decoding goes on seamlessly from one chunk to the next. Besides blank (1026) it knows the
// end-of-utterance token (1024): when the joint emits it, the call stops and says so, and the
// token never enters the state.
//
// A decode call runs on a copy of the state and keeps it only when the call succeeded, so a
// failed chunk can be decoded again from where the last good one ended.
//
// Models:  decoder  "targets" [1, 1] int32, "target_length" [1] int32, "h_in", "c_in" [1, 1, 640]
//                   -> "decoder" [1, H, U] (only position U - 1 is used), "h_out", "c_out"
//          joint    "encoder_step" [1, D, 1], "decoder_step" [1, H, 1] -> "token_id"
//          fused    "targets", "h_in", "c_in", "encoder_step" -> "token_id", "h_out", "c_out"
// Not synchronized: its one owner (a streaming recognizer) serializes the calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class RnntDecoder {
public:
    static constexpr std::int32_t blankId = 1026;
    static constexpr std::int32_t eouId = 1024;
    static constexpr int maxSymbolsPerStep = 2;  // non-blank tokens per encoder frame at most
    static constexpr std::int64_t hiddenSize = 640;
    static constexpr std::int64_t layers = 1;

    struct DecodeResult {
        std::vector<std::int64_t> tokenIds;     // neither blank nor end of utterance, in emission order
        std::vector<std::int64_t> tokenFrames;  // the encoder frame of each token
        bool eouDetected = false;
        bool operator==(const DecodeResult&) const = default;
    };

    // A null fused model decodes on the two separate networks.
    RnntDecoder(std::shared_ptr<coreml::MLModel> decoderModel, std::shared_ptr<coreml::MLModel> jointModel,
                std::shared_ptr<coreml::MLModel> fusedModel = nullptr);

    // Decodes frames startFrame up to min(T, validFrames) of `encoderOutput` ([1, D, T] float,
    // read through its strides), at most two tokens per frame, stopping at the end-of-utterance
    // token. Throws RnntDecoderError for a missing output, the model's own error for a failed
    // prediction, and ASRError::processingFailed for an encoder output that is not of rank 3;
    // the state is then as before the call.
    DecodeResult decode(const coreml::MLMultiArray& encoderOutput, std::int64_t startFrame = 0,
                        std::optional<std::int64_t> validFrames = std::nullopt);

    // Zero LSTM states and blank as the last token, as when created.
    void reset();

    bool usesFusedModel() const noexcept { return fusedModel_ != nullptr; }
    std::int32_t lastToken() const noexcept { return state_.lastToken; }
    const std::shared_ptr<coreml::MLMultiArray>& hState() const noexcept { return state_.h; }
    const std::shared_ptr<coreml::MLMultiArray>& cState() const noexcept { return state_.c; }

private:
    struct State {
        std::shared_ptr<coreml::MLMultiArray> h, c;
        std::int32_t lastToken = blankId;
    };
    struct StepResult {
        std::int32_t token;
        std::shared_ptr<coreml::MLMultiArray> h, c;
    };
    static State freshState();
    StepResult separateStep(const State& state, const std::shared_ptr<coreml::MLMultiArray>& frame) const;
    StepResult fusedStep(const State& state, const std::shared_ptr<coreml::MLMultiArray>& frame) const;

    std::shared_ptr<coreml::MLModel> decoderModel_;
    std::shared_ptr<coreml::MLModel> jointModel_;
    std::shared_ptr<coreml::MLModel> fusedModel_;
    State state_;
};

}  // namespace velomir
