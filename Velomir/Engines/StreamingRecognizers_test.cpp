// The streaming recognizers' factory: a catalogue model made by its id hears, through the face,
// what the catalogue's own manager hears on the same served set, and so does its engine taken
// by its own type from a folder; the multilingual Nemotron
// recognizer hears its folder's script with its config's stop; a sliding-window config out of
// range, an end-of-utterance debounce below 0 and a multilingual language that is no code are
// refused before anything loads; a name none of them has is refused with the names.
#include "Velomir/Engines/StreamingRecognizers.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/StreamingModelVariant.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManagerRecognizer.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Streaming/Unified/StreamingUnifiedAsrManager.hpp"
#include "Velomir/ASR/Streaming/testdata/MicrophoneBuffers.hpp"
#include "Velomir/Engines/UnknownEngineError.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/GeneratedSets.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"
#include "tools/mlbundle/UnifiedBundles.hpp"

#include <gtest/gtest.h>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::streamingfactory {
namespace {

// The partials and final text of one stream of `samples` in 100 ms buffers.
std::vector<std::string> hear(StreamingRecognizer& recognizer, const std::vector<float>& samples) {
    std::vector<std::string> heard;
    recognizer.start([&](const std::string& text) { heard.push_back(text); });
    testing::pushInTenths(samples, [&](const avfoundation::AVAudioPCMBuffer& buffer) { recognizer.feed(buffer); });
    heard.push_back("final " + recognizer.finish());
    return heard;
}

using StreamingRecognizerFactory = testing::ModelHubTest;

TEST_F(StreamingRecognizerFactory, MakesACatalogueModelByItsIdLoaded) {
    mlbundle::findGeneratedSet("unified")->write(folder.path() / "hub");
    const auto samples = mlbundle::unifiedRecording((mlbundle::kUnifiedRecordingEndCell + 2) * 1280);
    const auto manager = createManager(StreamingModelVariant::parakeetUnified1120ms);
    manager->loadModels();
    StreamingAsrManagerRecognizer own(*manager);
    const auto expected = hear(own, samples);
    EXPECT_EQ(expected.back(), "final Hello world again.");
    EXPECT_EQ(hear(*makeStreamingRecognizer("parakeet-unified-1120ms", {}), samples), expected);

    // The engine itself from a folder as it stands, and refused as an engine of another type.
    StreamingRecognizerConfig fromFolder;
    fromFolder.catalogueModels = folder.path() / "written";
    mlbundle::writeUnifiedBundles(*fromFolder.catalogueModels);
    const auto requests = hub.requests().size();
    const auto engine = makeStreamingEngine<StreamingUnifiedAsrManager>("parakeet-unified-1120ms", fromFolder);
    StreamingAsrManagerRecognizer typed(*engine);
    EXPECT_EQ(hear(typed, samples), expected);
    EXPECT_EQ(hub.requests().size(), requests);
    try {
        makeStreamingEngine<StreamingEouAsrManager>("parakeet-unified-1120ms", fromFolder);
        ADD_FAILURE() << "made";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "the engine of 'parakeet-unified-1120ms' is Parakeet Unified 0.6B (1120ms)");
    }
}

// The multilingual recognizer over its folder as it stands, its config's stop applied.
TEST_F(StreamingRecognizerFactory, MakesTheMultilingualNemotronOverItsFolderAsConfigured) {
    const auto set = folder.path() / "multilingual";
    mlbundle::writeNemotronMultilingualBundles(set, {.droppedModels = testing::modelsAllBut({"encoder", "decoder_joint"})});
    // "▁Hello" and "▁world" in 80 ms cells 5 and 17 of the set's tone script.
    const auto samples = mlbundle::eouScriptedAudio({{5, 0}, {17, 1}}, 17920 * 5 / 2);
    StreamingRecognizerConfig config;
    config.nemotronMultilingual.models = set;
    EXPECT_EQ(hear(*makeStreamingRecognizer("nemotron-multilingual", config), samples).back(), "final Hello world");
    config.nemotronMultilingual.appendTerminalPunctuation = true;
    EXPECT_EQ(hear(*makeStreamingRecognizer("nemotron-multilingual", config), samples).back(), "final Hello world.");
    EXPECT_TRUE(hub.requests().empty());
}

TEST_F(StreamingRecognizerFactory, RefusesABadConfigBeforeLoadingAndAnUnknownName) {
    StreamingRecognizerConfig config;
    config.slidingWindow.leftContextSeconds = -1;
    EXPECT_THROW(makeStreamingRecognizer("sliding-window", config), SlidingWindowAsrError);
    StreamingRecognizerConfig endOfUtterance;
    endOfUtterance.endOfUtterance.eouDebounceMs = -1;
    try {
        makeStreamingRecognizer("parakeet-eou-320ms", endOfUtterance);
        ADD_FAILURE() << "made";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: eouDebounceMs must be at least 0, got -1");
    }
    StreamingRecognizerConfig multilingual;
    multilingual.nemotronMultilingual.language = "de/../x";
    try {
        makeStreamingRecognizer("nemotron-multilingual", multilingual);
        ADD_FAILURE() << "made";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: language must be a language code, got 'de/../x'");
    }
    EXPECT_TRUE(hub.requests().empty());
    try {
        makeStreamingRecognizer("nemotron", {});
        ADD_FAILURE() << "made";
    } catch (const UnknownEngineError& error) {
        EXPECT_STREQ(error.what(),
                     "unknown streaming recognizer 'nemotron' (known: parakeet-eou-160ms, parakeet-eou-320ms, "
                     "parakeet-eou-1280ms, nemotron-2240ms, nemotron-1120ms, nemotron-560ms, parakeet-unified-2080ms, "
                     "parakeet-unified-1120ms, parakeet-unified-320ms, parakeet-unified-640ms, "
                     "parakeet-unified-offline-15s, sliding-window, nemotron-multilingual)");
    }
}

}  // namespace
}  // namespace velomir::streamingfactory
