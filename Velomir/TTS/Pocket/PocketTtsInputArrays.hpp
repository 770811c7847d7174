#pragma once
// Token ids to conditioning rows, and the latent and BOS inputs of the flow-LM step as 32-bit
// float multi-arrays.
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsBundle.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace velomir::PocketTtsSynthesizer {

// One row of 1024 floats of the text embedding table per id; an id outside the table is clamped
// into it with a warning. Throws PocketTTSError.processingFailed for a table of no whole row.
std::vector<std::vector<float>> embedTokens(std::span<const std::int64_t> ids,
                                            const PocketTtsConstantsBundle& constants);

// [1, 1, 32] holding the first 32 values of a latent frame.
std::shared_ptr<coreml::MLMultiArray> latentArray(std::span<const float> latent);
// [1, 1, 32] of quiet NaNs: the start marker where there is no previous latent.
std::shared_ptr<coreml::MLMultiArray> startLatentArray();
// [32] holding the first 32 values of the BOS embedding.
std::shared_ptr<coreml::MLMultiArray> bosEmbeddingArray(std::span<const float> bosEmbedding);

}  // namespace velomir::PocketTtsSynthesizer
