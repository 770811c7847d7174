/*
 * Turns one audio window and a list of per-frame weight masks into one embedding per mask, by
 * running the embedding model once for each mask that carries enough weight. The waveform array is
 * prepared a single time per call and shared by the runs, while the mask array is reused and its
 * first row rewritten before each run. Short audio and its mask are repeated in the same way, so
 * that weights and sound stay roughly aligned across the filled window.
 */
#include "Velomir/Diarization/Streaming/EmbeddingExtractor.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"

#include <algorithm>
#include <numeric>
#include <string>

namespace velomir {
namespace {

using coreml::MLMultiArray;

// Repeats values [0, filled) until `count` values are filled, doubling the copied run each time.
void fillByRepeating(float* values, std::size_t filled, std::size_t count) {
    // With filled = 3 and count = 10 the runs are 3 and then 4 values, the last one cut to fit.
    // Nothing happens for filled = 0, where each run would be empty and the loop would never end,
    // or when the values already reach count.
    while (filled > 0 && filled < count) {
        const std::size_t run = std::min(count - filled, filled);
        std::copy_n(values, run, values + filled);
        filled += run;
    }
}

// The frames of the mask that the audio covers, rounded to the nearest frame (halves up).
std::size_t validMaskFrames(std::size_t frames, std::size_t samples) {
    const auto window = static_cast<std::size_t>(EmbeddingExtractor::windowSamples);
    if (samples >= window) return frames;
    // Adding half a window before the integer division does the rounding: 589 frames and 40,000
    // samples give (23,560,000 + 80,000) / 160,000 = 147.
    return std::min(frames, (frames * samples + window / 2) / window);
}

}  // namespace

// The model must not be null, because getEmbeddings and wespeakerModel() both dereference it.
EmbeddingExtractor::EmbeddingExtractor(std::shared_ptr<const coreml::MLModel> embeddingModel)
    : wespeakerModel_(std::move(embeddingModel)), logger_("EmbeddingExtractor"),
      memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {
    logger_.info("EmbeddingExtractor ready with ANE memory optimizer");
}

std::vector<std::vector<float>> EmbeddingExtractor::getEmbeddings(std::span<const float> audio,
                                                                  const std::vector<std::vector<float>>& masks,
                                                                  float minActivityThreshold) const {
    // This return also protects the read of masks[0] below.
    if (masks.empty()) return {};
    const std::size_t frames = masks[0].size();
    for (const auto& mask : masks)
        if (mask.size() != frames)
            throw DiarizerError::processingFailed("Embedding masks of one call must have one length, not " +
                                                  std::to_string(frames) + " and " + std::to_string(mask.size()));
    const auto type = coreml::MLMultiArrayDataType::float32;
    auto waveform = memoryOptimizer_->createAlignedArray({3, windowSamples}, type);
    auto maskArray = memoryOptimizer_->createAlignedArray({3, static_cast<std::int64_t>(frames)}, type);

    memoryOptimizer_->copyFloats(audio, *waveform, 0, false);
    // Audio of a full window or more leaves this call without effect, since the fill starts at
    // audio.size().
    fillByRepeating(waveform->data<float>(), audio.size(), static_cast<std::size_t>(windowSamples));
    const std::size_t validFrames = validMaskFrames(frames, audio.size());

    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(masks.size());
    for (const auto& mask : masks) {
        const float weight = std::accumulate(mask.begin(), mask.end(), 0.0f);
        // The sum is taken over the mask as passed in, before it is cut to the covered frames. A
        // sum equal to the threshold still runs the model. The zeros keep result i belonging to
        // mask i.
        if (weight < minActivityThreshold) {
            embeddings.emplace_back(embeddingSize, 0.0f);
            continue;
        }
        float* row = maskArray->data<float>();
        // The array still holds the previous mask's weights. When the audio is so short that it
        // rounds to 0 covered frames, the copy and the repeat below write nothing, and without
        // this fill those old weights would reach the model.
        std::fill_n(row, frames, 0.0f);
        std::copy_n(mask.begin(), validFrames, row);
        fillByRepeating(row, validFrames, frames);

        const ZeroCopyDiarizerFeatureProvider features(
            {{"waveform", coreml::MLFeatureValue(waveform)}, {"mask", coreml::MLFeatureValue(maskArray)}});
        const auto output = wespeakerModel_->prediction(features);
        const auto value = output->featureValue("embedding");
        const auto embedding = value ? value->multiArrayValue() : nullptr;
        if (!embedding) {
            embeddings.emplace_back(embeddingSize, 0.0f);
            continue;
        }
        if (embedding->count() < static_cast<std::size_t>(embeddingSize))
            throw DiarizerError::processingFailed("Embedding output \"embedding\" is " +
                                                  coreml::shapeText(embedding->shape()) + ", fewer than 256 values");
        std::vector<float> values(embeddingSize);
        // The first 256 values in index order are row 0 of a [3, 256] output, the row that holds
        // this speaker's mask.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(embedding->value(i));
        embeddings.push_back(std::move(values));
    }
    return embeddings;
}

}  // namespace velomir
