/*
 * Turns samples into a speaker embedding by running two models in turn: the scaled waveform goes
 * to the preprocessor, its features go unchanged to the embedding model, and that output is
 * normalised. A file takes the same path after resampling. The models are shared state behind one
 * mutex, so calls on one instance wait for each other, while the similarity is static and touches
 * neither.
 */
#include "Velomir/Diarization/Streaming/CampPlusEmbedder.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

using coreml::MLMultiArray;

}  // namespace

CampPlusEmbedder::CampPlusEmbedder(CampPlusModels models) : models_(std::move(models)) {}

CampPlusEmbedder CampPlusEmbedder::load(DownloadProgressHandler progressHandler, const RepoDownloader& downloader) {
    return CampPlusEmbedder(CampPlusModels::downloadAndLoad(std::move(progressHandler), downloader));
}

std::vector<float> CampPlusEmbedder::embedding(const std::filesystem::path& audioFile) {
    // The file is converted before embed takes the lock, so a slow conversion holds up no other
    // call.
    return embed(AudioConverter().resampleAudioFile(audioFile));
}

std::vector<float> CampPlusEmbedder::embed(std::span<const float> samples) {
    // A [1, 0] waveform is no model's input.
    if (samples.empty()) throw ASRError::processingFailed("CAM++ needs at least one sample to embed");
    // Held until the method returns, so it covers both predictions as well as reading the output.
    std::lock_guard lock(mutex_);
    const auto count = static_cast<std::int64_t>(samples.size());
    auto waveform = MLMultiArray::make({1, count}, coreml::MLMultiArrayDataType::float32);
    float* wave = waveform->data<float>();
    // A sample of 0.5 becomes 16384. Nothing is clamped, so samples beyond 1.0 exceed the 16-bit
    // range.
    for (std::int64_t i = 0; i < count; ++i) wave[i] = samples[i] * inputScale;

    const auto preprocessed = models_.preprocessor->prediction(
        coreml::MLDictionaryFeatureProvider({{"waveform", coreml::MLFeatureValue(waveform)}}));
    const auto features =
        requiredArray(*preprocessed, "features", "CAM++ preprocessor produced no `features`");
    const auto embedded =
        models_.model->prediction(coreml::MLDictionaryFeatureProvider({{"feats", coreml::MLFeatureValue(features)}}));
    const auto output = requiredArray(*embedded, "embedding", "CAM++ produced no `embedding`");

    std::vector<float> values = leadingFloats(*output, output->count());
    double squares = 0;
    for (const float value : values) squares += static_cast<double>(value) * value;
    // The floor avoids 0/0: an all-zero output is divided by 1e-9 and stays zero.
    const float norm = std::max(static_cast<float>(std::sqrt(squares)), 1e-9f);
    for (float& value : values) value /= norm;
    return values;
}

// Nothing is divided by the lengths here, so the result is a cosine only when both inputs already
// have unit length.
float CampPlusEmbedder::cosineSimilarity(std::span<const float> a, std::span<const float> b) {
    const std::size_t length = std::min(a.size(), b.size());
    float dot = 0;
    for (std::size_t i = 0; i < length; ++i) dot += a[i] * b[i];
    return dot;
}

}  // namespace velomir
