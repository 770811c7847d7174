/*
 * Turns a recording into one score per 160-sample frame by running two models, a preprocessor and
 * a scorer, over long windows. frameScores() walks the windows and drops the frames that repeat,
 * windowScoresLocked() runs one window through both models, and processSamples() hands the joined
 * scores to segments(). The mutex is held for a whole frameScores() or windowScores() call, so
 * concurrent callers take turns at the models.
 */
#include "Velomir/VAD/Fsmn/FsmnVadManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/MLMultiArrayReading.hpp"

#include <algorithm>
#include <stdexcept>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// The frame counts T the scorer declares for "feats" [1, T, 400] as enumerated shapes.
std::vector<std::int64_t> declaredScorerFrames(const coreml::MLModel* scorer) {
    std::vector<std::int64_t> sizes;
    if (!scorer) return sizes;
    const auto& inputs = scorer->modelDescription().inputDescriptionsByName;
    const auto feats = inputs.find("feats");
    if (feats == inputs.end() || !feats->second.multiArrayConstraint) return sizes;
    for (const auto& shape : feats->second.multiArrayConstraint->shapeConstraint.enumeratedShapes)
        if (shape.size() == 3 && shape[1] > 0) sizes.push_back(shape[1]);
    return sizes;
}

// Those in increasing order, else the four sizes the scorer's compiled form has always had.
std::vector<std::int64_t> scorerFrameSizesOf(const coreml::MLModel* scorer) {
    std::vector<std::int64_t> sizes = declaredScorerFrames(scorer);
    if (sizes.empty()) return {512, 1024, 2048, 3072};
    // The order matters twice: scorerFrames() takes the first size that fits, and
    // windowScoresLocked() treats back() as the largest. Declared as {4000, 100}, the sizes become
    // {100, 4000}, and a 10-frame window gets 100.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// The first size that holds `frames`, else the largest.
std::int64_t scorerFrames(const std::vector<std::int64_t>& sizes, std::int64_t frames) {
    for (auto size : sizes)
        if (size >= frames) return size;
    return sizes.back();
}

std::int64_t dimension(const MLMultiArray& array, std::size_t index, const std::string& what) {
    if (array.shape().size() <= index)
        throw ASRError::processingFailed("FSMN-VAD " + what + " has too few dimensions");
    return array.shape()[index];
}

}  // namespace

// The sizes are read from models_, not from the moved-from parameter; this relies on models_ being
// declared before scorerFrameSizes_ in the class.
FsmnVadManager::FsmnVadManager(FsmnVadModels models)
    : models_(std::move(models)), scorerFrameSizes_(scorerFrameSizesOf(models_.scorer.get())) {}

FsmnVadManager FsmnVadManager::load(DownloadProgressHandler progressHandler,
                                    const RepoDownloader& downloader) {
    return FsmnVadManager(FsmnVadModels::downloadAndLoad(std::move(progressHandler), downloader));
}

std::vector<FsmnVadSegment> FsmnVadManager::processFile(const std::filesystem::path& url) {
    return processSamples(AudioConverter().resampleAudioFile(url));
}

std::vector<FsmnVadSegment> FsmnVadManager::processSamples(std::span<const float> samples) {
    return segments(frameScores(samples));
}

std::vector<float> FsmnVadManager::windowScores(std::span<const float> window) {
    std::lock_guard lock(mutex_);
    return windowScoresLocked(window);
}

std::vector<float> FsmnVadManager::frameScores(std::span<const float> samples) {
    // Held across all windows, which is why the loop calls windowScoresLocked(): windowScores()
    // would lock the same non-recursive mutex again.
    std::lock_guard lock(mutex_);
    const auto length = static_cast<std::int64_t>(samples.size());
    std::vector<float> scores;
    std::int64_t start = 0;
    while (length > 0) {
        const std::int64_t end = std::min(length, start + windowLength);
        const std::vector<float> window = windowScoresLocked(samples.subspan(start, end - start));
        const std::size_t drop = start == 0 ? 0 : windowOverlapFrames;
        // A later window that yields just its two repeated frames adds nothing. Stopping here also
        // keeps begin() + drop within the vector.
        if (window.size() <= drop) break;
        scores.insert(scores.end(), window.begin() + drop, window.end());
        // For 489320 samples the first window gives 3052 frames, so the next starts at (3052 - 2)
        // × 160 = 488000. Its 1320 samples make 8 frames, 2 are dropped, and the total is 3058.
        if (start + windowLength >= length) break;
        // The next window starts two frames before the first frame it still owes.
        start = (static_cast<std::int64_t>(scores.size()) - windowOverlapFrames) * frameHop;
        if (start >= length) break;
    }
    return scores;
}

std::vector<float> FsmnVadManager::windowScoresLocked(std::span<const float> window) {
    const auto n = static_cast<std::int64_t>(window.size());
    if (n > windowLength)
        throw std::invalid_argument("FSMN-VAD windows hold at most 488320 samples");
    auto waveform = MLMultiArray::make({1, n}, MLMultiArrayDataType::float32);
    float* wave = waveform->data<float>();
    // Scales the samples up for the preprocessor: 0.5 becomes 16384.
    for (std::int64_t i = 0; i < n; ++i) wave[i] = window[i] * inputScale;

    const auto preprocessed = models_.preprocessor->prediction(coreml::MLDictionaryFeatureProvider(
        {{"waveform", coreml::MLFeatureValue(waveform)}}));
    const auto features = requiredArray(*preprocessed, "features",
                                           "FSMN-VAD preprocessor produced no `features`");
    const std::int64_t frames = dimension(*features, 1, "preprocessor output");
    // A window shorter than a frame can end here, before the scorer is asked to run on nothing.
    if (frames <= 0) return {};
    // Both conditions protect the copy below: the frames must fit the largest scorer input, and
    // the features must really hold 400 values for each frame claimed.
    if (frames > scorerFrameSizes_.back() ||
        features->count() < static_cast<std::size_t>(frames * featureWidth))
        throw ASRError::processingFailed("FSMN-VAD preprocessor output does not fit the scorer");

    // 3052 frames are padded to 3072 with the default sizes. The real frames come first, so the
    // scores of the padding are simply not read.
    const std::int64_t paddedFrames = scorerFrames(scorerFrameSizes_, frames);
    auto feats = MLMultiArray::make({1, paddedFrames, featureWidth}, MLMultiArrayDataType::float32);
    copyLeadingFloats(*features, feats->data<float>(), static_cast<std::size_t>(frames * featureWidth));

    const auto scored = models_.scorer->prediction(
        coreml::MLDictionaryFeatureProvider({{"feats", coreml::MLFeatureValue(feats)}}));
    const auto scores =
        requiredArray(*scored, "scores", "FSMN-VAD scorer produced no `scores`");
    const std::int64_t classes = dimension(*scores, 2, "scorer output");
    // More rows than frames are expected because of the padding; fewer would make the loop below
    // read past the end.
    if (dimension(*scores, 1, "scorer output") < frames || classes < 1)
        throw ASRError::processingFailed("FSMN-VAD scorer returned fewer frames than it was given");

    std::vector<float> frameScores(static_cast<std::size_t>(frames));
    for (std::int64_t k = 0; k < frames; ++k) {
        // Takes class 0 of each frame, the score that segments() compares with its speech
        // threshold, where low means speech.
        const std::int64_t index[] = {0, k, 0};
        frameScores[k] = static_cast<float>(scores->value(std::span<const std::int64_t>(index)));
    }
    return frameScores;
}

}  // namespace velomir
