// The seven stages over the generated bundles, with single stages replaced by scripted models:
// the durations rule and its cap, the style checks, a missing output and a missing model.
#include "Velomir/TTS/Kokoro/KokoroAneSynthesizer.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLFeatureValue.hpp"
#include "Platform/CoreML/MLModelBackend.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneTensors.hpp"
#include "Velomir/TTS/Kokoro/testdata/KokoroAneTestSet.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testhub::errorOf;
using Ids = std::vector<std::int32_t>;

// Writes the stage bundles into a folder of its own, loads them, and lets a test swap single
// stages for scripts. A script replaces its stage's entry in `models` and, where it still needs
// the real model, holds it by shared pointer. Scripts must be in place before synthesize runs,
// because source() looks a stage up at the moment it is asked for.
struct StageSet {
    explicit StageSet(const mlbundle::KokoroBundles& layout = {}) {
        mlbundle::writeKokoroStageBundles(folder.path(), layout);
        for (const auto stage : allCases<KokoroAneStage>())
            models[stage] = coreml::MLModel::load(folder.path() / std::string(modelFileName(stage)));
    }
    // The returned function captures this object, so the set must outlive it and stay where it is.
    // The request is noted before the lookup, so a stage whose model is missing still appears as
    // the last entry of `requested`.
    KokoroAneStageModels source() {
        return [this](KokoroAneStage stage) {
            requested.push_back(stage);
            const auto found = models.find(stage);
            if (found == models.end()) throw KokoroAneError::modelNotLoaded(std::string(modelFileName(stage)));
            return found->second;
        };
    }
    // postAlbert answering `durations` whatever its input (and its real "d" and "t_en").
    void scriptDurations(std::vector<float> durations) {
        // Taken before the entry is overwritten below. Since d and t_en come from the real model,
        // a test has to pass one id per scripted duration for the lengths to agree.
        const auto real = models[KokoroAneStage::postAlbert];
        models[KokoroAneStage::postAlbert] = coreml::MLModel::make(coreml::makeFunctionBackend(
            real->modelDescription(), [real, durations](const coreml::MLFeatureProvider& input, coreml::MLState*) {
                const auto outputs = real->prediction(input);
                return std::map<std::string, coreml::MLFeatureValue>{
                    {"duration", coreml::MLFeatureValue(KokoroAneTensors::float32Array(
                                     {1, std::int64_t(durations.size())}, durations))},
                    {"d", *outputs->featureValue("d")},
                    {"t_en", *outputs->featureValue("t_en")}};
            }));
    }
    // albert answering 2.5 + 2^-10 in every value of bert_dur (half precision keeps 2.5 of it), and
    // postAlbert taking bert_dur as `declared` and answering its first value as each duration.
    void scriptBertDur(coreml::MLMultiArrayDataType declared) {
        const auto albert = models[KokoroAneStage::albert];
        models[KokoroAneStage::albert] = coreml::MLModel::make(coreml::makeFunctionBackend(
            albert->modelDescription(), [albert](const coreml::MLFeatureProvider& input, coreml::MLState*) {
                // `tokens` holds the whole shape, not a count; the real albert runs here only to
                // supply it.
                const auto tokens = albert->prediction(input)->featureValue("bert_dur")->multiArrayValue()->shape();
                // Half-precision values between 2 and 4 lie 2^-9 apart, so this sum falls exactly
                // midway between two of them and the tie goes to 2.5, whose last bit is even. In
                // 32 bits it is exact: 2.5009765625.
                const std::vector<float> values(std::size_t(tokens[1] * tokens[2]), 2.5f + 1.0f / 1024);
                return std::map<std::string, coreml::MLFeatureValue>{
                    {"bert_dur", coreml::MLFeatureValue(KokoroAneTensors::float32Array(tokens, values))}};
            }));
        auto description = models[KokoroAneStage::postAlbert]->modelDescription();
        // The declaration is what the synthesizer goes by when it picks the width of its copy, so
        // changing it is enough to steer the hand-over.
        description.inputDescriptionsByName.at("bert_dur").multiArrayConstraint->dataType = declared;
        models[KokoroAneStage::postAlbert] = coreml::MLModel::make(coreml::makeFunctionBackend(
            description, [](const coreml::MLFeatureProvider& input, coreml::MLState*) {
                // Either width is read back as 32-bit floats, so the duration answered below shows
                // what survived the hand-over: 2.5 from a 16-bit array, 2.5009765625 from a 32-bit
                // one.
                const auto bert = KokoroAneTensors::floatValues(*input.featureValue("bert_dur")->multiArrayValue());
                const auto tokens = input.featureValue("input_ids")->multiArrayValue()->shape()[1];
                // The same tokens * 4 zeros serve both d, laid out [1, tokens, 4], and t_en, laid
                // out [1, 4, tokens].
                const std::vector<float> durations(std::size_t(tokens), bert.at(0)), zeros(std::size_t(tokens) * 4);
                return std::map<std::string, coreml::MLFeatureValue>{
                    {"duration", coreml::MLFeatureValue(KokoroAneTensors::float32Array({1, tokens}, durations))},
                    {"d", coreml::MLFeatureValue(KokoroAneTensors::float16Array({1, tokens, 4}, zeros))},
                    {"t_en", coreml::MLFeatureValue(KokoroAneTensors::float16Array({1, 4, tokens}, zeros))}};
            }));
    }
    // The stage declaring every float input as `declared`, noting the type each input came in and
    // answering what the real stage answers to them in its own types.
    void declareFloatInputs(KokoroAneStage stage, coreml::MLMultiArrayDataType declared) {
        using Type = coreml::MLMultiArrayDataType;
        const auto real = models[stage];
        auto description = real->modelDescription();
        // Integer inputs keep their declared type; only the float ones are redeclared.
        for (auto& [name, input] : description.inputDescriptionsByName)
            if (input.multiArrayConstraint && input.multiArrayConstraint->dataType != Type::int32)
                input.multiArrayConstraint->dataType = declared;
        models[stage] = coreml::MLModel::make(coreml::makeFunctionBackend(
            description, [this, real](const coreml::MLFeatureProvider& input, coreml::MLState*) {
                // The real model still expects the types it was built with, so arrays that arrived
                // as `declared` are converted back before it is asked.
                std::map<std::string, coreml::MLFeatureValue> converted;
                for (const auto& [name, wanted] : real->modelDescription().inputDescriptionsByName) {
                    const auto array = input.featureValue(name)->multiArrayValue();
                    // Keyed by input name alone: two stages scripted in one set must not share an
                    // input name, or the later one would overwrite the earlier one's entry.
                    received[name] = array->dataType();
                    const auto type = wanted.multiArrayConstraint->dataType;
                    converted.emplace(name, type == Type::float16   ? coreml::MLFeatureValue(KokoroAneTensors::float16Copy(array->shape(), *array))
                                            : type == Type::float32 ? coreml::MLFeatureValue(KokoroAneTensors::float32Copy(array->shape(), *array))
                                                                    : *input.featureValue(name));
                }
                const auto outputs = real->prediction(coreml::MLDictionaryFeatureProvider(std::move(converted)));
                std::map<std::string, coreml::MLFeatureValue> answer;
                for (const auto& [name, _] : real->modelDescription().outputDescriptionsByName)
                    answer.emplace(name, *outputs->featureValue(name));
                return answer;
            }));
    }
    // Declared before `models` and so destroyed after it: the map lets go of its models before the
    // folder with their bundles goes.
    testhub::TemporaryFolder folder;
    std::map<KokoroAneStage, std::shared_ptr<coreml::MLModel>> models;
    // Input name to the element type it arrived in; filled only by stages scripted through
    // declareFloatInputs.
    std::map<std::string, coreml::MLMultiArrayDataType> received;
    // Stages in the order they were asked for, accumulated over all runs of this set.
    std::vector<KokoroAneStage> requested;
};

