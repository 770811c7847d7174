/*
 * Drives the frame calls against small generated Core ML models whose answers can be computed by
 * hand. voiceAndText builds a prefilled cache for the flow-LM test, which then feeds each step's
 * output back in as the next latent. The decoder tests check that state is carried from frame to
 * frame, how initial state files are accepted or refused, and that half-float audio is widened.
 * Failure texts are compared in full, so rewording an error or a warning in the code under test
 * breaks these tests.
 */
#include "Velomir/TTS/Pocket/PocketTtsFrameModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/TTS/Pocket/PocketTtsInputArrays.hpp"
#include "Velomir/TTS/Pocket/testdata/ErrorText.hpp"
#include "Velomir/TTS/Pocket/testdata/GeneratedPocketModels.hpp"

#include <gmock/gmock.h>

namespace velomir::PocketTtsSynthesizer {
namespace {

namespace fs = std::filesystem;
using coreml::MLFeatureValue;

const testing::GeneratedPocketModels& models() { return testing::GeneratedPocketModels::shared(); }

// azelma's four positions, then `textRows` rows marked as text.
KVCacheState voiceAndText(int textRows) {
    const auto voice = PocketTtsConstantsLoader::loadVoice("azelma", models().pack());
    const auto constants = PocketTtsConstantsLoader::loadConstants(models().pack());
    // The ids are all the same because only the number of text rows matters here.
    const std::vector<std::int64_t> ids(static_cast<std::size_t>(textRows), 5);
    return prefillKVCache(voice, embedTokens(ids, constants), constants.bosBeforeVoice, *models().condPrefill,
                          models().condKeys, models().condPrefill.get(), models().condKeys, true);
}

TEST(PocketTtsFrameModels, TheGeneratedStepAnswersFromTheCacheAndEndsAfterOneStepPerTextRow) {
    // The cache starts at position 7: four voice positions and three text rows.
    auto state = voiceAndText(3);
    testing::RecordingModel step(models().flowLMStep);
    const auto bos = bosEmbeddingArray(std::vector<float>(32, 0.5f));
    std::vector<float> logits;
    auto sequence = startLatentArray();
    // Keeps the raw address, to show later that the steps reused this array instead of replacing
    // it.
    const auto* firstCache = state.caches[0].get();
    for (int k = 0; k < 4; ++k) {
        const auto result = runFlowLMStep(sequence, bos, state, *step.model, models().flowKeys);
        logits.push_back(result.eosLogit);
        ASSERT_EQ(result.transformerOut->shape(), (coreml::MLShape{1, 1, 1024}));
        // Closes the loop as a generator would: the first 32 of the 1024 outputs become the next
        // step's latent.
        sequence = latentArray(readFloats(*result.transformerOut, 32));
    }
    // With three text rows the logit stays at -5 for two steps and rises to -3 from the third on.
    EXPECT_THAT(logits, ::testing::ElementsAre(-5, -5, -3, -3));
    EXPECT_EQ(currentPosition(state.positions), 4 + 3 + 4);
    EXPECT_EQ(state.caches[0].get(), firstCache);  // each step hands the cache back in its own array
    EXPECT_TRUE(step.calls.front().contains("bos_emb"));
    // The first step wrote the BOS embedding for the start marker.
    EXPECT_EQ(state.caches[0]->data<float>()[7 * 1024], 0.5f);

    // The cache is at position 11 here, so the capacity check passes and the missing key is what
    // fails.
    auto noKeys = models().flowKeys;
    noKeys.eosLogit.reset();
    EXPECT_EQ(testing::pocketFailure([&] { runFlowLMStep(sequence, bos, state, *step.model, noKeys); }),
              "flowlm_step layer keys missing transformer/eos outputs");
    // A counter of 512 equals the capacity, so there is no room for even one more row.
    auto full = emptyKVCache(6, false);
    for (auto& counter : full.positions) counter->setValue(0, 512);
    EXPECT_EQ(testing::pocketFailure([&] { runFlowLMStep(sequence, bos, full, *step.model, models().flowKeys); }),
              "PocketTTS KV cache capacity exceeded: position 512, requested 1 additional position(s), capacity 512");
    // Still the four calls of the loop: both failures above were thrown before the model was
    // reached.
    EXPECT_EQ(step.calls.size(), 4u);
}

TEST(PocketTtsFrameModels, TheGeneratedFlowDecoderAddsTheNoiseToTheFirst32Values) {
    auto hidden = zeroArray({1, 1, 1024});
    // Each value equals its index, so the result shows exactly which part of the hidden row was
    // used.
    for (int i = 0; i < 1024; ++i) hidden->setValue(static_cast<std::size_t>(i), i);
    auto noise = zeroArray({1, 32});
    for (int i = 0; i < 32; ++i) noise->setValue(static_cast<std::size_t>(i), 0.5);
    const auto outputs = models().flowDecoder->prediction(coreml::MLDictionaryFeatureProvider(
        {{"transformer_out", MLFeatureValue(rowArray(*hidden, 1024))}, {"latent_init", MLFeatureValue(noise)}}));
    const auto latent = readFloats(*outputs->featureValue("latent_final")->multiArrayValue(), 32);
    EXPECT_EQ(latent.front(), 0.5f);
    // Index 31 plus the noise of 0.5; a decoder reading past the first 32 values would give
    // something else.
    EXPECT_EQ(latent.back(), 31.5f);
}

TEST(PocketTtsFrameModels, TheGeneratedDecoderCarriesItsToneAcrossFramesFromTheInitialState) {
    MimiState state{initialMimiState(models().pack(), models().mimiKeys.stateShapes)};
    // A non-zero value proves that the tensor was filled from its file and not left at zero.
    EXPECT_EQ(state.tensors.at("attn0_offset")->value(0), 0.5);
    const std::vector<float> latent(32, 0.25f);
    for (int frame = 0; frame < 2; ++frame) {
        const auto samples = runMimiDecoder(latent, state, *models().mimiDecoder, models().mimiKeys);
        const auto expected = mlbundle::pocketToneFrame({}, frame);
        ASSERT_EQ(samples.size(), 1920u);
        // A stride of 97 compares 20 samples spread over the frame, from 0 to 1843.
        for (std::size_t n = 0; n < samples.size(); n += 97) EXPECT_NEAR(samples[n], expected[n], 1e-4) << frame << " " << n;
    }
    // The tensor now holds the latent's 0.25, so the decoder's state output did replace the
    // initial one.
    EXPECT_EQ(state.tensors.at("conv0_prev")->value(31), 0.25);

    state.tensors.erase("conv0_prev");
    EXPECT_EQ(testing::pocketFailure([&] { runMimiDecoder(latent, state, *models().mimiDecoder, models().mimiKeys); }),
              "Mimi state missing tensor 'conv0_prev'");
}

TEST(PocketTtsFrameModels, AnInitialStateFileOfAnotherSizeLeavesItsTensorAtZero) {
    testhub::TemporaryFolder folder;
    const fs::path states = folder.path() / "constants_bin" / "mimi_init_state";
    // Eight bytes for a tensor of one float, which is four bytes too many.
    foundation::writeFileAtomically(states / "a.bin", std::string(8, '\x01'));
    foundation::writeFileAtomically(states / "b.bin", std::string(4, '\x01'));
    // The length is given explicitly because the bytes begin with zeros, which would end a C
    // string at once.
    foundation::writeFileAtomically(states / "e.bin", std::string("\0\0\xC0\x7F", 4));  // NaN
    // An endless device: reading it without a limit would never finish.
    fs::create_symlink("/dev/zero", states / "f.bin");
    testing::LogCapture log("PocketTtsSynthesizer");
    // "c" has no file and "d" has no values, so both must stay silent. The map is walked in name
    // order, which fixes the order of the warnings.
    const auto tensors = initialMimiState(folder.path(), {{"a", {1, 1}}, {"b", {1}}, {"c", {2}}, {"d", {0, 4}},
                                                          {"e", {1}}, {"f", {1}}});
    EXPECT_EQ(tensors.at("a")->value(0), 0);
    // Four bytes of 1 make a tiny but non-zero float, enough to tell a loaded tensor from a zeroed
    // one.
    EXPECT_NE(tensors.at("b")->value(0), 0);
    EXPECT_EQ(tensors.at("c")->count(), 2u);
    EXPECT_EQ(tensors.at("d")->count(), 0u);
    EXPECT_EQ(tensors.at("e")->value(0), 0);
    // A value read from this device would be 0 too, so the warning checked below is the real
    // evidence that the file was refused.
    EXPECT_EQ(tensors.at("f")->value(0), 0);
    const auto zeroed = [](const char* file) {
        return "Mimi initial state " + std::string(file) + " does not hold the 1 finite values of its tensor; starting it at zero";
    };
    EXPECT_THAT(log.messages(), ::testing::ElementsAre(zeroed("a.bin"), zeroed("e.bin"), zeroed("f.bin")));
}

TEST(PocketTtsFrameModels, AHalfFloatAudioOutputIsWidened) {
    coreml::MLModelDescription description;
    description.inputDescriptionsByName["latent"] =
        coreml::multiArrayFeature("latent", {1, 32}, coreml::MLMultiArrayDataType::float32);
    description.outputDescriptionsByName["audio"] =
        coreml::multiArrayFeature("audio", {1, 1, 1920}, coreml::MLMultiArrayDataType::float16);
    const auto model = coreml::MLModel::make(coreml::makeFunctionBackend(description, [](const coreml::MLFeatureProvider&,
                                                                                         coreml::MLState*) {
        auto audio = coreml::MLMultiArray::make({1, 1, 1920}, coreml::MLMultiArrayDataType::float16);
        // Eighths from 0 to 0.75 are exact in half precision, so the checks below can compare for
        // equality.
        for (std::size_t n = 0; n < 1920; ++n) audio->setValue(n, static_cast<double>(n % 7) / 8);
        return std::map<std::string, MLFeatureValue>{{"audio", MLFeatureValue(audio)}};
    }));
    MimiState state;
    // With an empty state mapping the decoder is given only the latent and an empty state is
    // valid.
    const auto samples = runMimiDecoder(std::vector<float>(32), state, *model, {"audio", {}, {}});
    EXPECT_EQ(samples[6], 0.75f);
    // 1919 % 7 is 1, so the last sample is 0.125.
    EXPECT_EQ(samples[1919], static_cast<float>(1919 % 7) / 8);
}

}  // namespace
}  // namespace velomir::PocketTtsSynthesizer
