/*
 * Drives the state engine with scripted models whose results can be worked out by hand, and then
 * checks the seeded generator by itself. ScriptedStateModels supplies both model functions and
 * records how they are called; the tests compare those records with the engine's position and
 * snapshots. Its lambdas hold a pointer to the object itself, so it must stay where it is and
 * outlive the engine, which is why each test declares it first. Its constructor arguments remove
 * an output or alter the state buffers to reach the error paths.
 */
#include "Velomir/TTS/Pocket/PocketTtsStateEngine.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/SeededRNG.hpp"
#include "Velomir/TTS/Pocket/testdata/ErrorText.hpp"

#include <gmock/gmock.h>

#include <functional>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArrayDataType;
using StateError = PocketTtsStateEngine::StateError;
using testing::failure;

// The two functions of a stateful flow LM, scripted: prefill writes each window's first value
// into k_cache0 at the position it is given; generate returns sequence + noise.
struct ScriptedStateModels {
    // The defaults describe a well-formed model. In the state shape, 16 × 64 = 1024 elements form
    // one row, and 512 rows form the capacity.
    explicit ScriptedStateModels(int layers, bool reportsPosition = true, bool reportsEos = true,
                                 MLMultiArrayDataType stateType = MLMultiArrayDataType::float16,
                                 coreml::MLShape stateShape = {1, 512, 16, 64}) {
        coreml::MLModelDescription prefill, generate;
        const auto f32 = MLMultiArrayDataType::float32;
        for (int i = 0; i < layers; ++i)
            for (const char* kind : {"k_cache", "v_cache"}) {
                const std::string name = kind + std::to_string(i);
                // Both functions declare identical state buffers, because the engine makes its
                // state from generate and also passes it to prefill.
                prefill.stateDescriptionsByName[name] = generate.stateDescriptionsByName[name] =
                    coreml::multiArrayFeature(name, stateShape, stateType);
            }
        for (auto* description : {&prefill, &generate})
            description->inputDescriptionsByName["position"] = coreml::multiArrayFeature("position", {1}, f32);
        prefill.inputDescriptionsByName["conditioning"] = coreml::multiArrayFeature("conditioning", {1, 256, 1024}, f32);
        prefill.inputDescriptionsByName["valid_len"] = coreml::multiArrayFeature("valid_len", {1}, f32);
        generate.inputDescriptionsByName["sequence"] = coreml::multiArrayFeature("sequence", {1, 1, 32}, f32);
        generate.inputDescriptionsByName["latent_init"] = coreml::multiArrayFeature("latent_init", {1, 32}, f32);
        models.prefill = coreml::MLModel::make(coreml::makeFunctionBackend(
            prefill, [this, reportsPosition](const coreml::MLFeatureProvider& in, coreml::MLState* state) {
                const double position = in.featureValue("position")->multiArrayValue()->value(0);
                const double rows = in.featureValue("valid_len")->multiArrayValue()->value(0);
                validLengths.push_back(rows);
                // position × 1024 is the first element of that row. Each window leaves one mark
                // where the engine said it starts, so a wrong position or a wrong slice of the
                // conditioning shows in the snapshot.
                state->buffer("k_cache0").setValue(static_cast<std::size_t>(position) * 1024,
                                                   in.featureValue("conditioning")->multiArrayValue()->value(0));
                std::map<std::string, MLFeatureValue> out;
                if (reportsPosition) {
                    auto next = coreml::MLMultiArray::make({1}, MLMultiArrayDataType::float32);
                    next->setValue(0, position + rows + 1000);  // the model's word wins over the count
                    out["new_position"] = MLFeatureValue(next);
                }
                return out;
            }));
        models.generate = coreml::MLModel::make(coreml::makeFunctionBackend(
            generate, [this, reportsEos](const coreml::MLFeatureProvider& in, coreml::MLState*) {
                ++generateCalls;
                // The latent is returned in half precision while the engine gives out floats, so
                // reading it has to convert. The values used here are exact in both.
                auto latent = coreml::MLMultiArray::make({1, 32}, MLMultiArrayDataType::float16);
                for (std::size_t i = 0; i < 32; ++i)
                    latent->setValue(i, in.featureValue("sequence")->multiArrayValue()->value(i) +
                                            in.featureValue("latent_init")->multiArrayValue()->value(i));
                std::map<std::string, MLFeatureValue> out{{"latent_final", MLFeatureValue(latent)}};
                if (reportsEos) {
                    auto eos = coreml::MLMultiArray::make({1}, MLMultiArrayDataType::float32);
                    eos->setValue(0, -2.5);
                    out["is_eos"] = MLFeatureValue(eos);
                }
                return out;
            }));
    }
    PocketTtsStateModels models;
    std::vector<double> validLengths;
    int generateCalls = 0;
};

