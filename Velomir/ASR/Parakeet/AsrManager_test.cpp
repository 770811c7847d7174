/*
 * Checks the manager from outside: what it reports before a model set is installed, with one
 * installed and after cleanup, plus its token text, preprocessor input and progress stream. The
 * sets come from placeholderSet, whose models return no features, so the expectations rest on
 * which models are present, on the version and on the vocabulary. Sets go in either through the
 * constructor or through initialize. Each test builds its own manager, so no state passes from one
 * test to the next.
 */
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using ::testing::ElementsAre;

// A model that is never run: the manager's properties only ask whether one is present.
std::shared_ptr<coreml::MLModel> placeholderModel() {
    return coreml::MLModel::make(coreml::makeFunctionBackend({}, [](const coreml::MLFeatureProvider&, coreml::MLState*) {
        return std::map<std::string, coreml::MLFeatureValue>{};
    }));
}

// The version and the encoder's presence are set independently, so a test can build a v3 set that
// lacks the encoder it needs.
AsrModels placeholderSet(AsrModelVersion version, bool withEncoder) {
    AsrModels models;
    models.preprocessor = placeholderModel();
    models.encoder = withEncoder ? placeholderModel() : nullptr;
    models.decoder = placeholderModel();
    models.joint = placeholderModel();
    models.version = version;
    // Ids 5 and 6 are left out, so the ids are not contiguous. Id 4 is a bare word mark, which
    // becomes text made of nothing but a blank.
    models.vocabulary = {{1, "\u2581Hel"}, {2, "lo"}, {3, "\u2581world"}, {4, "\u2581"}, {7, "."}};
    return models;
}

// An empty override leaves the choice to the installed version; true or false replaces it.
ASRConfig configWithMelOverride(std::optional<bool> override) {
    ASRConfig config = ASRConfig::defaultConfig();
    config.melChunkContextOverride = override;
    return config;
}

TEST(AsrManagerTest, WithoutAModelSetNothingCanBeRecognized) {
    AsrManager manager;
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(manager.decoderLayerCount(), 2);
    EXPECT_TRUE(manager.usesMelChunkContext());
    EXPECT_EQ(manager.tokensToText({1, 2, 3}), "");
    EXPECT_FALSE(manager.loadedVersion());
    // Two layers match the count the manager reports without a set, so the missing models are what
    // stops the call.
    TdtDecoderState state(2);
    try {
        manager.transcribeSamples(std::vector<float>(16000, 0.0f), state);
        // Reached when nothing was thrown; without it a silent return would pass the test.
        FAIL() << "recognized without models";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
        EXPECT_STREQ(error.what(), "AsrManager not initialized. Call initialize() first.");
    }
}

TEST(AsrManagerTest, TheInstalledVersionDecidesLayersFrontEndAndMelContext) {
    struct Row {
        AsrModelVersion version;
        bool withEncoder;
        std::optional<bool> melOverride;
        bool available;
        int layers;
        bool melContext;
    };
    // The first two rows differ in outcome because tdtCtc110m has a fused encoder and is available
    // without a separate one, while v3 is not. The last two rows turn the mel context against each
    // version's own default: v2 goes from true to false, v3 from false to true.
    const Row rows[] = {
        {AsrModelVersion::tdtCtc110m, false, std::nullopt, true, 1, true},
        {AsrModelVersion::v3, false, std::nullopt, false, 2, false},
        {AsrModelVersion::v3, true, std::nullopt, true, 2, false},
        {AsrModelVersion::v2, true, std::nullopt, true, 2, true},
        {AsrModelVersion::tdtJa, true, std::nullopt, true, 2, true},
        {AsrModelVersion::v2, true, false, true, 2, false},
        {AsrModelVersion::v3, true, true, true, 2, true},
    };
    for (const auto& row : rows) {
        AsrManager manager(configWithMelOverride(row.melOverride));
        manager.initialize(placeholderSet(row.version, row.withEncoder));
        const char* version = name(row.version);
        EXPECT_EQ(manager.isAvailable(), row.available) << version;
        EXPECT_EQ(manager.decoderLayerCount(), row.layers) << version;
        EXPECT_EQ(manager.usesMelChunkContext(), row.melContext) << version;
        EXPECT_EQ(manager.loadedVersion(), row.version);
    }
}

