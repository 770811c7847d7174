#pragma once
// The loaded Nemotron 3 diarization bundle: the compiled model of one variant, the learned
// silence embedding ("learnable_sil_emb.bin", 512 floats), for split-graph variants the
// 1024 x 512 pre-encode projection ("pre_encode_proj_t.bin"), and the model's input arrays and
// output backings, made once and refilled for every chunk (so one caller at a time; copies
// share them).
//
// Files come from the "nemotron-3-diarization" folder of the models root, fetched from the hub
// repository Tessolin/nemotron-3-diarization-coreml: the model at <graphFolder>/<modelFileName>,
// the weight files at the root, and the release marker ".velomir-nemotron3-weights". When the
// marker names another release, the requested variant's model and the weight files are removed
// and fetched again; other variants' folders are left. A folder without a marker is kept, and
// the marker is written (atomically) after a load succeeded, or failed as a model this machine
// cannot run. A variant whose bundle is incomplete is fetched again, and a weight file of the
// wrong size is removed after the failed load, so the next call fetches it. There is no
// load-with-recovery here.
//
// Two graphs: the monolithic one takes the mel chunk, speaker cache and FIFO ("chunk",
// "spkcache", "fifo" and their "_lengths") and returns the chunk's pre-encoded embeddings
// ("chunk_pre_encode_embs"); the split one takes the packed sequence ("packed", "attn_bias",
// "output_mask") whose chunk rows are projected here. Both return "speaker_preds" (one row of 8
// per encoder frame of the packed sequence) and "speaker_preds_10ms" (8 rows per frame).
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Platform/CoreML/MLPredictionOptions.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3State.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace coreml {
class MLFeatureProvider;
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class ANEMemoryOptimizer;
class AppLogger;

class Nemotron3Models {
public:
    struct Output {
        std::vector<float> predictions;         // "speaker_preds", dense
        std::vector<float> highResPredictions;  // "speaker_preds_10ms", dense
        std::vector<float> chunkEmbeddings;     // preEncoderDims per encoder frame of the chunk
        int chunkLength = 0;                    // valid encoder frames of the chunk
        double inputPrepSeconds = 0, predictSeconds = 0, readbackSeconds = 0;
    };

    // The projection file's exact size: 1024 x 512 floats.
    static constexpr std::size_t projectionRows = 1024, projectionColumns = 512;

    // Blocks. The hub's and the loader's errors pass through; Nemotron3Error::modelLoadFailed
    // for missing or mis-sized files.
    static Nemotron3Models downloadAndLoad(const Nemotron3Config& config,
                                           const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                                           coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all,
                                           DownloadProgressHandler progressHandler = {});
    // From a folder holding the model and the weight files side by side; no download, no marker.
    static Nemotron3Models load(const std::filesystem::path& folder, const Nemotron3Config& config,
                                coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all);
    // The model at `modelURL` (or its .mlpackage, compiled) with the weights of `weightsDirectory`.
    static Nemotron3Models loadModel(const std::filesystem::path& modelURL, const std::filesystem::path& weightsDirectory,
                                     const Nemotron3Config& config, coreml::MLComputeUnits computeUnits);

    Nemotron3Models(const Nemotron3Config& config, std::shared_ptr<const coreml::MLModel> model,
                    std::vector<float> silenceEmbedding, std::optional<std::vector<float>> preEncodeProjection,
                    double compilationDuration);

    // One chunk: `features` chunkMelFrames x melFeatures mel values, `length` its real mel frames.
    Output run(std::span<const float> features, int length, const Nemotron3StreamingState& state,
               const Nemotron3Config& config);
    Output runSplit(std::span<const float> features, int length, const Nemotron3StreamingState& state,
                    const Nemotron3Config& config);
    // With the output backings; when the model refuses them (an MLModelError of the feature-type
    // code), logs one warning and predicts without them from then on. Other failures pass up
    // and keep the backings.
    std::shared_ptr<coreml::MLFeatureProvider> predict(const coreml::MLFeatureProvider& input);
    // A dense row-major copy of any float layout: padded rows compacted, float16 widened.
    static std::vector<float> floatArray(const coreml::MLMultiArray& array);

    const coreml::MLModel& model() const noexcept { return *model_; }
    const std::vector<float>& silenceEmbedding() const noexcept { return silenceEmbedding_; }
    const std::optional<std::vector<float>>& preEncodeProjection() const noexcept { return preEncodeProjection_; }
    double compilationDuration() const noexcept { return compilationDuration_; }
    const coreml::MLPredictionOptions& predictionOptions() const noexcept { return predictionOptions_; }
    // The split graph's inputs as last filled (null for monolithic bundles).
    const std::shared_ptr<coreml::MLMultiArray>& packedArray() const noexcept { return packedArray_; }
    const std::shared_ptr<coreml::MLMultiArray>& attnBiasArray() const noexcept { return attnBiasArray_; }
    const std::shared_ptr<coreml::MLMultiArray>& outputMaskArray() const noexcept { return outputMaskArray_; }

private:
    static const AppLogger& logger();
    Output readOutputs(const coreml::MLFeatureProvider& outputs, bool withEmbeddings) const;

    std::shared_ptr<const coreml::MLModel> model_;
    std::vector<float> silenceEmbedding_;
    std::optional<std::vector<float>> preEncodeProjection_;
    double compilationDuration_ = 0;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
    std::shared_ptr<coreml::MLMultiArray> chunkArray_, chunkLengthArray_, spkcacheArray_, spkcacheLengthArray_, fifoArray_,
        fifoLengthArray_, packedArray_, attnBiasArray_, outputMaskArray_;
    std::shared_ptr<coreml::MLMultiArray> predsBacking_, hiresBacking_, embsBacking_;
    coreml::MLPredictionOptions predictionOptions_;
};

}  // namespace velomir