TEST(PocketTtsStateEngine, PrefillRunsInWindowsOf256AndFollowsTheModelsPosition) {
    // Without a reported position the engine has to count the rows itself.
    ScriptedStateModels scripted(1, false);
    PocketTtsStateEngine engine(scripted.models, 1);
    // A count of zero must return without calling the model, even though the conditioning is
    // empty.
    engine.prefill({}, 0);
    EXPECT_TRUE(scripted.validLengths.empty());
    std::vector<float> rows(300 * 1024);
    // Each row is filled with its own index, so a value read back tells which row it came from.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<float>(i / 1024);
    engine.prefill(rows, 300);
    EXPECT_THAT(scripted.validLengths, ::testing::ElementsAre(256, 44));
    EXPECT_EQ(engine.position(), 300);
    const auto snapshot = engine.snapshot();
    // The second window starts at row 256, and its first value is 256. Finding that at element 256
    // × 1024 shows that both the input slice and the position moved on by one window.
    EXPECT_EQ(snapshot.kBuffers[0][256 * 1024], std::bit_cast<std::uint16_t>(static_cast<_Float16>(256)));

    ScriptedStateModels reporting(1, true);
    PocketTtsStateEngine reported(reporting.models, 1);
    reported.prefill(rows, 10);
    // The script reports 0 + 10 + 1000 = 1010, where counting rows would give 10.
    EXPECT_EQ(reported.position(), 1010);
    // The reported position is already past 512, so even a single further row is refused.
    EXPECT_EQ(failure<PocketTTSError>([&] { reported.prefill(rows, 1); }),
              "Processing failed: PocketTTS KV cache capacity exceeded: position 1010, requested 1 additional "
              "position(s), capacity 512");
}

TEST(PocketTtsStateEngine, GenerateStepsOncePerFrameAndFailsWithoutItsOutputsKeepingThePosition) {
    ScriptedStateModels scripted(1);
    PocketTtsStateEngine engine(scripted.models, 1);
    // The sequence and the noise differ, so the sum 1 + 0.5 = 1.5 shows that both inputs arrive
    // and that neither is used twice.
    const auto step = engine.generate(std::vector<float>(32, 1.0f), std::vector<float>(32, 0.5f));
    EXPECT_EQ(step.latent, std::vector<float>(32, 1.5f));
    EXPECT_EQ(step.eosLogit, -2.5f);
    EXPECT_EQ(engine.position(), 1);

    ScriptedStateModels noEos(1, true, false);
    PocketTtsStateEngine silent(noEos.models, 1);
    try {
        silent.generate(std::vector<float>(32), std::vector<float>(32));
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_EQ(error.errorCase(), StateError::Case::missingOutput);
        EXPECT_EQ(error.name(), "is_eos");
    }
    // The model did run, but without its end-of-speech output the step does not count.
    EXPECT_EQ(silent.position(), 0);

    // Restoring an edited snapshot puts the engine at 512 directly, without running 512 steps.
    auto full = engine.snapshot();
    full.position = 512;
    engine.restore(full);
    const int calls = scripted.generateCalls;
    EXPECT_EQ(failure<PocketTTSError>([&] { engine.generate(std::vector<float>(32), std::vector<float>(32)); }),
              "Processing failed: PocketTTS KV cache capacity exceeded: position 512, requested 1 additional "
              "position(s), capacity 512");
    // The unchanged call count proves that the capacity check comes before the model is run.
    EXPECT_EQ(scripted.generateCalls, calls);
}

