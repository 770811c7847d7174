#pragma once
// What the token-and-duration decoder carries from frame to frame and from window to window:
// the prediction network's LSTM state, the last token fed to it, its cached output and the
// frame carry past a window's end. Plain copies share the arrays (a decode writes into them in
// place); copying(...) makes independent ones.
#include <memory>
#include <optional>

namespace coreml {
class MLFeatureProvider;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

struct TdtDecoderState {
    // Zero-filled, aligned Float32 arrays of shape [decoderLayers, 1, 640]. Throws the
    // allocation error.
    explicit TdtDecoderState(int decoderLayers);

    // The same, for callers that start a dictation: an allocation failure is thrown as
    // ASRError.processingFailed("Failed to allocate decoder state: " + the error), so the
    // recognition fails with a message and the application keeps running.
    static TdtDecoderState make(int decoderLayers);

    // Independent arrays with the source's contents; last token and time jump kept, predictor
    // output dropped. Throws the creation error.
    static TdtDecoderState copying(const TdtDecoderState& source);

    // Takes "h_out" and "c_out" of a prediction-network step; a missing one leaves its array.
    void update(const coreml::MLFeatureProvider& output);

    std::shared_ptr<coreml::MLMultiArray> hiddenState;
    std::shared_ptr<coreml::MLMultiArray> cellState;
    std::optional<int> lastToken;
    std::shared_ptr<coreml::MLMultiArray> predictorOutput;  // null when not known
    std::optional<int> timeJump;

private:
    TdtDecoderState() = default;
};

}  // namespace velomir