TEST(AsrManagerTest, TokensBecomeTextWithWordMarksAsBlanks) {
    AsrManager manager(ASRConfig::defaultConfig(), placeholderSet(AsrModelVersion::v3, true));
    // The pieces join to "▁Hello▁world"; the marks turn into blanks and the leading one is
    // dropped. In the last text case two bare marks leave only blanks, so the result is empty.
    EXPECT_EQ(manager.tokensToText({1, 2, 3}), "Hello world");
    EXPECT_EQ(manager.tokensToText({1, 99, 2, 7}), "Hello.");  // 99 is not in the vocabulary
    EXPECT_EQ(manager.tokensToText({4, 4}), "");
    EXPECT_EQ(manager.punctuationTokenIds(), (std::set<std::int64_t>{7}));
}

TEST(AsrManagerTest, CleanupDropsTheSetAndKeepsTheVocabularyUntilTheNextInstall) {
    testing::LogCapture log("ASR");
    AsrManager manager;
    manager.initialize(placeholderSet(AsrModelVersion::tdtCtc110m, false));
    manager.cleanup();
    // A repeated cleanup is allowed and logs its message again, hence the two equal entries in the
    // expected list.
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    // The one-layer tdtCtc110m set is gone, so the count returns to the default of 2.
    EXPECT_EQ(manager.decoderLayerCount(), 2);
    EXPECT_FALSE(manager.asrModels());
    EXPECT_EQ(manager.tokensToText({1, 2}), "Hello");
    manager.initialize(placeholderSet(AsrModelVersion::v3, true));
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_THAT(log.messages(), ElementsAre("Loading AsrManager with provided models",
                                            "AsrManager loaded successfully with provided models",
                                            "AsrManager resources cleaned up", "AsrManager resources cleaned up",
                                            "Loading AsrManager with provided models",
                                            "AsrManager loaded successfully with provided models"));
}

TEST(AsrManagerTest, PreprocessorInputHoldsEverySampleAndTheValidLength) {
    AsrManager manager;
    std::vector<float> samples(1000);
    // A ramp gives each sample its own value, so the last one, 999 / 1000 = 0.999, shows that the
    // tail was copied.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(i) / 1000.0f;
    // Without a valid length the sample count is reported. With 800 the signal still keeps its
    // shape of 1 by 1000, and just the reported length shrinks.
    const std::pair<std::optional<int>, int> rows[] = {{std::nullopt, 1000}, {800, 800}};
    for (const auto& [validLength, expected] : rows) {
        const auto input = manager.preparePreprocessorInput(samples, validLength);
        const auto signal = input->featureValue("audio_signal")->multiArrayValue();
        const auto length = input->featureValue("audio_length")->multiArrayValue();
        EXPECT_EQ(signal->shape(), (coreml::MLShape{1, 1000}));
        EXPECT_FLOAT_EQ(float(signal->value(999)), 0.999f);
        EXPECT_EQ(length->dataType(), coreml::MLMultiArrayDataType::int32);
        EXPECT_EQ(length->value(0), expected);
    }
}

TEST(AsrManagerTest, ANewManagerOffersAStreamThatHasSentZero) {
    AsrManager manager;
    const auto stream = manager.progressStream();
    // Asking again must hand back the same stream, not a new one. The 0.0 read next is there
    // before any transcription has started.
    EXPECT_EQ(manager.progressStream(), stream);
    EXPECT_EQ(stream->next(), 0.0);
    // Equal addresses show that the options are one kept object, not rebuilt for each call.
    EXPECT_EQ(&manager.predictionOptions(), &manager.predictionOptions());
    EXPECT_TRUE(manager.predictionOptions().outputBackings.empty());
}

}  // namespace
}  // namespace velomir
