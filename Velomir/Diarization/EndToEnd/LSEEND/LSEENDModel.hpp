#pragma once
// A loaded LS-EEND model with the metadata its creator-defined "config" entry carries. One
// prediction at a time (a mutex), so several diarizers may share one model. Bundles come from
// the variant's folder of the "ls-eend-coreml" hub repository, fetched when absent.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDInput.hpp"
#include "Velomir/ModelHub/DiarizationModelNames.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

class LSEENDModel {
public:
    // Loads the compiled bundle and reads its metadata (LSEENDError::initializationFailed "No
    // `config` found in model metadata" without one).
    LSEENDModel(const std::filesystem::path& url, coreml::MLComputeUnits computeUnits);
    // Around a loaded model.
    explicit LSEENDModel(std::shared_ptr<const coreml::MLModel> model);

    // The bundle from the cache (below `cacheDirectory`, else the default models folder),
    // downloaded first when absent. Blocks.
    static std::shared_ptr<LSEENDModel> load(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                                             const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
                                             coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::cpuOnly);

    // (chunkSize - warmupFrames) x maxSpeakers probabilities, frame-major; the state in `input`
    // updated in place. LSEENDError::inferenceFailed when "probs" is not contiguous in its last
    // dimension; the model's errors pass through.
    std::vector<float> predict(LSEENDInput& input) const;

    const LSEENDMetadata& metadata() const noexcept { return metadata_; }
    std::optional<coreml::MLComputeUnits> computeUnits() const noexcept { return computeUnits_; }

private:
    std::shared_ptr<const coreml::MLModel> model_;
    LSEENDMetadata metadata_;
    std::optional<coreml::MLComputeUnits> computeUnits_;
    mutable std::mutex lock_;
};

}  // namespace velomir
