/*
 * Drives the model store through whole loads against the fixture's hub and checks what it hands
 * out, throws and logs. Each test builds its own store over the fixture's root; load() puts the
 * pack on disk and opens its models, and model accessors such as flowlmStep() throw until it has
 * succeeded. Log lines serve as evidence, since they show which compute units a bundle was opened
 * with and whether something was read twice. One test goes further and runs the opened stateful
 * model through the state engine.
 */
#include "Velomir/TTS/Pocket/PocketTtsModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/testdata/ErrorText.hpp"
#include "Velomir/TTS/Pocket/testdata/PocketPackHub.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/PocketTtsResourceDownloader.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <regex>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::failure;

class PocketTtsModelStoreTest : public testing::PocketPackHubTest {
protected:
    // The last argument stands in for the platform's support of stateful models, so a test can ask
    // for a runtime without it whatever machine it runs on.
    PocketTtsModelStore store(PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu,
                              bool statefulModelsSupported = true) {
        return {PocketTtsLanguage::english, root(), PocketTtsPrecision::fp16, placement, {}, statefulModelsSupported};
    }
    // Reads the store's own category, so counts of these lines do not depend on what the
    // downloader logs.
    std::vector<std::string> lines() const { return log.messages("PocketTtsModelStore"); }
};

TEST_F(PocketTtsModelStoreTest, LoadsThePackWithItsKeysAndConstantsOnceAndServesEachVoiceFromOneRead) {
    auto models = store();
    // modelNotFound wraps its message as "Model <message> not found", so a message that itself
    // ends in "not loaded" gives the doubled ending expected here.
    EXPECT_EQ(failure<PocketTTSError>([&] { models.voiceData("azelma"); }),
              "Model PocketTTS repository not loaded not found");
    EXPECT_EQ(failure<PocketTTSError>([&] { models.flowlmStep(); }), "Model PocketTTS flowlm_step model not loaded not found");
    models.load();
    const auto loaded = lines();
    EXPECT_THAT(loaded, Contains("Loading PocketTTS CoreML models (language=english, precision=fp16)..."));
    EXPECT_THAT(loaded, Contains("Loaded cond_prefill.mlmodelc (computeUnits=all)"));
    EXPECT_THAT(loaded, Contains("Loaded flowlm_step.mlmodelc (computeUnits=all)"));
    EXPECT_THAT(loaded, Contains("Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)"));
    // The elapsed time varies from run to run, so only its form is fixed: two decimals, as in
    // "0.42s", while "0.4s" would not match.
    EXPECT_TRUE(std::any_of(loaded.begin(), loaded.end(), [](const std::string& line) {
        return std::regex_match(line, std::regex(R"(All PocketTTS models loaded in \d+\.\d\ds)"));
    }));
    // Constants are read after the models, so their line closes a successful load.
    EXPECT_EQ(loaded.back(), "PocketTTS constants loaded");
    // The one cond_prefill bundle answers both accessors; no second model is opened for the single
    // step.
    EXPECT_EQ(models.condStep(), models.condPrefill());
    // Six keys, matching the six layers of the English pack.
    EXPECT_EQ(models.condLayerKeys()->cacheKeys.size(), 6u);
    EXPECT_EQ(models.condLayerKeys()->cacheKeys.front(), "new_cache_1_internal_tensor_assign_2");
    EXPECT_EQ(models.flowlmLayerKeys()->transformerOut, "hidden_out");
    EXPECT_EQ(models.mimiDecoderKeys()->stateMapping,
              (std::vector<std::pair<std::string, std::string>>{{"attn0_offset", "var_2001"}, {"conv0_prev", "var_2002"}}));
    EXPECT_EQ(models.repositoryDirectory(), pack());

    // A repeated load() must do nothing. The request count shows that the hub was not asked, and
    // the line count that no model was opened again, since each opening logs a line.
    const auto requests = hub.requests().size();
    models.load();
    EXPECT_EQ(hub.requests().size(), requests);
    EXPECT_EQ(lines().size(), loaded.size());

    // The capture has to exist before the first voiceData() call. ElementsAre accepts exactly one
    // line, so two calls with one line prove that the second voice came from memory.
    testing::LogCapture voices("PocketTtsConstantsLoader");
    const auto voice = models.voiceData("azelma");
    EXPECT_EQ(models.voiceData("azelma"), voice);
    EXPECT_THAT(voices.messages(), ElementsAre("Loaded PocketTTS voice 'azelma' from safetensors (6 layers, seq=4)"));
}

