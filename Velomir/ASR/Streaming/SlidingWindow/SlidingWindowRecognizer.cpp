/*
 * Adapts a shared AsrManager to the window decoder interface. Each call is forwarded to the
 * manager, and the adapter holds no stream state: the decoder state and earlier tokens come in
 * with each window, and the caller keeps them between windows.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowRecognizer.hpp"

namespace velomir {
namespace {

class AsrManagerWindows final : public SlidingWindowRecognizer {
public:
    explicit AsrManagerWindows(std::shared_ptr<AsrManager> manager) : manager_(std::move(manager)) {}

    int decoderLayerCount() const override { return manager_->decoderLayerCount(); }
    StreamingChunkResult transcribeWindow(const std::vector<float>& samples, TdtDecoderState& state,
                                          const std::vector<int>& tokens, const std::vector<int>& timestamps,
                                          int windowStartFrame, bool isLastChunk,
                                          std::optional<Language> language) override {
        return manager_->transcribeStreamingChunk(samples, state, tokens, timestamps, windowStartFrame,
                                                  isLastChunk, language);
    }
    std::string tokensToText(const std::vector<int>& tokenIds) const override {
        return manager_->tokensToText(tokenIds);
    }
    std::vector<TokenTiming> createTokenTimings(const std::vector<int>& tokenIds, const std::vector<int>& frames,
                                                const std::vector<float>& confidences) const override {
        return manager_->createTokenTimings(tokenIds, frames, confidences, {});
    }
    float calculateConfidence(int tokenCount, bool isEmpty, const std::vector<float>& confidences) const override {
        return manager_->calculateConfidence(tokenCount, isEmpty, confidences);
    }
    // Acts on the shared manager itself, so whoever else holds it loses the models too.
    void cleanup() override { manager_->cleanup(); }

private:
    // Shared ownership keeps the manager alive as long as the adapter. It must not be null, as the
    // calls use it unchecked.
    std::shared_ptr<AsrManager> manager_;
};

}  // namespace

std::shared_ptr<SlidingWindowRecognizer> makeSlidingWindowRecognizer(std::shared_ptr<AsrManager> manager) {
    return std::make_shared<AsrManagerWindows>(std::move(manager));
}

}  // namespace velomir
