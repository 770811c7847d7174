#pragma once
// What the two grapheme-to-phoneme models share: the folder their files are downloaded to, the
// integer rows they read, the greedy choice of the next id from the decoder's logits, and the
// soft failure they give while the process runs in CI.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velomir::G2PDecoding {

// The synthesis cache root + "Models" + "kokoro"; throws what TtsCacheDirectory::ensure throws.
std::filesystem::path modelsFolder();

// A [1, N] 32-bit integer array of `ids`.
std::shared_ptr<coreml::MLMultiArray> int32Row(const std::vector<std::int32_t>& ids);

// The index of the largest element of logits[0, row, :] read as 32-bit floats: the first of equal
// ones, never a NaN; 0 when the last dimension is empty or every element is NaN. Absent when
// the logits are not [1, >row, V].
std::optional<std::int64_t> greedyId(const coreml::MLMultiArray& logits, std::int64_t row);

// The multi-array output `name` of one prediction; null when the prediction fails (its error is
// dropped), returns nothing or lacks that array.
std::shared_ptr<coreml::MLMultiArray> predictedArray(const coreml::MLModel& model, const coreml::MLFeatureProvider& input,
                                                     const char* name);

// Loads a compiled bundle on the CPU alone.
std::shared_ptr<const coreml::MLModel> loadOnCpu(const std::filesystem::path& bundle);

// Whether the environment holds a variable named "CI" (any value, also empty).
bool runsInCI();

}  // namespace velomir::G2PDecoding
