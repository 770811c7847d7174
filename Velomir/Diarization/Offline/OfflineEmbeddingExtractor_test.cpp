/*
 * Tests the extractor's constructor and embedSpan with small function-backed models in place of
 * real ones. The one test goes from shape resolution over open, enumerated and ranged dimensions
 * to the numeric result of a tiled span, and ends with the error messages for incomplete models.
 * The fake models add up their input, so the expected embedding can be worked out by hand. The
 * configuration and the PLDA transform are shared by all the extractors built here.
 */
#include "Velomir/Diarization/Offline/OfflineEmbeddingExtractor.hpp"

#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/testdata/FunctionModels.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using namespace testmodels;

// Models whose descriptions matter most here; each output folds its audio or feature input
// into four sums.
std::shared_ptr<const coreml::MLModel> describedModel(std::map<std::string, coreml::MLFeatureDescription> inputs,
                                                      std::map<std::string, coreml::MLFeatureDescription> outputs) {
    coreml::MLModelDescription d;
    d.inputDescriptionsByName = std::move(inputs);
    d.outputDescriptionsByName = std::move(outputs);
    // The lambda keeps its own copy of the output table, so the fake model can be run after the
    // local description is gone.
    auto outputNames = d.outputDescriptionsByName;
    return model(d, [outputNames](const coreml::MLFeatureProvider& in, coreml::MLState*) {
        std::map<std::string, MLFeatureValue> out;
        for (const auto& [name, feature] : outputNames) {
            auto values = floats({1, 4});
            for (const char* source : {"audio", "fbank_features"})
                if (auto value = in.featureValue(source))
                    for (std::size_t i = 0; i < value->multiArrayValue()->count(); ++i)
                        values->setValue(i % 4, values->value(i % 4) + value->multiArrayValue()->value(i));
            out[name] = MLFeatureValue(values);
        }
        return out;
    });
}

// The shape may also hold open entries of 0 or -1; the tests below pass such shapes to exercise
// the fallbacks.
coreml::MLFeatureDescription fixed(const std::string& name, coreml::MLShape shape) {
    return coreml::multiArrayFeature(name, std::move(shape), coreml::MLMultiArrayDataType::float32);
}

