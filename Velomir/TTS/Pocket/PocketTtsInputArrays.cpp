/*
 * Builds the float inputs for conditioning and for the flow-LM step from plain vectors.
 * embedTokens copies table rows for token ids, and the three array builders go through floatArray,
 * which sets the rule for their length. Nothing is kept between calls, and the results are copies
 * that do not depend on the caller's buffers.
 */
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"

#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"

#include <algorithm>
#include <bit>
#include <string>

namespace velomir::PocketTtsSynthesizer {

namespace {

constexpr std::size_t rowWidth = PocketTtsConstants::textEmbeddingDim;
constexpr std::size_t latentWidth = PocketTtsConstants::latentDim;

// Takes the first 32 values and ignores the rest, so a longer span is fine but 31 values throw.
// The shapes passed in must hold at least 32 elements, as that many are written.
std::shared_ptr<coreml::MLMultiArray> floatArray(coreml::MLShape shape, std::span<const float> values,
                                                 const char* what) {
    if (values.size() < latentWidth)
        throw PocketTTSError::processingFailed(std::string("PocketTTS ") + what + " has " +
                                               std::to_string(values.size()) + " values, expected at least 32");
    auto array = coreml::MLMultiArray::make(std::move(shape), coreml::MLMultiArrayDataType::float32);
    std::copy_n(values.begin(), latentWidth, array->data<float>());
    return array;
}

}  // namespace

std::vector<std::vector<float>> embedTokens(std::span<const std::int64_t> ids,
                                            const PocketTtsConstantsBundle& constants) {
    // No ids need no table, so this returns before an undersized table can throw.
    if (ids.empty()) return {};
    const auto& table = constants.textEmbedTable;
    // The division drops an incomplete last row: 2560 values give two rows, and the last 512 are
    // never used.
    const auto rows = static_cast<std::int64_t>(table.size() / rowWidth);
    if (rows == 0)
        throw PocketTTSError::processingFailed("PocketTTS text embedding table has " + std::to_string(table.size()) +
                                               " values, less than one row of 1024");
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(ids.size());
    // The id is taken by value, so clamping changes this copy and not the caller's list.
    for (std::int64_t id : ids) {
        if (id < 0 || id >= rows) {
            logger().warning("Token ID " + std::to_string(id) + " out of range [0, " + std::to_string(rows) +
                             "), clamping");
            // With 4000 rows, -2 becomes 0 and 4000 becomes 3999. Without the clamp the iterators
            // below would leave the table.
            id = std::clamp<std::int64_t>(id, 0, rows - 1);
        }
        const auto start = table.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(id) * rowWidth);
        embeddings.emplace_back(start, start + static_cast<std::ptrdiff_t>(rowWidth));
    }
    return embeddings;
}

std::shared_ptr<coreml::MLMultiArray> latentArray(std::span<const float> latent) {
    return floatArray({1, 1, static_cast<std::int64_t>(latentWidth)}, latent, "latent frame");
}

std::shared_ptr<coreml::MLMultiArray> startLatentArray() {
    // The NaN is built from its bits, so the marker has one exact pattern that does not depend on
    // a library's choice of NaN.
    const std::vector<float> marker(latentWidth, std::bit_cast<float>(std::uint32_t{0x7FC00000}));
    return floatArray({1, 1, static_cast<std::int64_t>(latentWidth)}, marker, "start latent");
}

std::shared_ptr<coreml::MLMultiArray> bosEmbeddingArray(std::span<const float> bosEmbedding) {
    return floatArray({static_cast<std::int64_t>(latentWidth)}, bosEmbedding, "BOS embedding");
}

}  // namespace velomir::PocketTtsSynthesizer