// Has the one length synthesize accepts, in a value that half precision holds exactly, so it can
// serve as either style.
const std::vector<float> kStyle(128, 0.25f);

TEST(KokoroAneSynthesizerTest, SevenStagesTurnIdsIntoSamplesOfTheirFrames) {
    StageSet set;
    const Ids ids{0, 20, 21, 22, 0};  // (1 + id mod 3) frames: 1, 3, 1, 2, 1
    const auto result = KokoroAneSynthesizer::synthesize(ids, kStyle, kStyle, set.source(), 1.0f, KokoroAneVersion::legacy);
    EXPECT_EQ(result.predictedDurations, (Ids{1, 3, 1, 2, 1}));
    EXPECT_EQ(result.acousticFrames, 8);
    EXPECT_EQ(result.samples.size(), 8u * mlbundle::kKokoroSamplesPerFrame);
    // The angle is 2π · 150 / 600, a quarter turn, so this sample sits on the crest of the sine
    // and is 0.3 within the tolerance.
    EXPECT_NEAR(result.samples[30], 0.3 * std::sin(2 * 3.14159265358979 * 5 * 30 / 600.0), 1e-3);
    EXPECT_EQ(result.sampleRate, 24000);
    EXPECT_EQ(result.encoderTokens, 5);
    EXPECT_EQ(result.inputIds, ids);
    EXPECT_FALSE(result.usedFastVocoder);
    EXPECT_EQ(result.timings.nativeSource + result.timings.decoder + result.timings.generator, 0);
    const auto stages = allCases<KokoroAneStage>();
    // Checked before the second run, which appends its own requests to the same list.
    EXPECT_EQ(set.requested, std::vector<KokoroAneStage>(stages.begin(), stages.end()));
    // Twice the speed, half the frames.
    const auto fast = KokoroAneSynthesizer::synthesize(ids, kStyle, kStyle, set.source(), 2.0f, KokoroAneVersion::legacy);
    // Halving gives 0.5, 1.5, 0.5, 1 and 0.5. The total is 6 rather than 4 frames, because halves
    // round up here and no token may fall below one frame.
    EXPECT_EQ(fast.predictedDurations, (Ids{1, 2, 1, 1, 1}));
}

