/*
 * Feeds one chunk of audio to the segmentation model and decodes its class scores into on/off
 * activity for three local speakers. The samples are copied into a fixed-size input array, the
 * output's shape is checked, and then each frame's best class is looked up in a table of speaker
 * combinations. The activity is built afresh for each call, with a single batch at index 0.
 */
#include "Velomir/Diarization/Streaming/SegmentationProcessor.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"

#include <algorithm>
#include <array>

namespace velomir {
namespace {

using coreml::MLMultiArray;

// The local speakers each powerset class switches on.
constexpr std::array<std::array<bool, 3>, 7> classSpeakers{{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {true, true, false},
    {true, false, true},
    {false, true, true},
}};

}  // namespace

SegmentationProcessor::SegmentationProcessor()
    : logger_("Segmentation"), memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

SegmentationProcessor::Activity SegmentationProcessor::getSegments(std::span<const float> audioChunk,
                                                                   const coreml::MLModel& segmentationModel,
                                                                   std::int64_t chunkSize) const {
    auto audio = memoryOptimizer_->createAlignedArray({1, 1, chunkSize}, coreml::MLMultiArrayDataType::float32);
    // The span is cut to chunkSize first, so samples past the window never reach the copy. The min
    // is needed because first() must not ask for more samples than the span has.
    memoryOptimizer_->copyFloats(audioChunk.first(std::min(audioChunk.size(), static_cast<std::size_t>(chunkSize))),
                                 *audio, 0, true);
    const ZeroCopyDiarizerFeatureProvider features({{"audio", coreml::MLFeatureValue(audio)}});
    const auto output = segmentationModel.prediction(features);
    const auto value = output->featureValue("segments");
    const auto scores = value ? value->multiArrayValue() : nullptr;
    if (!scores) throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    const auto& shape = scores->shape();
    // The decoding below relies on this check: it indexes with three numbers, reads batch 0 and
    // uses the class number as a row of the seven-row table.
    if (shape.size() != 3 || shape[0] != 1 || shape[1] < 1 || shape[2] != powersetClasses)
        throw DiarizerError::processingFailed("Segmentation output \"segments\" is " + coreml::shapeText(shape) +
                                              ", not [1, frames, 7]");

    const std::int64_t frames = shape[1];
    // Starts with everyone silent, so a frame whose best class is 0 needs no write.
    Activity activity(1, std::vector<std::vector<float>>(static_cast<std::size_t>(frames),
                                                         std::vector<float>(localSpeakers, 0.0f)));
    std::array<std::int64_t, 3> index{0, 0, 0};
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        index[1] = frame;
        std::size_t best = 0;
        double bestScore = 0;
        for (std::int64_t c = 0; c < powersetClasses; ++c) {
            index[2] = c;
            const double score = scores->value(index);
            // Class 0 is taken unconditionally, so the initial bestScore of 0 never competes and
            // frames with only negative scores decode correctly. The strict comparison leaves a
            // tie with the lower class.
            if (c == 0 || score > bestScore) {
                best = static_cast<std::size_t>(c);
                bestScore = score;
            }
        }
        // Best class 5, for example, is {true, false, true} and sets speakers 0 and 2 to 1.
        for (std::size_t speaker = 0; speaker < localSpeakers; ++speaker)
            if (classSpeakers[best][speaker]) activity[0][static_cast<std::size_t>(frame)][speaker] = 1.0f;
    }
    return activity;
}

}  // namespace velomir
