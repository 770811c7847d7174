/*
 * Runs the segmentation stage on short constant-valued recordings against a scripted model and
 * checks which windows it plans, how it batches them and how it decodes the scores. The model
 * gives the same scores to each frame and notes every batch size it receives, so a test picks the
 * decoded class through frameScores and reads the plan back from batches and chunkOffsets. The
 * error cases are an empty recording and a model whose output holds no array.
 */
#include "Velomir/Diarization/Offline/OfflineSegmentationProcessor.hpp"

#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/testdata/FunctionModels.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using namespace testmodels;

// A model with 2 frames per window and the scripted scores of 7 classes for each frame; it
// records the batch sizes it is given (the warm-up included).
struct ScriptedSegmentation {
    std::vector<float> frameScores = {0, 5, 5, 1, 0, 0, 0};  // classes 1 and 2 tie
    std::string outputName = "segments";
    std::vector<std::int64_t> batches;

    // The model's callback keeps a pointer to this object and reads outputName and frameScores at
    // prediction time, so the object has to outlive the model. outputName must be set before this
    // call, because the description is built here.
    std::shared_ptr<const coreml::MLModel> make() {
        coreml::MLModelDescription d;
        d.inputDescriptionsByName["audio"] = anyArray("audio");
        d.outputDescriptionsByName[outputName] = anyArray(outputName);
        return model(d, [this](const coreml::MLFeatureProvider& in, coreml::MLState*) {
            const std::int64_t n = input(in, "audio")->shape()[0];
            batches.push_back(n);
            auto out = floats({n, 2, static_cast<std::int64_t>(frameScores.size())});
            // Classes are the last dimension, so the modulo restarts the scores at each frame:
            // with seven classes, value 9 is class 2 of the second frame.
            for (std::size_t i = 0; i < out->count(); ++i) out->setValue(i, frameScores[i % frameScores.size()]);
            return std::map<std::string, MLFeatureValue>{{outputName, MLFeatureValue(out)}};
        });
    }
};

TEST(OfflineSegmentationProcessor, WindowPlanBatchesAndDecoding) {
    struct Row {
        std::int64_t samples;
        std::vector<std::int64_t> batches;  // after the warm-up
        std::vector<double> firstOffsets;
    };
    // Windows start every 32000 samples, which is 2 seconds, as long as the start lies inside the
    // recording: 100000 samples allow starts at 0, 32000, 64000 and 96000. With 160000 samples a
    // sixth start would fall exactly on the end and is not planned. The last row needs 33 windows,
    // one more than a batch of 32 holds.
    const Row rows[] = {
        {100000, {4}, {0, 2, 4, 6}},
        {160000, {5}, {0, 2, 4, 6, 8}},
        {1, {1}, {0}},
        {33 * 32000, {32, 1}, {0, 2, 4}},
    };
    for (const auto& row : rows) {
        ScriptedSegmentation scripted;
        const auto segmentation = scripted.make();
        const ArrayAudioSampleSource audio(std::vector<float>(static_cast<std::size_t>(row.samples), 0.25f));
        const auto output = OfflineSegmentationProcessor().process(audio, *segmentation, {});
        std::vector<std::int64_t> expected = {1};
        expected.insert(expected.end(), row.batches.begin(), row.batches.end());
        EXPECT_EQ(scripted.batches, expected) << row.samples;
        ASSERT_GE(output.chunkOffsets.size(), row.firstOffsets.size());
        for (std::size_t i = 0; i < row.firstOffsets.size(); ++i) EXPECT_EQ(output.chunkOffsets[i], row.firstOffsets[i]);
        EXPECT_EQ(output.numChunks, static_cast<int>(output.speakerWeights.size()));
        EXPECT_EQ(output.numFrames, 2);
        EXPECT_EQ(output.frameDuration, 5.0);
        // The tie between classes 1 and 2 goes to class 1: local speaker 0 alone.
        EXPECT_EQ(output.speakerWeights[0][0], (std::vector<float>{1, 0, 0}));
        double probabilities = 0;
        for (float logProb : output.logProbs[0][0]) probabilities += std::exp(logProb);
        EXPECT_NEAR(probabilities, 1.0, 1e-6);
    }
}

TEST(OfflineSegmentationProcessor, HandlerStopAndOutputChoice) {
    ScriptedSegmentation scripted;
    scripted.outputName = "log_probs";
    scripted.frameScores = {0, 0, 0, 0, 0, 0, 0, 9};  // eight classes: all three speakers
    const auto segmentation = scripted.make();
    const ArrayAudioSampleSource audio(std::vector<float>(160000, 0.1f));
    int calls = 0;
    const auto output = OfflineSegmentationProcessor().process(audio, *segmentation, {}, [&](const SegmentationChunk& chunk) {
        ++calls;
        EXPECT_EQ(chunk.chunkIndex, 0);
        return true;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(output.numChunks, 5);
    EXPECT_EQ(output.speakerWeights[4][1], (std::vector<float>{1, 1, 1}));

    const ArrayAudioSampleSource empty(std::vector<float>{});
    EXPECT_THROW(OfflineSegmentationProcessor().process(empty, *segmentation, {}), OfflineDiarizationError);

    coreml::MLModelDescription d;
    d.inputDescriptionsByName["audio"] = anyArray("audio");
    // The only output here is a value without an array, so the error has to list the names that
    // were available.
    const auto silent = model(d, [](const coreml::MLFeatureProvider&, coreml::MLState*) {
        return std::map<std::string, MLFeatureValue>{{"note", MLFeatureValue()}};
    });
    try {
        OfflineSegmentationProcessor().process(audio, *silent, {});
        ADD_FAILURE() << "no error";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_STREQ(error.what(),
                     "Processing failed: Segmentation model missing expected multiarray output. Available: [\"note\"]");
    }
}

}  // namespace
}  // namespace velomir
