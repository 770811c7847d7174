#pragma once
// The streaming Sortformer model in its combined-pipeline form: one Core ML model that takes a
// mel window with the speaker cache and FIFO of pre-encoder embeddings ("chunk", "spkcache",
// "fifo" and their "_lengths") and returns the window's speaker probabilities (cache rows, FIFO
// rows, then the window's, packed from the front), its pre-encoder embeddings and their frame
// count. The six input arrays are made once (aligned, zero-filled) and refilled for every
// prediction, so one bundle serves one prediction at a time; copies share them.
//
// Models come from the "sortformer" hub repository (v3/<precision>/<variant>.mlmodelc) with the
// package's load-with-recovery policy, or from a local path. A model may carry the streaming
// configuration it was exported with in its creator-defined metadata.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class ANEMemoryOptimizer;

class SortformerModels {
public:
    struct MainModelOutput {
        std::vector<float> predictions;      // frames x speakers, row-major
        std::vector<float> chunkEmbeddings;  // frames x preEncoderDims
        int chunkLength = 0;                 // pre-encoder frames of the window
    };
    // The streaming lengths a model was exported with ("chunk_len", "chunk_left_context",
    // "chunk_right_context", "fifo_len", "spkcache_len").
    struct EmbeddedConfig {
        int chunkLen = 0, chunkLeftContext = 0, chunkRightContext = 0, fifoLen = 0, spkcacheLen = 0;
        bool operator==(const EmbeddedConfig&) const = default;
    };

    // The variant's model from the hub (below `cacheDirectory`, else the default models folder).
    // SortformerError::modelLoadFailed "Unsupported Sortformer configuration" without a variant,
    // before any download. Blocks; the hub's errors pass through.
    static SortformerModels downloadAndLoad(const SortformerConfig& config,
                                            const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                                            std::optional<coreml::MLComputeUnits> computeUnits = std::nullopt,
                                            DownloadProgressHandler progressHandler = {});
    // A compiled bundle (.mlmodelc) loaded as it is, anything else compiled first; the
    // compiler's and loader's errors pass through.
    static SortformerModels load(const SortformerConfig& config, const std::filesystem::path& mainModelPath,
                                 std::optional<coreml::MLComputeUnits> computeUnits = std::nullopt);
    // A bundle around a loaded model; the arrays sized from `config`.
    SortformerModels(const SortformerConfig& config, std::shared_ptr<const coreml::MLModel> mainModel,
                     double compilationDuration);

    // Fills the arrays (a source longer than its array is cut, a shorter one leaves zeros) and
    // runs the model. Lengths must fit 32 bits (SortformerError::invalidState otherwise);
    // SortformerError::inferenceFailed names a missing output.
    MainModelOutput runMainModel(std::span<const float> chunk, std::int64_t chunkLength,
                                 std::span<const float> spkcache, std::int64_t spkcacheLength,
                                 std::span<const float> fifo, std::int64_t fifoLength) const;

    // From the model's creator-defined metadata; nothing when one key is missing or not a
    // whole decimal number.
    std::optional<EmbeddedConfig> embeddedConfig() const;

    // CPU only for the fp16 high-context variants below 8 GiB of memory (with a warning), all
    // units otherwise; the one-argument form reads this machine's memory.
    static coreml::MLComputeUnits defaultComputeUnits(const SortformerConfig& config, std::uint64_t physicalMemoryBytes);
    static coreml::MLComputeUnits defaultComputeUnits(const SortformerConfig& config);
    // Low-precision GPU accumulation allowed; CPU and Neural Engine when CI is set, else all.
    static coreml::MLModelConfiguration defaultConfiguration();

    const coreml::MLModel& mainModel() const noexcept { return *mainModel_; }
    double compilationDuration() const noexcept { return compilationDuration_; }

private:
    std::shared_ptr<const coreml::MLModel> mainModel_;
    double compilationDuration_ = 0;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::shared_ptr<coreml::MLMultiArray> chunkArray_, chunkLengthArray_, fifoArray_, fifoLengthArray_,
        spkcacheArray_, spkcacheLengthArray_;
};

// "+6" and "-3" as numbers; nothing for an empty text, other characters or an overflow.
std::optional<int> parseMetadataInteger(const std::string& text);

}  // namespace velomir
