// Every offline recognizer through the offline recognizers' one face, on the engines' generated
// sets: the face's text is the engine's own call's, and that is the set's scripted text. The
// face is the factory's recognizer made from the set's folder; the transducer's scripted set is
// no hub folder, so its adapter is made over the set directly. Each engine's config out of range
// is refused before anything loads.
#include "Velomir/ASR/Offline/Canary/CanaryConfig.hpp"
#include "Velomir/ASR/Offline/Canary/CanaryManager.hpp"
#include "Velomir/ASR/Offline/Cohere/CohereOfflineRecognizer.hpp"
#include "Velomir/ASR/Offline/Paraformer/ParaformerManager.hpp"
#include "Velomir/ASR/Offline/SenseVoice/SenseVoiceManager.hpp"
#include "Velomir/ASR/Offline/testdata/OfflineModelFixtures.hpp"
#include "Velomir/ASR/OfflineRecognizer.hpp"
#include "Velomir/ASR/Parakeet/ParakeetOfflineRecognizer.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ASR/Streaming/Unified/UnifiedAsrManager.hpp"
#include "Velomir/Engines/OfflineRecognizers.hpp"
#include "Velomir/Engines/UnknownEngineError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include "tools/mlbundle/CanaryBundles.hpp"
#include "tools/mlbundle/CohereBundles.hpp"
#include "tools/mlbundle/ParaformerBundles.hpp"
#include "tools/mlbundle/SenseVoiceBundles.hpp"
#include "tools/mlbundle/UnifiedBundles.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::offlinefaces {
namespace {

namespace fs = std::filesystem;

// The recognizer's own call on the samples, then the face's on a recognizer of the same set.
struct OfflineCase {
    // Just the label printed when a row fails. The name the factory is asked for is bound inside
    // throughTheFace and may differ from it.
    const char* engine;
    std::string text;  // what the set's script says
    std::vector<float> samples;
    // Both functions are given the same samples, so a difference in text comes from the path taken
    // and not from the audio.
    std::function<std::string(const std::vector<float>&)> ownCall;
    std::function<std::string(const std::vector<float>&)> throughTheFace;
};

// The factory's recognizer `name` over the set in `folder` and the config `change` makes.
std::function<std::string(const std::vector<float>&)> throughTheFactory(
    const char* name, const fs::path& folder, const std::function<void(OfflineRecognizerConfig&)>& change = {}) {
    // Copies the folder and the change, because the returned function runs long after the
    // arguments are gone; the default `change` in particular is a temporary. The name is copied as
    // a pointer and so has to be a literal or live as long.
    return [=](const std::vector<float>& samples) {
        OfflineRecognizerConfig config;
        config.modelsDirectory = folder;
        // Calling an empty std::function throws std::bad_function_call, and most rows pass no
        // change.
        if (change) change(config);
        return makeOfflineRecognizer(name, config)->transcribe(samples);
    };
}

TEST(OfflineRecognizers, TheFaceGivesTheTextOfEachEnginesOwnCall) {
    const auto& paraformer = offlinetest::generatedSet("paraformer", mlbundle::ParaformerBundles{}, mlbundle::writeParaformerBundles);
    const auto& senseVoice = offlinetest::generatedSet("sensevoice", mlbundle::SenseVoiceBundles{}, mlbundle::writeSenseVoiceBundles);
    const auto& canary = offlinetest::generatedSet("canary", mlbundle::CanaryBundles{}, mlbundle::writeCanaryBundles);
    const auto& cohere = offlinetest::generatedSet("cohere", mlbundle::CohereBundles{}, mlbundle::writeCohereBundles);
    // Declared before the models made in it, so it is destroyed after them.
    testhub::TemporaryFolder parakeet;
    const auto parakeetModels = testing::makeScriptedModelSet(parakeet.path(), AsrModelVersion::v3);
    // Handed to the engine's own manager outright, while the factory's config is left as it was
    // made. Equal texts therefore also show that the config's defaults lead to the same result.
    const std::vector<std::int32_t> canaryPrompt(CanaryConfig::defaultPrompt.begin(), CanaryConfig::defaultPrompt.end());

    // A maker and not a manager: every call loads a new one, so nothing heard earlier can colour
    // the text. The makers below follow the same rule.
    const auto paraformerManager = [&] { return std::make_shared<ParaformerManager>(ParaformerModels::load(paraformer, ParaformerPrecision::fp16)); };
    const auto senseVoiceManager = [&] {
        return std::make_shared<SenseVoiceManager>(SenseVoiceModels::load(senseVoice, SenseVoiceEncoderPrecision::int8));
    };
    const auto canaryManager = [&] { return std::make_shared<CanaryManager>(CanaryModels::load(canary, CanaryPrecision::int4), canaryPrompt); };
    // One generated folder serves as all three folder arguments. The models are loaded once here
    // and passed to the pipeline at each call, which is why its maker below captures nothing.
    const auto cohereModels = CoherePipeline::loadModels(cohere, cohere, cohere, CoherePipeline::DecoderVariant::v2,
                                                         coreml::MLComputeUnits::cpuOnly);
    // Used by the own call and put into the face's config as well, so language and token limit
    // cannot be the cause of a difference.
    const CoherePipeline::Decoding cohereDecoding{.language = CohereAsrConfig::Language::english, .maxNewTokens = 200};
    const auto coherePipeline = [] { return CoherePipeline(CohereMelFeatures(CohereMelFeatures::Config::standard())); };
    const auto parakeetManager = [&] { return std::make_shared<AsrManager>(ASRConfig::defaultConfig(), parakeetModels); };
    const auto& unified = offlinetest::generatedSet("unified", mlbundle::UnifiedBundles{}, mlbundle::writeUnifiedBundles);
    // Made in two steps, unlike the others: the constructor takes just the settings, and
    // loadModels has to run before the manager can transcribe.
    const auto unifiedManager = [&] {
        auto manager = std::make_shared<UnifiedAsrManager>(std::nullopt, UnifiedConfig::standard(13, 13), UnifiedEncoderPrecision::int8);
        manager->loadModels(unified);
        return manager;
    };
    using testing::Slot;

    // The lambdas refer to the locals above by reference, which holds because the loop below runs
    // them before the test returns; the table must not outlive this function. A new engine needs a
    // row with its scripted text, the audio that triggers it and the two calls.
    const std::vector<OfflineCase> cases = {
        {"Paraformer", "你好世界he@@ llo world",
         mlbundle::paraformerScriptedAudio(mlbundle::paraformerRecordingScript(), 48000),
         [&](const auto& samples) { return paraformerManager()->transcribe(samples); }, throughTheFactory("paraformer", paraformer)},
        {"SenseVoice", "hello world again",
         mlbundle::senseVoiceScriptedAudio(mlbundle::senseVoiceRecordingScript(), 32000),
         [&](const auto& samples) { return senseVoiceManager()->transcribe(samples); }, throughTheFactory("sensevoice", senseVoice)},
        {"Canary", "Hello world", mlbundle::canaryScriptedAudio({{3, 6}, {5, 7}}, 48000),
         [&](const auto& samples) { return canaryManager()->transcribe(samples); }, throughTheFactory("canary", canary)},
        {"Cohere", "Hello again", mlbundle::cohereScriptedAudio({{25, 0}, {37, 1}, {50, 4}}, 16000 * 5),
         [&](const auto& samples) { return coherePipeline().transcribeLong(samples, cohereModels, cohereDecoding).text; },
         [&](const auto& samples) {
             // Built by hand, since this engine reads its folders from config.cohere and not from
             // the modelsDirectory that throughTheFactory fills in.
             OfflineRecognizerConfig config;
             config.cohere = {cohere, cohere, cohere, CoherePipeline::DecoderVariant::v2, cohereDecoding};
             return makeOfflineRecognizer("cohere", config)->transcribe(samples);
         }},
        {"Parakeet Unified, offline in 15 s windows", "Hello", mlbundle::unifiedRecording(48000),
         [&](const auto& samples) { return unifiedManager()->transcribe(samples); },
         throughTheFactory("parakeet-unified-offline", unified)},
        {"Parakeet (transducer)", "Hello world",
         testing::scriptedSamples(16001, {{2, Slot::hel}, {3, Slot::lo}, {5, Slot::world}}),
         [&](const auto& samples) {
             const auto manager = parakeetManager();
             // The caller owns the decoder state here, sized by the manager's layer count and made
             // new for the recording. The face has to do the same by itself.
             auto state = TdtDecoderState::make(manager->decoderLayerCount());
             return manager->transcribeSamples(samples, state).text;
         },
         [&](const auto& samples) {
             const auto manager = parakeetManager();
             // Made over the manager itself and not the shared pointer, so the manager is declared
             // first and outlives it.
             ParakeetOfflineRecognizer face(*manager);
             // Twice on one manager: every recording starts from a fresh decoder state.
             const auto first = face.transcribe(samples);
             // On a mismatch the sentence is returned as if it were the text. It equals no
             // scripted text, so the comparison below fails and prints the reason.
             return first == face.transcribe(samples) ? first : "a second recording heard otherwise";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        // Compared with the script first and then with the face's text. Comparing just the two
        // calls would pass if both were wrong in the same way.
        const auto own = c.ownCall(c.samples);
        EXPECT_EQ(own, c.text);
        EXPECT_EQ(c.throughTheFace(c.samples), own);
    }
}

using OfflineRecognizerFactory = testing::ModelHubTest;

// Each engine's config put out of range, with no models folder: refused with the engine's own
// message before any model is asked of the hub.
TEST_F(OfflineRecognizerFactory, RefusesAnEnginesConfigOutOfRangeBeforeLoading) {
    // A row is the factory's name, the change that spoils the config and the text the error must
    // contain. Cohere's changes nothing, as a config without folders is already refused.
    // Paraformer's casts 2 to the enum, a value outside the two the message lists, to reach the
    // check on an enum's range.
    const std::vector<std::tuple<const char*, std::function<void(OfflineRecognizerConfig&)>, const char*>> cases = {
        {"parakeet", [](auto& c) { c.parakeet.sampleRate = 0; }, "sampleRate must be at least 1, got 0"},
        {"parakeet-unified-offline", [](auto& c) { c.unified.chunkFrames = 0; }, "chunkFrames must be at least 1, got 0"},
        {"canary", [](auto& c) { c.canary.prompt.clear(); }, "prompt's length must be at least 1, got 0"},
        {"cohere", [](auto&) {}, "encoder must be a folder, got none"},
        {"paraformer", [](auto& c) { c.paraformer.precision = ParaformerPrecision(2); },
         "precision must be one of fp16, int8, got 2"},
        {"sensevoice", [](auto& c) { c.senseVoice.textNorm = -1; }, "textNorm must be from 0 to 15, got -1"},
    };
    for (const auto& [name, change, message] : cases) {
        SCOPED_TRACE(name);
        // New for each row, so one engine's bad value cannot cause the next one's refusal.
        OfflineRecognizerConfig config;
        change(config);
        try {
            makeOfflineRecognizer(name, config);
            ADD_FAILURE() << "made";
        } catch (const std::exception& error) {
            // Searches for the message instead of comparing the whole, which leaves room for text
            // around it; the full error is printed when the search fails.
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // Asked once after all six rows, so a request made by one of them would show here even if its
    // error message was right.
    EXPECT_TRUE(hub.requests().empty());
}

TEST(OfflineRecognizers, TheFactoryRefusesANameNoneOfThemHas) {
    try {
        // The config is a default one, yet the error has to be about the name, so the name is
        // looked up before the config can be refused.
        makeOfflineRecognizer("whisper", {});
        ADD_FAILURE() << "made";
    } catch (const UnknownEngineError& error) {
        // Compares the whole message, including the order of the known names, so adding, renaming
        // or reordering an engine means changing this text too.
        EXPECT_STREQ(error.what(), "unknown offline recognizer 'whisper' (known: parakeet, parakeet-unified-offline, canary, "
                                   "cohere, paraformer, sensevoice)");
    }
}

}  // namespace
}  // namespace velomir::offlinefaces