TEST(PocketTtsStateEngine, BuffersMustBeHalfFloatsOfTheirSizeAndASnapshotReadsBackWhatWasRestored) {
    // The buffers have the right number of elements but the wrong type, so only the type check can
    // fail. It stops at k_cache0, the first buffer that reset writes.
    ScriptedStateModels wide(1, true, true, MLMultiArrayDataType::float32);
    PocketTtsStateEngine wideEngine(wide.models, 1);
    try {
        wideEngine.reset();
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_EQ(error.errorCase(), StateError::Case::unsupportedStateLayout);
        EXPECT_EQ(error.name(), "k_cache0");
    }
    // Here the type is right and the size is wrong: 4 elements where reset supplies 512 × 1024 =
    // 524288.
    ScriptedStateModels small(1, true, true, MLMultiArrayDataType::float16, {1, 4});
    PocketTtsStateEngine smallEngine(small.models, 1);
    try {
        smallEngine.reset();
        ADD_FAILURE() << "no error";
    } catch (const StateError& error) {
        EXPECT_EQ(error.errorCase(), StateError::Case::stateBufferMismatch);
        EXPECT_EQ(error.expected(), 524288);
        EXPECT_EQ(error.actual(), 4);
    }

    ScriptedStateModels scripted(2);
    PocketTtsStateEngine engine(scripted.models, 2);
    // Two blocks, keys and values, of 3 rows each. Every row repeats 0, 0.25, 0.5 and so on up to
    // 255.75, which half precision holds exactly, so the comparisons need no tolerance.
    std::vector<float> cache(2 * 3 * 1024);
    for (std::size_t i = 0; i < cache.size(); ++i) cache[i] = static_cast<float>(i % 1024) / 4;
    const auto voice = PocketTtsStateEngine::fp16Snapshot({{cache, 3}, {cache, 5}}, 3, 2);
    // The layers carry the offsets 3 and 5; the first one decides.
    EXPECT_EQ(voice.position, 3);
    // Element 5 of a row is 5 / 4 = 1.25, and layer 1 is read to show that later layers are
    // converted too.
    EXPECT_EQ(voice.kBuffers[1][5], std::bit_cast<std::uint16_t>(static_cast<_Float16>(1.25f)));
    // The first word after the three rows of values, where the zero padding starts.
    EXPECT_EQ(voice.vBuffers[0][3 * 1024], 0);
    engine.restore(voice);
    // Equality covers all buffers of both layers and the position.
    EXPECT_EQ(engine.snapshot(), voice);
    engine.reset();
    EXPECT_EQ(engine.position(), 0);
    EXPECT_EQ(engine.snapshot().kBuffers[1][5], 0);

    // A length of zero is valid: the buffers are all zeros but keep their full size, and the
    // position still comes from the offset.
    const auto empty = PocketTtsStateEngine::fp16Snapshot({{{}, 7}, {{}, 7}}, 0, 2);
    EXPECT_EQ(empty.position, 7);
    EXPECT_EQ(empty.kBuffers[0], std::vector<std::uint16_t>(524288, 0));
    // A wrong layer count and a length one past the capacity are both refused before anything is
    // converted.
    EXPECT_EQ(failure<PocketTTSError>([] { PocketTtsStateEngine::fp16Snapshot({{{}, 0}}, 0, 6); }),
              "Processing failed: voice snapshot layer count 1 != model layer count 6");
    EXPECT_EQ(failure<PocketTTSError>([] { PocketTtsStateEngine::fp16Snapshot({{{}, 0}}, 513, 1); }),
              "Processing failed: voice snapshot seqLen 513 exceeds capacity 512");
}

TEST(SeededRNG, SeedsWithSplitMix64AndRepeatsItsSequence) {
    const SeededRNG zero(0);
    // The four state words are the first four outputs of SplitMix64 for seed 0. Checking them pins
    // the seeding itself, which comparing two generators of the same kind could not do.
    EXPECT_EQ(zero.state, (std::array<std::uint64_t, 4>{0xE220A8397B1DCDAFull, 0x6E789E6AA1B965F4ull,
                                                        0x06C45D188009454Full, 0xF88BB8A8724C81ECull}));
    // 42 and 43 are neighbours, so the test also shows that close seeds give different sequences.
    SeededRNG a(42), b(42), c(43);
    std::vector<std::uint64_t> first, second, other;
    for (int i = 0; i < 5; ++i) {
        first.push_back(a.next());
        second.push_back(b.next());
        other.push_back(c.next());
    }
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    // Rules out a generator that repeats one value, which the equality of two such generators
    // would not reveal.
    EXPECT_NE(first[0], first[1]);
}

}  // namespace
}  // namespace velomir
