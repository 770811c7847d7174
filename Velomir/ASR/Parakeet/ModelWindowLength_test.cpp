// The length a window runs at, from the shapes a recognizer set of the real front's geometry
// declares (audio of up to 15 s; 128 bands of centred 10 ms frames, 1501 for 15 s).
#include "Velomir/ASR/Parakeet/ModelWindowLength.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velomir {
namespace {

using coreml::MLModelDescription;
using coreml::MLMultiArrayShapeConstraint;
using coreml::MLShape;
using coreml::MLSizeRange;

// Describes a model with one Float32 input: `shape` is its default shape, and the constraint says
// which other shapes it takes.
MLModelDescription modelTaking(const std::string& input, MLShape shape, MLMultiArrayShapeConstraint constraint) {
    MLModelDescription model;
    auto feature = coreml::multiArrayFeature(input, std::move(shape), coreml::MLMultiArrayDataType::float32);
    feature.multiArrayConstraint->shapeConstraint = std::move(constraint);
    model.inputDescriptionsByName.emplace(input, std::move(feature));
    return model;
}

// The mel output stays at 1501 frames for 240000 samples whatever the audio constraint, so with an
// encoder that has a mel input the class derives 8 mel frames to an encoder frame, a hop of 160
// and an offset of 1.
MLModelDescription preprocessorTaking(MLMultiArrayShapeConstraint audio) {
    auto model = modelTaking("audio_signal", {1, 240000}, std::move(audio));
    model.outputDescriptionsByName.emplace(
        "mel", coreml::multiArrayFeature("mel", {1, 128, 1501}, coreml::MLMultiArrayDataType::float32));
    return model;
}

TEST(ModelWindowLength, RunsTheShortestLengthTheModelsTakeThatHoldsTheAudio) {
    const auto audioUpTo15s = MLMultiArrayShapeConstraint::ranges({{1, 1}, {1, 240000}});
    const auto melShapes = [](std::vector<std::int64_t> frames) {
        std::vector<MLShape> shapes;
        // The band count has to equal that of the default shape, as the class varies just the last
        // dimension when it tests a length.
        for (auto count : frames) shapes.push_back({1, 128, count});
        return MLMultiArrayShapeConstraint::enumerated(std::move(shapes));
    };
    struct Case {
        const char* label;
        MLMultiArrayShapeConstraint audio;
        // Absent for a set without an encoder of its own; the loop below then passes a null
        // pointer.
        std::optional<MLModelDescription> encoder;
        int valid, expected;
    };
    // Some of the lengths worked out: 160000 samples are exactly 125 encoder frames and need no
    // rounding, while 150000 round up to 118 * 1280 = 151040. Where the encoder takes 801 mel
    // frames at least, 32000 samples would make 201, and the first length that makes enough is 800
    // * 160 = 128000. For 170000 samples the next enumerated length is already the whole window.
    const Case cases[] = {
        {"fixed encoder", audioUpTo15s, modelTaking("mel", {1, 128, 1501}, {}), 160000, 240000},
        {"encoder range, 10 s", audioUpTo15s,
         modelTaking("mel", {1, 128, 1501}, MLMultiArrayShapeConstraint::ranges({{1, 1}, {128, 128}, {1, 1501}})), 160000,
         160000},
        {"encoder range, a tenth of a frame", audioUpTo15s,
         modelTaking("mel", {1, 128, 1501}, MLMultiArrayShapeConstraint::ranges({{1, 1}, {128, 128}, {1, 1501}})), 100,
         1280},
        {"encoder range above the least it takes", audioUpTo15s,
         modelTaking("mel", {1, 128, 1501}, MLMultiArrayShapeConstraint::ranges({{1, 1}, {128, 128}, {801, 1501}})), 32000,
         128000},
        // 501 frames are 80,000 samples, 62.5 encoder frames.
        {"enumerated 5, 10, 15 s, 4.9 s of audio", audioUpTo15s, modelTaking("mel", {1, 128, 1501}, melShapes({501, 1001, 1501})),
         78000, 80000},
        {"enumerated 5, 10, 15 s, 9.4 s", audioUpTo15s, modelTaking("mel", {1, 128, 1501}, melShapes({501, 1001, 1501})),
         150000, 160000},
        {"enumerated 5, 10, 15 s, 10.6 s", audioUpTo15s, modelTaking("mel", {1, 128, 1501}, melShapes({501, 1001, 1501})),
         170000, 240000},
        {"fixed preprocessor", {}, modelTaking("mel", {1, 128, 1501}, melShapes({501, 1001, 1501})), 78000, 240000},
        {"encoder of another input", audioUpTo15s, modelTaking("features", {1, 128, 1501}, {}), 78000, 240000},
        {"fused front, audio range", audioUpTo15s, std::nullopt, 150000, 151040},
        {"fused front, enumerated audio",
         MLMultiArrayShapeConstraint::enumerated({{1, 80000}, {1, 160000}, {1, 240000}}), std::nullopt, 78000, 80000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto preprocessor = preprocessorTaking(c.audio);
        const ModelWindowLength length(preprocessor, c.encoder ? &*c.encoder : nullptr);
        EXPECT_EQ(length.runSamples(c.valid, 240000), c.expected);
        // The whole window is the fallback and need not pass takes: with an encoder of another
        // input, takes refuses it too.
        EXPECT_TRUE(length.takes(c.expected) || c.expected == 240000);
    }
    // A default-made object knows no shapes, so even 1000 samples keep the whole window.
    EXPECT_EQ(ModelWindowLength().runSamples(1000, 240000), 240000);
}

}  // namespace
}  // namespace velomir
