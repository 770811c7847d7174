/*
 * Builds the inputs of a Core ML prediction and reads its outputs. A caller loads its bundles with
 * the processor choice fixed here, packs ids into rows, runs a prediction and picks the next id
 * from the logits. A failed prediction or a logits shape that does not fit comes back as an empty
 * result, so the caller chooses which error to raise. Nothing here keeps state between calls.
 */
#include "Velomir/TTS/FrontEnd/G2PDecoding.hpp"

#include "Platform/Foundation/ProcessInfo.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace velomir::G2PDecoding {

std::filesystem::path modelsFolder() { return TtsCacheDirectory::modelsFolder() / "kokoro"; }

std::shared_ptr<coreml::MLMultiArray> int32Row(const std::vector<std::int32_t>& ids) {
    auto row = coreml::MLMultiArray::make({1, std::int64_t(ids.size())}, coreml::MLMultiArrayDataType::int32);
    auto* values = row->data<std::int32_t>();
    for (std::size_t i = 0; i < ids.size(); ++i) values[i] = ids[i];
    return row;
}

// The shape is checked before any element is read, so a row past the end gives absent rather than
// an out-of-range index.
std::optional<std::int64_t> greedyId(const coreml::MLMultiArray& logits, std::int64_t row) {
    const auto& shape = logits.shape();
    if (shape.size() != 3 || shape[0] != 1 || row < 0 || shape[1] <= row) return std::nullopt;
    const auto V = shape[2];
    std::int64_t chosen = 0;
    float best = -std::numeric_limits<float>::infinity();
    std::array<std::int64_t, 3> at{0, row, 0};
    for (std::int64_t j = 0; j < V; ++j) {
        at[2] = j;
        const auto value = static_cast<float>(logits.value(std::span<const std::int64_t>(at)));
        // The strict comparison is false for a tie and for NaN: 0.5, 2, 2 gives index 1.
        if (value > best) {
            best = value;
            chosen = j;
        }
    }
    return chosen;
}

std::shared_ptr<coreml::MLMultiArray> predictedArray(const coreml::MLModel& model, const coreml::MLFeatureProvider& input,
                                                     const char* name) {
    std::shared_ptr<coreml::MLFeatureProvider> result;
    // Only the prediction is guarded; an exception from reading the output array would still reach
    // the caller.
    try {
        result = model.prediction(input);
    } catch (const std::exception&) {
        return nullptr;
    }
    return result ? multiArrayOutput(*result, name) : nullptr;
}

std::shared_ptr<const coreml::MLModel> loadOnCpu(const std::filesystem::path& bundle) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = coreml::MLComputeUnits::cpuOnly;
    return coreml::MLModel::load(bundle, configuration);
}

bool runsInCI() { return foundation::SystemProcessInfo::shared().environment("CI").has_value(); }

}  // namespace velomir::G2PDecoding
