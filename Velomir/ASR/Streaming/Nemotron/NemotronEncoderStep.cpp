/*
 * Builds the input of one streaming encoder call, makes the call and gathers what the next one
 * needs. For each chunk nemotronEncoderMel sets the carried frames before the new ones,
 * runNemotronEncoder feeds that array in with the three caches, and nemotronMelCarry cuts the tail
 * off the same features for the following chunk. The functions keep no state between calls: caches
 * and carry travel through arguments and results, beginning with NemotronEncoderCaches::initial
 * and a null carry.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderStep.hpp"

#include "Velomir/ASR/EncoderCacheManager.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayFill.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>
#include <stdexcept>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// Bins and frames of a [1, bins, frames] array.
std::pair<std::int64_t, std::int64_t> binsAndFrames(const MLMultiArray& array) {
    // The flat index b * frames + f used by copyFrames holds only for a batch of one, so any other
    // shape throws.
    const auto& shape = array.shape();
    if (shape.size() != 3 || shape[0] != 1) throw std::invalid_argument("mel frames are [1, bins, frames]");
    return {shape[1], shape[2]};
}

// Copies frames [from, from + count) of `source` to columns [to, to + count) of `destination`.
void copyFrames(MLMultiArray& destination, std::int64_t to, const MLMultiArray& source, std::int64_t from,
                std::int64_t count) {
    const auto [bins, sourceFrames] = binsAndFrames(source);
    const auto destinationFrames = binsAndFrames(destination).second;
    // Destination bands that the source lacks are left as they were.
    const auto bandsToCopy = std::min(bins, binsAndFrames(destination).first);
    // Each band is a contiguous run of frames. Copying 57-frame features to column 9 of a 65-frame
    // array moves element 57 (band 1, frame 0) to 65 + 9 = 74. Nothing checks count against either
    // width, so callers clamp it first.
    for (std::int64_t b = 0; b < bandsToCopy; ++b)
        for (std::int64_t f = 0; f < count; ++f)
            destination.setValue(std::size_t(b * destinationFrames + to + f),
                                 source.value(std::size_t(b * sourceFrames + from + f)));
}

// The fallback returns the same array object as `kept`, not a copy.
std::shared_ptr<MLMultiArray> updated(const coreml::MLFeatureProvider& result, const char* name,
                                      const std::shared_ptr<MLMultiArray>& kept) {
    auto value = result.featureValue(name);
    return value && value->multiArrayValue() ? value->multiArrayValue() : kept;
}

}  // namespace

NemotronEncoderCaches NemotronEncoderCaches::initial(const std::vector<std::int64_t>& channelShape,
                                                     const std::vector<std::int64_t>& timeShape) {
    auto cache = EncoderCacheManager::makeInitialCache({channelShape, timeShape, {1}});
    cache.cacheLength->setValue(0, 1);
    return {std::move(cache.channelCache), std::move(cache.timeCache), std::move(cache.cacheLength)};
}

std::shared_ptr<MLMultiArray> nemotronEncoderMel(const MLMultiArray& features, const MLMultiArray* carried,
                                                 std::int64_t totalFrames, std::int64_t carryFrames) {
    const auto [bins, frames] = binsAndFrames(features);
    auto mel = MLMultiArray::make({1, bins, totalFrames}, MLMultiArrayDataType::float32);
    // The copies below may miss columns: the carry's place at the start of a stream, and the end
    // after a short chunk. Those must read as zero.
    fill(*mel, 0);
    if (carried) copyFrames(*mel, 0, *carried, 0, std::min(binsAndFrames(*carried).second, totalFrames));
    // With 65 total, 9 carried and 57 features, 56 frames are copied and the last is left out. The
    // lower bound covers a total smaller than the carry.
    copyFrames(*mel, carryFrames, features, 0, std::clamp<std::int64_t>(totalFrames - carryFrames, 0, frames));
    return mel;
}

std::shared_ptr<MLMultiArray> nemotronMelCarry(const MLMultiArray& features, std::int64_t carryFrames) {
    const auto [bins, frames] = binsAndFrames(features);
    // Clamping keeps the start, frames - kept, from going negative: 57 frames and a carry of 9
    // start at 48, while 4 frames are kept whole.
    const auto kept = std::clamp<std::int64_t>(carryFrames, 0, frames);
    auto carry = MLMultiArray::make({1, bins, kept}, MLMultiArrayDataType::float32);
    copyFrames(*carry, 0, features, frames - kept, kept);
    return carry;
}

NemotronEncoderStep runNemotronEncoder(const coreml::MLModel& encoder, std::shared_ptr<MLMultiArray> mel,
                                       const NemotronEncoderCaches& caches) {
    // Must be read before the next statement moves `mel` away.
    const auto length = int32Scalar(std::int32_t(binsAndFrames(*mel).second));
    coreml::MLDictionaryFeatureProvider input({{"mel", MLFeatureValue(std::move(mel))},
                                               {"mel_length", MLFeatureValue(length)},
                                               {"cache_channel", MLFeatureValue(caches.channel)},
                                               {"cache_time", MLFeatureValue(caches.time)},
                                               {"cache_len", MLFeatureValue(caches.length)}});
    const auto result = encoder.asyncPrediction(input);
    auto encoded = result->featureValue("encoded");
    return {encoded ? encoded->multiArrayValue() : nullptr,
            {updated(*result, "cache_channel_out", caches.channel), updated(*result, "cache_time_out", caches.time),
             updated(*result, "cache_len_out", caches.length)}};
}

}  // namespace velomir
