/*
 * Checks how rows reach the key/value cache and how its position counters move, from the plain
 * capacity rules up to whole prefills. The early tests call the state functions on hand-made
 * states; the later ones drive them through models that record what they are given. Expected
 * indices are flat: a position takes 16 × 64 = 1024 floats, so in a joint cache the keys of
 * position p start at p × 1024 and its values at 524288 + p × 1024. Failures are compared as text,
 * so the message wording is held fixed too.
 */
#include "Velomir/TTS/Pocket/PocketTtsKVCache.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/TTS/Pocket/testdata/ErrorText.hpp"
#include "Velomir/TTS/Pocket/testdata/GeneratedPocketModels.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

namespace velomir::PocketTtsSynthesizer {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArrayDataType;
using LayerCache = PocketTtsVoiceCacheSnapshot::LayerCache;

// One single-element counter per value, in layer order. The values are doubles so that a test can
// also pass NaN or a number beyond the integer range.
std::vector<ArrayRef> counters(const std::vector<double>& values) {
    std::vector<ArrayRef> arrays;
    for (double value : values) {
        arrays.push_back(zeroArray({1}));
        arrays.back()->setValue(0, value);
    }
    return arrays;
}

// Reads by flat index with no bounds check, so the caller must stay inside the array and pass
// float32 storage.
float at(const ArrayRef& array, std::size_t index) { return array->data<float>()[index]; }

TEST(PocketTtsKVCache, CapacityAndPositionRules) {
    // A full cache still accepts a request for zero rows, and an empty one accepts exactly 512;
    // the limit is on the sum, so 511 + 2 = 513 is the first case here to fail.
    EXPECT_EQ(testing::pocketFailure([] { checkKVCapacity(512, 0); }), "no error");
    EXPECT_EQ(testing::pocketFailure([] { checkKVCapacity(0, 512); }), "no error");
    EXPECT_EQ(testing::pocketFailure([] { checkKVCapacity(511, 2); }),
              "PocketTTS KV cache capacity exceeded: position 511, requested 2 additional position(s), capacity 512");
    EXPECT_NE(testing::pocketFailure([] { checkKVCapacity(-1, 0); }), "no error");
    EXPECT_NE(testing::pocketFailure([] { checkKVCapacity(3, -1); }), "no error");

    EXPECT_EQ(currentPosition(counters({9})), 9);
    EXPECT_EQ(testing::pocketFailure([] { currentPosition(counters({7, 7, 8})); }), "PocketTTS KV cache layer positions are inconsistent");
    EXPECT_EQ(testing::pocketFailure([] { currentPosition({}); }), "PocketTTS KV cache state has no position counters");
    EXPECT_EQ(testing::pocketFailure([] { currentPosition(counters({NAN})); }), "PocketTTS KV cache position nan is not a valid position");
    // 1e10 is exact in float32, which is why the message can show it without rounding.
    EXPECT_EQ(testing::pocketFailure([] { currentPosition(counters({1e10})); }),
              "PocketTTS KV cache position 10000000000.0 is not a valid position");
}

TEST(PocketTtsKVCache, VoiceSnapshotsFillTheCacheStartAndCopiesShareNothing) {
    EXPECT_EQ(testing::pocketFailure([] { kvCacheFromVoiceSnapshot(std::vector<LayerCache>(6), 0, 24, false); }),
              "voice snapshot layer count 6 != model layer count 24");
    // The layer holds no floats at all, yet the length is what gets reported: the capacity check
    // comes before the float count.
    EXPECT_EQ(testing::pocketFailure([] { kvCacheFromVoiceSnapshot(std::vector<LayerCache>(1), 600, 1, false); }),
              "voice snapshot seqLen 600 exceeds model capacity 512");
    // One position needs 1024 key floats and 1024 value floats, so 2047 is one short.
    EXPECT_EQ(testing::pocketFailure([] { kvCacheFromVoiceSnapshot({LayerCache{std::vector<float>(2047), 1}}, 1, 1, false); }),
              "voice snapshot layer 0 has 2047 floats, expected 2048");

    // Two positions for one layer, each float holding its own index: keys are 0 to 2047 and values
    // 2048 to 4095, so a misplaced block shows up by its number.
    std::vector<float> cache(2 * 2 * 1024);
    for (std::size_t i = 0; i < cache.size(); ++i) cache[i] = static_cast<float>(i);
    const auto joint = kvCacheFromVoiceSnapshot({LayerCache{cache, 5}}, 2, 1, false);
    EXPECT_EQ(at(joint.caches[0], 2047), 2047.0f);
    // Position 2 lies past the two stored ones and must stay zero. The stored values do not follow
    // the keys directly; they move to the second half, which starts at 512 × 1024 = 524288.
    EXPECT_EQ(at(joint.caches[0], 2048), 0.0f);
    EXPECT_EQ(at(joint.caches[0], 524288), 2048.0f);
    EXPECT_EQ(at(joint.positions[0], 0), 5.0f);  // the offset, not the length

    const auto split = kvCacheFromVoiceSnapshot({LayerCache{cache, 2}}, 2, 1, true);
    ASSERT_TRUE(split.vCaches);
    EXPECT_EQ(split.caches[0]->shape(), (coreml::MLShape{1, 512, 16, 64}));
    // With the split layout the values have an array of their own, so they start at index 0
    // instead of 524288.
    EXPECT_EQ(at((*split.vCaches)[0], 0), 2048.0f);

    // A snapshot of length zero is valid with no floats, and the counters still take the layers'
    // offset.
    const auto empty = kvCacheFromVoiceSnapshot({LayerCache{{}, 3}, LayerCache{{}, 3}}, 0, 2, false);
    EXPECT_EQ(currentPosition(empty.positions), 3);

    auto copy = copyKVCache(split);
    // Writes into the copy must not show in the source. Both arrays are tried, since sharing only
    // the value array would go unnoticed in the keys.
    copy.caches[0]->data<float>()[0] = -1;
    (*copy.vCaches)[0]->data<float>()[0] = -1;
    EXPECT_EQ(at(split.caches[0], 0), 0.0f);
    EXPECT_EQ(at((*split.vCaches)[0], 0), 2048.0f);
    EXPECT_EQ(at(copy.caches[0], 1), 1.0f);
}

TEST(PocketTtsKVCache, ARefreshNamesTheOutputItMisses) {
    auto state = emptyKVCache(1, false);
    PocketTtsLayerKeys keys;
    keys.cacheKeys = {"c0"};
    keys.positionKeys = {"p0"};
    // The cache output is present but has a single element, so taking it before the missing
    // position is noticed would change the element count checked below.
    const coreml::MLDictionaryFeatureProvider outputs({{"c0", MLFeatureValue(zeroArray({1}))}});
    EXPECT_EQ(testing::pocketFailure([&] { updateCache(state, outputs, keys, "cond_step"); }), "Missing cond_step position output: p0");
    EXPECT_EQ(state.caches[0]->count(), 2u * 512 * 1024);  // nothing taken from a layer that failed
}

// A single-position conditioning model over one joint layer that counts its calls.
struct CountingCondStep {
    // The backend lambda captures this, so the object has to stay where it was built and outlive
    // calls to the model; a copy would share the model but still have its rows recorded in the
    // original.
    CountingCondStep() {
        coreml::MLModelDescription description;
        const auto f32 = MLMultiArrayDataType::float32;
        description.inputDescriptionsByName["conditioning"] = coreml::multiArrayFeature("conditioning", {1, 1, 1024}, f32);
        description.inputDescriptionsByName["cache0"] = coreml::multiArrayFeature("cache0", {2, 1, 512, 16, 64}, f32);
        description.inputDescriptionsByName["position0"] = coreml::multiArrayFeature("position0", {1}, f32);
        description.outputDescriptionsByName["c0"] = coreml::multiArrayFeature("c0", {2, 1, 512, 16, 64}, f32);
        description.outputDescriptionsByName["p0"] = coreml::multiArrayFeature("p0", {1}, f32);
        model = coreml::MLModel::make(coreml::makeFunctionBackend(description, [this](const coreml::MLFeatureProvider& in,
                                                                                     coreml::MLState*) {
            rows.push_back(in.featureValue("conditioning")->multiArrayValue()->value(0));
            auto position = zeroArray({1});
            position->setValue(0, in.featureValue("position0")->multiArrayValue()->value(0) + 1);
            // The cache goes back as it came in, with no row written to it; only the counter
            // advances, by one a call. Tests with this model can therefore check order and
            // position, not cache contents.
            return std::map<std::string, MLFeatureValue>{{"c0", *in.featureValue("cache0")}, {"p0", MLFeatureValue(position)}};
        }));
        keys.cacheKeys = {"c0"};
        keys.positionKeys = {"p0"};
    }
    std::shared_ptr<coreml::MLModel> model;
    PocketTtsLayerKeys keys;
    std::vector<double> rows;  // the first value of each row written
};

TEST(PocketTtsKVCache, AClonedVoiceStepsBosBeforeVoiceItsFramesThenTheText) {
    CountingCondStep step;
    PocketTtsVoiceData cloned{std::vector<float>(3 * 1024), 3, std::nullopt};
    // Marks the first value of each frame with 10, 11 and 12, the one value the model records, so
    // the order of the calls can be read off.
    for (int frame = 0; frame < 3; ++frame) cloned.audioPrompt[static_cast<std::size_t>(frame) * 1024] = 10.0f + frame;
    const std::vector<std::vector<float>> text{std::vector<float>(1024, 20), std::vector<float>(1024, 21)};
    // Batched prefill is asked for, but with neither its model nor its keys given the rows go
    // through the single-position model.
    const auto state = prefillKVCache(cloned, text, std::vector<float>(1024, 1), *step.model, step.keys, nullptr,
                                      std::nullopt, true);
    EXPECT_THAT(step.rows, ::testing::ElementsAre(1, 10, 11, 12, 20, 21));
    // One row for bos_before_voice, three frames and two text rows: 1 + 3 + 2 = 6.
    EXPECT_EQ(currentPosition(state.positions), 6);

    EXPECT_EQ(testing::pocketFailure([&] { prefillKVCache(cloned, text, std::vector<float>(1023), *step.model, step.keys, nullptr,
                                           std::nullopt, false); }),
              "bos_before_voice has 1023 floats, expected 1024");
    const PocketTtsVoiceData silent{{}, 0, std::nullopt};
    // The record grows across calls, so it is emptied before the next count.
    step.rows.clear();
    // With no frames and no bos_before_voice the state starts at zero and only the two text rows
    // are written.
    EXPECT_EQ(currentPosition(prefillKVCache(silent, text, std::nullopt, *step.model, step.keys, nullptr, std::nullopt,
                                             false).positions),
              2);
    EXPECT_EQ(step.rows.size(), 2u);
}

TEST(PocketTtsKVCache, TheGeneratedPrefillWritesItsRowsAtThePositionTwoHundredFiftySixACall) {
    const auto& models = testing::GeneratedPocketModels::shared();
    testing::RecordingModel prefill(models.condPrefill);
    const auto voice = PocketTtsConstantsLoader::loadVoice("azelma", models.pack());
    // Starts from four stored positions in six layers, so the first new row belongs at position 4.
    auto state = kvCacheFromVoiceSnapshot(voice.cacheSnapshot->layers, 4, 6, false);
    std::vector<float> rows(257 * 1024);
    // The integer division gives each row one value throughout, its number counted from 1: row 0
    // holds 1 and row 256 holds 257.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<float>(i / 1024 + 1);
    // A count of zero makes no model call, even though rows are supplied.
    runCondPrefill(rows, 0, state, *prefill.model, models.condKeys);
    EXPECT_TRUE(prefill.calls.empty());

    runCondPrefill(rows, 257, state, *prefill.model, models.condKeys);
    ASSERT_EQ(prefill.calls.size(), 2u);
    EXPECT_EQ(prefill.calls[0].at("valid_len").multiArrayValue()->value(0), 256);
    EXPECT_EQ(prefill.calls[1].at("valid_len").multiArrayValue()->value(0), 1);
    // The second call carries the one row left over. The rest of its window is zero, and valid_len
    // tells the model how many rows count.
    const auto& window = *prefill.calls[1].at("conditioning").multiArrayValue();
    EXPECT_EQ(window.value(0), 257);
    EXPECT_EQ(window.value(1024), 0);
    EXPECT_EQ(currentPosition(state.positions), 261);
    for (std::size_t layer = 0; layer < state.caches.size(); ++layer) {
        const auto& cache = state.caches[layer];
        EXPECT_FLOAT_EQ(at(cache, 3 * 1024), static_cast<float>(layer) + 0.003f);  // the voice's last position is kept
        // Row 0 lands at position 4 and row 256 at 4 + 256 = 260. Position 261 must still be zero,
        // so the padding of the last window leaves no trace in the cache.
        EXPECT_EQ(at(cache, 4 * 1024), 1.0f);
        EXPECT_EQ(at(cache, 260 * 1024 + 5), 257.0f);
        EXPECT_EQ(at(cache, 524288 + 260 * 1024), 257.0f);  // the values half too
        EXPECT_EQ(at(cache, 261 * 1024), 0.0f);
    }
    // 261 + 252 = 513 is one too many. The request is refused before the model runs, so the number
    // of recorded calls stays at two.
    EXPECT_EQ(testing::pocketFailure([&] { runCondPrefill(rows, 252, state, *prefill.model, models.condKeys); }),
              "PocketTTS KV cache capacity exceeded: position 261, requested 252 additional position(s), capacity 512");
    EXPECT_EQ(prefill.calls.size(), 2u);
}

}  // namespace
}  // namespace velomir::PocketTtsSynthesizer