TEST(KokoroAneSynthesizerTest, DurationsAreRoundedAsTheirSetRoundsThemClampedAndCapped) {
    using R = KokoroAneSynthesizer::DurationRounding;
    EXPECT_EQ(KokoroAneSynthesizer::durationRounding(KokoroAneVersion::legacy), R::halvesAwayFromZero);
    EXPECT_EQ(KokoroAneSynthesizer::durationRounding(KokoroAneVersion::onnx), R::halvesToEven);
    // 0.4 rounds to 0 and is lifted to 1, as is -3; 2400.7 is cut to 2000. Of the halves only 2.5
    // separates the rules (3 or 2), since 1.5 and 3.5 have their even neighbour above them.
    // 2.5000002f is no longer a half and gives 3 under both.
    const std::vector<float> durations{0.4f, 1.5f, 2.5f, 3.5f, 2.5000002f, -3, 2400.7f};
    EXPECT_EQ(KokoroAneSynthesizer::frameDurations(durations, R::halvesAwayFromZero), (Ids{1, 2, 3, 4, 3, 1, 2000}));
    EXPECT_EQ(KokoroAneSynthesizer::frameDurations(durations, R::halvesToEven), (Ids{1, 2, 2, 4, 3, 1, 2000}));
    // One NaN among good values fails the whole call under either rule, instead of being lifted to
    // 1 as a negative value is.
    for (const auto rounding : {R::halvesAwayFromZero, R::halvesToEven})
        EXPECT_EQ(errorOf([&] { KokoroAneSynthesizer::frameDurations(std::vector<float>{1, NAN, 2}, rounding); }),
                  KokoroAneError::nonFiniteModelOutput("postAlbert", "duration").what());
    // Through the stages: the product's set makes [1, 2, 3, 1, 2000] of the first, the export's
    // [1, 2, 2, 1, 2000].
    const struct {
        KokoroAneVersion set;
        std::vector<float> durations;
        // The message expected from errorOf, which is "no error" when the run goes through.
        std::string failure;
    } cases[] = {
        {KokoroAneVersion::legacy, {0.4f, 1.5f, 2.5f, -3, 2400.7f},
         "KokoroAne PostAlbert produced T_a=2007 frames > MAX_FRAMES=2000. Chunk the input."},
        {KokoroAneVersion::onnx, {0.4f, 1.5f, 2.5f, -3, 2400.7f},
         "KokoroAne PostAlbert produced T_a=2006 frames > MAX_FRAMES=2000. Chunk the input."},
        {KokoroAneVersion::legacy, {1000, 1000}, "no error"},
        {KokoroAneVersion::legacy, {1000, 1001}, "KokoroAne PostAlbert produced T_a=2001 frames > MAX_FRAMES=2000. Chunk the input."},
    };
    // Each duration is clamped on its own before the sum is held against the cap, so 2400.7 counts
    // as 2000 and the first two rows total 2007 and 2006. The cap is inclusive: 1000 + 1000
    // passes, one frame more fails.
    for (const auto& row : cases) {
        StageSet set;
        set.scriptDurations(row.durations);
        // One id per scripted duration; their values do not matter to the durations, which the
        // script fixes.
        const Ids ids(row.durations.size(), 0);
        EXPECT_EQ(errorOf([&] { KokoroAneSynthesizer::synthesize(ids, kStyle, kStyle, set.source(), 1, row.set); }),
                  row.failure)
            << rawValue(row.set);
    }
}

