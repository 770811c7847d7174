#pragma once
// The flow LM of the stateful placement: one model with the functions "prefill" and "generate"
// that share a state holding every layer's key and value cache ("k_cache<i>", "v_cache<i>",
// 512 × 1024 half floats each). The engine owns that state and the position written so far;
// voices are kept as half-precision snapshots of it. Calls are serialized on the engine.
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
class MLState;
}  // namespace coreml

namespace velomir {

struct PocketTtsStateModels {
    std::shared_ptr<coreml::MLModel> prefill;
    std::shared_ptr<coreml::MLModel> generate;
};

class PocketTtsStateEngine {
public:
    struct Fp16Snapshot {
        std::vector<std::vector<std::uint16_t>> kBuffers;  // half-float bit patterns, one per layer
        std::vector<std::vector<std::uint16_t>> vBuffers;
        float position = 0;
        bool operator==(const Fp16Snapshot&) const = default;
    };

    class StateError : public std::runtime_error {
    public:
        enum class Case { stateBufferMismatch, unsupportedStateLayout, missingOutput };
        static StateError stateBufferMismatch(const std::string& name, std::int64_t expected, std::int64_t actual);
        static StateError unsupportedStateLayout(const std::string& name);
        static StateError missingOutput(const std::string& name);
        Case errorCase() const noexcept { return case_; }
        const std::string& name() const noexcept { return name_; }
        std::int64_t expected() const noexcept { return expected_; }
        std::int64_t actual() const noexcept { return actual_; }

    private:
        StateError(Case errorCase, const std::string& description, std::string name, std::int64_t expected = 0,
                   std::int64_t actual = 0);
        Case case_;
        std::string name_;
        std::int64_t expected_, actual_;
    };

    struct Step {
        std::vector<float> latent;  // 32 values
        float eosLogit = 0;
    };

    // The state is made from the generate function.
    PocketTtsStateEngine(PocketTtsStateModels models, int layers);
    ~PocketTtsStateEngine();

    // Writes every layer's buffers; a failure stops at that buffer and keeps the position.
    void restore(const Fp16Snapshot& snapshot);
    void reset();
    Fp16Snapshot snapshot();
    // `count` rows of 1024 floats through "prefill", 256 a call. Blocks.
    void prefill(std::span<const float> conditioning, std::int64_t count);
    // One "generate" step from the previous latent and the noise (32 values each). Blocks.
    Step generate(std::span<const float> sequence, std::span<const float> latentInit);

    float position();
    int layers() const noexcept { return layers_; }

    // A voice's cache in half precision, zeros past its length, at the first layer's offset.
    static Fp16Snapshot fp16Snapshot(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers,
                                     std::int64_t cacheSeqLen, int layerCount);

private:
    std::int64_t checkedPosition() const;
    void writeBuffer(const std::string& name, std::span<const std::uint16_t> words);
    std::vector<std::uint16_t> readBuffer(const std::string& name);

    std::mutex mutex_;
    PocketTtsStateModels models_;
    std::shared_ptr<coreml::MLState> mlState_;
    int layers_;
    float position_ = 0;
};

}  // namespace velomir
