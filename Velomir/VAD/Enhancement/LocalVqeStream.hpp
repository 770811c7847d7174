#pragma once
// The streaming speech enhancer: microphone samples and a same-length reference signal go in
// as pieces of any length; the model runs on fixed chunks with its recurrent state tensors
// carried from chunk to chunk. The model's first 256 output samples are its delay and are
// dropped, and finishing pushes zeros through, so between two resets exactly as many samples
// come out as went in. Whole operations run one at a time, in arrival order.
#include "Velomir/VAD/Enhancement/OperationGate.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class LocalVqeStream {
public:
    static constexpr std::int64_t modelDelaySamples = 256;

    // Checks the model against the enhancer contract ("mic"/"ref" inputs of samplesPerCall
    // samples, paired "in_X"/"out_X" state tensors); throws LocalVqeError::modelLoadingFailed.
    LocalVqeStream(std::shared_ptr<coreml::MLModel> model, std::int64_t samplesPerCall);

    std::size_t stateCount() const { return stateNames_.size(); }
    const std::vector<std::string>& stateNames() const { return stateNames_; }

    // Accepts one piece; returns the enhanced output that is ready (possibly none). Throws
    // lengthMismatch (nothing changes), modelProcessingFailed or CancellationError (the stream
    // resets).
    std::vector<float> process(std::span<const float> microphone, std::span<const float> reference);
    // The rest of the output owed since the last reset; the stream is then reset.
    std::vector<float> finish();
    // Drops pending input, state tensors and counters.
    void reset();

private:
    template <typename Operation> auto gated(Operation&& operation);
    void resetState();
    std::vector<float> appendAndRun(std::span<const float> microphone,
                                    std::span<const float> reference);
    std::vector<float> runPendingChunks();
    std::vector<float> flushPending();
    std::vector<float> dropLeadingSamples(std::vector<float> output);
    std::vector<float> runChunk(const float* microphone, const float* reference);
    std::map<std::string, std::shared_ptr<coreml::MLMultiArray>> makeZeroStates() const;

    std::shared_ptr<coreml::MLModel> model_;
    std::int64_t samplesPerCall_;
    std::shared_ptr<coreml::MLMultiArray> micInput_;
    std::shared_ptr<coreml::MLMultiArray> refInput_;
    std::vector<std::string> stateNames_;  // sorted
    std::map<std::string, std::vector<std::int64_t>> stateShapes_;
    // Current state tensors; empty means the next chunk starts from zero states.
    std::map<std::string, std::shared_ptr<coreml::MLMultiArray>> states_;
    std::vector<float> pendingMic_;
    std::vector<float> pendingRef_;
    std::int64_t leadingSamplesToDrop_ = modelDelaySamples;
    std::int64_t samplesIn_ = 0;
    std::int64_t samplesOut_ = 0;
    OperationGate gate_;
};

}  // namespace velomir