TEST(KokoroAneSynthesizerTest, BertDurGoesInThePrecisionPostAlbertDeclares) {
    // A duration just above 2.5 rounds to 3 frames, its half-precision copy (2.5), halves to even, to 2.
    for (const auto& [declared, frames] : {std::pair{coreml::MLMultiArrayDataType::float16, 2},
                                           std::pair{coreml::MLMultiArrayDataType::float32, 3}}) {
        StageSet set;
        set.scriptBertDur(declared);
        // The onnx set is needed to tell the two precisions apart: the legacy rule would turn 2.5
        // into 3 frames as well.
        const auto result = KokoroAneSynthesizer::synthesize(Ids{0, 5, 0}, kStyle, kStyle, set.source(), 1, KokoroAneVersion::onnx);
        // Parentheses, not braces: three elements, each equal to `frames`, one per id.
        EXPECT_EQ(result.predictedDurations, Ids(3, frames));
    }
}

TEST(KokoroAneSynthesizerTest, EveryStageTakesItsValuesInThePrecisionItDeclares) {
    using Type = coreml::MLMultiArrayDataType;
    // The names are distinct across the three stages, as `received` requires.
    const std::map<KokoroAneStage, std::vector<std::string>> floatInputs = {
        {KokoroAneStage::alignment, {"d", "t_en"}},
        {KokoroAneStage::prosody, {"en", "style_s"}},
        {KokoroAneStage::vocoder, {"asr", "F0_curve", "N_pred", "x_source_0", "x_source_1", "style_timbre"}}};
    // Both widths are tried, so a synthesizer that always sent one fixed type would fail one of
    // the rounds.
    for (const auto declared : {Type::float16, Type::float32}) {
        // A fresh set per round, so that `received` cannot hold types left over from the other
        // width.
        StageSet set;
        for (const auto& [stage, _] : floatInputs) set.declareFloatInputs(stage, declared);
        const auto result = KokoroAneSynthesizer::synthesize(Ids{0, 20, 21, 0}, kStyle, kStyle, set.source(), 1, KokoroAneVersion::onnx);
        EXPECT_FALSE(result.samples.empty());
        for (const auto& [stage, inputs] : floatInputs)
            for (const auto& input : inputs) {
                // Stops the test with the input's name when a stage never received it; at() below
                // would throw instead.
                ASSERT_TRUE(set.received.count(input)) << input;
                EXPECT_EQ(set.received.at(input), declared) << rawValue(stage) << " " << input;
            }
    }
}

TEST(KokoroAneSynthesizerTest, StylesMissingOutputsAndModelsFailWithTheirStage) {
    StageSet set;
    const Ids ids{0, 5, 0};
    // Both styles are wrong in the first call, which shows that style_s is reported first; the
    // second call makes style_s good to reach the other check.
    const std::vector<float> short127(127), long129(129);
    EXPECT_EQ(errorOf([&] { KokoroAneSynthesizer::synthesize(ids, short127, long129, set.source(), 1, KokoroAneVersion::legacy); }),
              "KokoroAne voice pack is invalid: style_s must be length 128, got 127");
    EXPECT_EQ(errorOf([&] { KokoroAneSynthesizer::synthesize(ids, kStyle, long129, set.source(), 1, KokoroAneVersion::legacy); }),
              "KokoroAne voice pack is invalid: style_timbre must be length 128, got 129");
    // Both lengths are checked before the first model is asked for.
    EXPECT_TRUE(set.requested.empty());

    set.models.erase(KokoroAneStage::prosody);
    EXPECT_EQ(errorOf([&] { KokoroAneSynthesizer::synthesize(ids, kStyle, kStyle, set.source(), 1, KokoroAneVersion::legacy); }),
              "KokoroAne model 'KokoroProsody_v2.mlmodelc' not loaded. Call initialize() first.");
    // Models are fetched one stage at a time, so the three stages before the gap are requested
    // first and nothing after prosody is. The list holds this run alone because the failed style
    // checks added nothing to it.
    EXPECT_EQ(set.requested, (std::vector<KokoroAneStage>{KokoroAneStage::albert, KokoroAneStage::postAlbert,
                                                          KokoroAneStage::alignment, KokoroAneStage::prosody}));

    // A new set, since the one above has lost its prosody model and would fail before reaching the
    // tail.
    StageSet misnamed({.misnamedTail = true});
    EXPECT_EQ(errorOf([&] { KokoroAneSynthesizer::synthesize(ids, kStyle, kStyle, misnamed.source(), 1, KokoroAneVersion::legacy); }),
              "KokoroAne stage 'tail' returned unexpected shape (expected MLMultiArray for 'audio', got nil).");
}

}  // namespace
}  // namespace velomir