TEST(OfflineEmbeddingExtractor, ChecksModelsAndResolvesShapes) {
    auto config = OfflineDiarizerConfig::defaults();
    config.windowDurationSeconds() = 0.1;  // 1,600 samples
    // Above the upper bound of 32, so that the modelBatchLimit check below sees the clamp at work.
    config.batchSize() = 100;
    // Has no model behind it: construction and embedSpan merely carry the transform along and do
    // not evaluate it.
    const PLDATransform plda(nullptr, {});
    // Flexible dimensions (0 or negative) take the window, the 589 weight frames, or a fixed
    // dimension before them.
    struct Shapes {
        coreml::MLShape audio, weights, fbankInput, weightInput;
    };
    // In the second row the audio length is the 400 before the open entry, which then fills that
    // entry as well, and the weights {1, 0} come down to one frame. The third row shows that a
    // declared size above the 1,600-sample window stays in the shape.
    const Shapes shapes[] = {
        {{1, -1, -1}, {-1, 0}, {1, 1, 1600}, {1, 589}},
        {{1, 400, -1}, {1, 0}, {1, 400, 400}, {1, 1}},
        {{1, 1, 99999}, {1, 20}, {1, 1, 99999}, {1, 20}},
    };
    for (const auto& row : shapes) {
        const OfflineEmbeddingExtractor flexible(
            describedModel({{"audio", fixed("audio", row.audio)}}, {{"fbank_features", anyArray("fbank_features")}}),
            describedModel({{"fbank_features", anyArray("fbank_features")}, {"weights", fixed("weights", row.weights)}},
                           {{"embedding", anyArray("embedding")}}),
            plda, config);
        EXPECT_EQ(flexible.fbankInputShape(), row.fbankInput);
        EXPECT_EQ(flexible.weightInputShape(), row.weightInput);
        EXPECT_EQ(flexible.modelBatchLimit(), 32);
    }
    // Declared shapes: the first enumerated shape comes before the default; without any shape the
    // size ranges' lower bounds (an open one from the fallback) give it, with their rank.
    struct Declared {
        coreml::MLShape shape;
        coreml::MLMultiArrayShapeConstraint constraint;
        coreml::MLShape fbankInput;
    };
    // The second row has no shape, so its four ranges set the rank and the fallback is {1, 1, 1,
    // 1600}. The lower bounds 1, 0, 400 and 2 are taken in order, with the open 0 replaced by the
    // fallback's 1, which gives {1, 1, 400, 2}.
    const Declared declared[] = {
        {{1, 1, 1600}, coreml::MLMultiArrayShapeConstraint::enumerated({{1, 1, 800}, {1, 1, 1600}}), {1, 1, 800}},
        {{}, coreml::MLMultiArrayShapeConstraint::ranges({{1, 1}, {0, coreml::MLSizeRange::kUnbounded}, {400, 400}, {2, 9}}),
         {1, 1, 400, 2}},
    };
    for (const auto& row : declared) {
        auto audio = fixed("audio", row.shape);
        audio.multiArrayConstraint->shapeConstraint = row.constraint;
        const OfflineEmbeddingExtractor extractor(
            describedModel({{"audio", audio}}, {{"fbank_features", anyArray("fbank_features")}}),
            describedModel({{"fbank_features", anyArray("fbank_features")}, {"weights", fixed("weights", {1, 589})}},
                           {{"embedding", anyArray("embedding")}}),
            plda, config);
        EXPECT_EQ(extractor.fbankInputShape(), row.fbankInput);
    }
    const auto fbank = describedModel({{"audio", fixed("audio", {1, 1, 1600})}}, {{"fbank_features", anyArray("fbank_features")}});
    const auto embedding = describedModel({{"fbank_features", anyArray("fbank_features")}, {"weights", fixed("weights", {1, 589})}},
                                          {{"embedding", anyArray("embedding")}});
    const OfflineEmbeddingExtractor extractor(fbank, embedding, plda, config);
    EXPECT_EQ(extractor.audioSampleCount(), 1600);

    // A span is tiled to fill the window: 3 samples of 1.0 become 1,600 samples summing to 1,600.
    const ArrayAudioSampleSource audio(std::vector<float>(16000, 1.0f));
    // The filter-bank fake turns the tiled window into four sums of 400. Its output has rank 2, so
    // the re-centring step leaves it alone, and the embedding fake passes the four values on.
    EXPECT_EQ(extractor.embedSpan(audio, 0.0, 3.0 / 16000), (std::vector<float>{400, 400, 400, 400}));
    // The audio lasts one second, so the span begins at sample 32,000 and its end is cut to
    // 16,000, which leaves nothing to embed.
    EXPECT_THROW(extractor.embedSpan(audio, 2.0, 3.0), OfflineDiarizationError);

    // One model pair and the exact message expected for it. A row leaves out a single feature,
    // because the constructor stops at the first check that fails.
    struct Row {
        std::shared_ptr<const coreml::MLModel> fbank, embedding;
        std::string message;
    };
    const auto noAudio = describedModel({}, {{"fbank_features", anyArray("fbank_features")}});
    const auto noWeights = describedModel({{"fbank_features", anyArray("fbank_features")}}, {{"embedding", anyArray("embedding")}});
    const auto noEmbedding = describedModel({{"fbank_features", anyArray("fbank_features")}, {"weights", fixed("weights", {1, 589})}}, {});
    const Row rows[] = {
        {noAudio, embedding, "FBANK model is missing `audio` multiarray input; required for offline pipeline"},
        {fbank, noWeights, "Embedding model missing `weights` multiarray input"},
        {fbank, noEmbedding, "Embedding model missing `embedding` multiarray output"},
    };
    for (const auto& row : rows) {
        try {
            OfflineEmbeddingExtractor(row.fbank, row.embedding, plda, config);
            // Reached only if the constructor did not throw; the row's message then tells which
            // case it was. An exception of another type is not caught here and fails the test
            // through the framework.
            ADD_FAILURE() << row.message;
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }
}

}  // namespace
}  // namespace velomir
