/*
 * Checks how getSegments prepares the model's input and decodes its scores. Most cases use a model
 * that gives the same scores whatever it hears, so the expected activity follows from the score
 * table alone. The padding case instead uses a scripted model that records the audio it receives.
 * Refused outputs are examined through the text of the error.
 */
#include "Velomir/Diarization/Streaming/SegmentationProcessor.hpp"

#include "Velomir/Diarization/Streaming/testdata/ScriptedDiarizerModels.hpp"
#include "Velomir/Errors/DiarizerError.hpp"

#include <gtest/gtest.h>
#include <numeric>

namespace velomir {
namespace {

using testmodels::ScriptedDiarizer;

// A segmentation model answering every window with `scores`, described with `outputShape`.
std::shared_ptr<const coreml::MLModel> segmentationAnswering(std::shared_ptr<coreml::MLMultiArray> scores,
                                                 const std::string& outputName = "segments") {
    coreml::MLModelDescription description;
    description.inputDescriptionsByName["audio"] =
        coreml::multiArrayFeature("audio", {1, 1, 160000}, coreml::MLMultiArrayDataType::float32);
    description.outputDescriptionsByName[outputName] = testmodels::anyArray(outputName);
    // Both values are captured by copy, so the scores stay alive as long as the model that answers
    // with them.
    return testmodels::model(description, [=](const coreml::MLFeatureProvider&, coreml::MLState*) {
        return std::map<std::string, coreml::MLFeatureValue>{{outputName, coreml::MLFeatureValue(scores)}};
    });
}

// Returns the error's message, or "no failure" when nothing is thrown, so a missing error shows up
// as a text mismatch in the caller.
std::string segmentationFailure(const coreml::MLModel& model) {
    try {
        SegmentationProcessor().getSegments(std::vector<float>(10, 0.1f), model);
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::processingFailed);
        return error.what();
    }
    return "no failure";
}

TEST(SegmentationProcessor, DecodesEachFramesBestPowersetClass) {
    // Frame i holds the scores of row i; the lowest class wins a tie.
    const std::vector<std::vector<float>> rows = {
        {0, 0, 0, 0, 0, 0.9f, 0},          {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f},
        {0, 0.5f, 0.5f, 0, 0, 0, 0},       {-1, -2, -3, -4, -5, -6, -0.5f},
        {0, 0, 0, 3, 0, 0, 0},             {0, 0, 0, 0, 2, 0, 0},
    };
    // Frame 0 peaks at class 5, the pair of speakers 0 and 2. Frame 1 is a full tie, so class 0
    // wins and nobody speaks. Frame 3 has only negative scores, and −0.5 at class 6 is the
    // largest, giving speakers 1 and 2.
    const std::vector<std::vector<float>> expected = {{1, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}, {1, 1, 0}};
    auto scores = testmodels::floats({1, static_cast<std::int64_t>(rows.size()), 7});
    // The scores are written by flat index, seven per frame: frame 2, class 1 is value 15.
    for (std::size_t f = 0; f < rows.size(); ++f)
        for (std::size_t c = 0; c < 7; ++c) scores->setValue(f * 7 + c, rows[f][c]);
    const auto activity = SegmentationProcessor().getSegments(std::vector<float>(100, 0.5f), *segmentationAnswering(scores));
    ASSERT_EQ(activity.size(), 1u);
    EXPECT_EQ(activity[0], expected);
}

TEST(SegmentationProcessor, ReadsScoresThroughTheirStrides) {
    // [1, 2, 7] laid out with a row stride of 16: the padding holds scores that must not be read.
    std::vector<float> storage(32, 100.0f);
    // Clears the seven scores at 0 to 6 and at 16 to 22. The padding keeps 100, which beats the
    // real scores, so one padding value read as a score would change the decoded class. Taking the
    // rows as packed would start frame 1 at index 7, inside the padding.
    for (int c = 0; c < 7; ++c) storage[c] = storage[16 + c] = 0;
    storage[2] = 1;       // frame 0: class 2
    storage[16 + 3] = 1;  // frame 1: class 3
    auto scores = coreml::MLMultiArray::wrap(storage.data(), {1, 2, 7}, coreml::MLMultiArrayDataType::float32,
                                             {32, 16, 1});
    const auto activity = SegmentationProcessor().getSegments(std::vector<float>(1, 0), *segmentationAnswering(scores));
    EXPECT_EQ(activity[0], (std::vector<std::vector<float>>{{0, 1, 0}, {0, 0, 1}}));
}

TEST(SegmentationProcessor, PadsShortChunksWithZerosAndCutsLongOnes) {
    ScriptedDiarizer script;
    const auto model = script.segmentationModel();
    std::vector<float> samples(200000);
    // Starts at 1, so no sample can be mistaken for zero padding.
    std::iota(samples.begin(), samples.end(), 1.0f);
    SegmentationProcessor processor;
    // One processor serves both calls, the short chunk first, and audioSeen lists the windows in
    // that order.
    processor.getSegments(std::span<const float>(samples).first(80000), *model);
    processor.getSegments(samples, *model);
    ASSERT_EQ(script.audioSeen.size(), 2u);
    const auto& shortWindow = script.audioSeen[0];
    ASSERT_EQ(shortWindow.size(), 160000u);
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 80000, shortWindow.begin()));
    EXPECT_TRUE(std::all_of(shortWindow.begin() + 80000, shortWindow.end(), [](float v) { return v == 0; }));
    // The window ends at sample 160,000; the last 40,000 of the 200,000 are cut off.
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 160000, script.audioSeen[1].begin()));
}

TEST(SegmentationProcessor, RefusesMissingOrMisshapenScores) {
    // The shape is a valid one here, so the output's name alone causes the failure.
    EXPECT_EQ(segmentationFailure(*segmentationAnswering(testmodels::floats({1, 589, 7}), "logits")),
              "Processing failed: Missing segments output from segmentation model");
    struct Case {
        coreml::MLShape shape;
        const char* named;
    };
    // Each case breaks one part of the shape rule: the number of dimensions, the class count, the
    // batch size and the need for at least one frame.
    for (const Case& c : {Case{{589, 7}, "[589, 7]"}, Case{{1, 589, 6}, "[1, 589, 6]"},
                          Case{{2, 589, 7}, "[2, 589, 7]"}, Case{{1, 0, 7}, "[1, 0, 7]"}}) {
        const auto text = segmentationFailure(*segmentationAnswering(testmodels::floats(c.shape)));
        // Looks only for the shape inside the message and prints the whole message if it is
        // absent.
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace velomir