TEST_F(PocketTtsModelStoreTest, ALoadWhoseDecoderHasNoAudioOutputFailsWholeAndTheNextStartsOver) {
    auto models = store();
    const fs::path decoder = pack() / "mimi_decoder.mlmodelc";
    // The downloader is called directly so that the decoder can be swapped before the store opens
    // it. load() then finds every required name on disk and keeps the replacement.
    PocketTtsResourceDownloader::ensureLanguagePack(PocketTtsLanguage::english, root(), PocketTtsPrecision::fp16,
                                                    PocketTtsModelPlacement::gpu);
    fs::rename(decoder, folder.path() / "decoder");
    // The replacement is a well-formed model, so the failure comes from the search for its keys
    // and not from opening it: its one output is [1, 32], where [1, 1, 1920] is wanted.
    mlbundle::BundleBuilder silent("main", "ios17");
    silent.output(silent.op("identity", {{"x", silent.input("latent", mlbundle::DataType::float32, {1, 32})}},
                            {"echo", mlbundle::DataType::float32, {1, 32}}));
    silent.write(decoder);
    EXPECT_EQ(failure<PocketTtsMimiKeys::DiscoveryError>([&] { models.load(); }),
              "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
    // A failed load must not leave some models usable: condStep() throws although only the decoder
    // was replaced. The pack folder stays known.
    EXPECT_EQ(failure<PocketTTSError>([&] { models.condStep(); }), "Model PocketTTS cond_step model not loaded not found");
    EXPECT_EQ(models.repositoryDirectory(), pack());

    // The replacement has to go first, because a folder cannot be renamed onto one that is not
    // empty.
    fs::remove_all(decoder);
    fs::rename(folder.path() / "decoder", decoder);
    models.load();
    EXPECT_TRUE(models.mimiDecoderKeys());
    EXPECT_NO_THROW(models.constants());
}

TEST_F(PocketTtsModelStoreTest, TheStatefulPlacementNeedsThePlatformsStatefulModels) {
    auto models = store(PocketTtsModelPlacement::aneState, false);
    EXPECT_EQ(failure<PocketTTSError>([&] { models.load(); }),
              "Processing failed: PocketTTS `.aneState` placement requires a model runtime with stateful, "
              "multifunction Core ML models (MLState).");
    // The folder is already set when the placement is refused, so a caller can still learn where
    // the pack lies.
    EXPECT_EQ(models.repositoryDirectory(), pack());
    EXPECT_FALSE(models.stateModels());
}

TEST_F(PocketTtsModelStoreTest, TheStatefulPlacementOpensBothFunctionsAndTheEngineStepsThroughThem) {
    auto models = store(PocketTtsModelPlacement::aneState);
    models.load();
    EXPECT_THAT(lines(), Contains("Loaded pocket_state.mlmodelc (functions: prefill, generate; "
                                  "computeUnits=cpuAndNeuralEngine)"));
    EXPECT_EQ(failure<PocketTTSError>([&] { models.condStep(); }), "Model PocketTTS cond_step model not loaded not found");
    ASSERT_TRUE(models.stateModels());
    // The stateful bundle takes the place of the separate prefill model, so that one must not even
    // have been downloaded.
    EXPECT_FALSE(fs::exists(pack() / "cond_prefill.mlmodelc"));

    PocketTtsStateEngine engine(*models.stateModels(), 6);
    const auto voice = models.voiceData("azelma");
    // The voice is converted to half precision before it is restored, so the snapshot read back
    // can be compared exactly. The 4 is its length in positions, the 6 its layer count.
    const auto snapshot = PocketTtsStateEngine::fp16Snapshot(voice.cacheSnapshot->layers, 4, 6);
    engine.restore(snapshot);
    EXPECT_EQ(engine.snapshot(), snapshot);
    const auto constants = models.constants();
    std::vector<float> text;
    // prefill() takes one flat buffer and a token count, so the embedding rows are laid end to
    // end.
    for (const auto& row : PocketTtsSynthesizer::embedTokens(std::vector<std::int64_t>{5, 6}, constants))
        text.insert(text.end(), row.begin(), row.end());
    engine.prefill(text, 2);
    // Four positions from the voice plus two text tokens make 6; the three generated steps below
    // bring it to 9.
    EXPECT_EQ(engine.position(), 6);
    std::vector<float> logits;
    // The first step has no earlier latent, so it gets one filled with NaN; each later step is fed
    // the latent just produced.
    std::vector<float> latent(32, std::nanf(""));
    for (int k = 0; k < 3; ++k) {
        const auto step = engine.generate(latent, std::vector<float>(32, 0.5f));
        logits.push_back(step.eosLogit);
        latent = step.latent;
    }
    EXPECT_THAT(logits, ElementsAre(-5, -3, -3));
    EXPECT_EQ(engine.position(), 9);
}

TEST_F(PocketTtsModelStoreTest, TheSharedEncoderServesEnglishCloningAndProjectionFilesMustBeWhole) {
    auto models = store();
    EXPECT_FALSE(models.isMimiEncoderAvailable());
    models.load();
    // load() leaves the encoder closed, as only voice cloning needs it; it takes a call of its own
    // to open it.
    EXPECT_EQ(failure<PocketTTSError>([&] { models.mimiEncoder(); }),
              "Model Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first. not found");
    models.loadMimiEncoderIfNeeded();
    EXPECT_FALSE(models.mimiEncoderIsPackLocal());
    EXPECT_TRUE(models.isMimiEncoderAvailable());
    EXPECT_EQ(models.mimiEncoder()->modelDescription().outputDescriptionsByName.at("conditioning").multiArrayConstraint->shape,
              (coreml::MLShape{1, 125, 1024}));

    // 32768 floats of 4 bytes make 131072 bytes. One byte fewer here and one byte more below must
    // both be refused, so the size has to match exactly.
    const fs::path short_ = folder.path() / "short.bin";
    foundation::writeFileAtomically(short_, std::string(131071, '\0'));
    EXPECT_EQ(models.readFloatFile(short_, 32768), std::nullopt);
    EXPECT_THAT(lines(), Contains("PocketTTS projection file short.bin has 131071 bytes, expected 131072; ignoring."));
    const fs::path long_ = folder.path() / "long.bin", infinite = folder.path() / "inf.bin";
    foundation::writeFileAtomically(long_, std::string(131073, '\0'));
    EXPECT_EQ(models.readFloatFile(long_, 32768), std::nullopt);
    EXPECT_THAT(lines(), Contains("PocketTTS projection file long.bin has 131073 bytes, expected 131072; ignoring."));
    // 131068 zero bytes plus 4 make the right size, so only the check of the values can refuse
    // this file. The explicit length 4 is needed because the literal starts with zero bytes, which
    // would otherwise end the string at once.
    foundation::writeFileAtomically(infinite, std::string(131068, '\0') + std::string("\0\0\x80\x7F", 4));
    EXPECT_EQ(models.readFloatFile(infinite, 32768), std::nullopt);
    EXPECT_THAT(lines(), Contains("PocketTTS projection file inf.bin holds a value that is not a finite number; ignoring."));
    // This device yields zeros without end, so the reader has to give up on it instead of reading
    // until the file stops.
    EXPECT_EQ(models.readFloatFile("/dev/zero", 32768), std::nullopt);
    EXPECT_EQ(models.speakerProjection(), std::nullopt);
}

}  // namespace
}  // namespace velomir
