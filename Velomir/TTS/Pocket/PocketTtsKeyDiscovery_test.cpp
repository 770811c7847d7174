/*
 * Checks that model outputs with generated names are matched to their roles by shape and by the
 * numbers in their names. The discovery tests build a bare description, with no model behind it,
 * and compare the names found in order. That order carries meaning: an entry's index in the layer
 * lists is its layer, so sorting by text where a number should decide would hand one layer's cache
 * to another. The fixed names need no description at all.
 */
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/NumbersInText.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLayerKeys.hpp"
#include "Velomir/TTS/Pocket/PocketTtsMimiKeys.hpp"
#include "Velomir/TTS/Pocket/testdata/ErrorText.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLFeatureDescription;
using coreml::MLShape;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;
using testing::failure;

// The result is a map sorted by name, so the order in which a test lists its features is lost and
// cannot influence discovery. A repeated name would keep the last shape.
std::map<std::string, MLFeatureDescription> features(const std::vector<std::pair<std::string, MLShape>>& shapes) {
    std::map<std::string, MLFeatureDescription> out;
    for (const auto& [name, shape] : shapes)
        out[name] = coreml::multiArrayFeature(name, shape, coreml::MLMultiArrayDataType::float32);
    return out;
}

// Only the names, shapes and element type are filled in, which is what discovery goes by here.
coreml::MLModelDescription model(const std::vector<std::pair<std::string, MLShape>>& inputs,
                                 const std::vector<std::pair<std::string, MLShape>>& outputs) {
    coreml::MLModelDescription description;
    description.inputDescriptionsByName = features(inputs);
    description.outputDescriptionsByName = features(outputs);
    return description;
}

// Leading zeros are dropped and a minus sign is not part of the run, so "a-5" gives 5. A run that
// cannot be read as a 64-bit decimal gives nothing, not a shortened number.
TEST(TrailingNumber, ReadsTheNumericRunThatEndsTheName) {
    const struct {
        const char* name;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"out_12", 12},          {"var3", 3},        {"007", 7},
        {"state", std::nullopt}, {"x\u00B2", std::nullopt},  // a superscript two has a numeric value
        {"x1\u00BD", std::nullopt},                         // so has one half
        {"x\u0663", std::nullopt},                          // Arabic-Indic three: no decimal parse
        {"x99999999999999999999", std::nullopt},            // past 64 bits
        {"a-5", 5},              {"", std::nullopt},
    };
    for (const auto& row : cases) EXPECT_EQ(trailingNumber(row.name), row.expected) << row.name;
    // Unlike the trailing run, a whole string may carry one sign. A second sign or a leading space
    // makes it unreadable.
    EXPECT_EQ(parseDecimalInteger("+3"), 3);
    EXPECT_EQ(parseDecimalInteger("-3"), -3);
    EXPECT_EQ(parseDecimalInteger("+-3"), std::nullopt);
    EXPECT_EQ(parseDecimalInteger(" 3"), std::nullopt);
}

// Covers the two pairing passes. An output taken by name is out of the running for the shape pass,
// and an output left over, such as "alpha" or "zeta" in the first case, is no error.
TEST(PocketTtsMimiKeys, PairsStateInputsByNameThenByShapeAndTrailingNumber) {
    const MLShape audio{1, 1, 1920}, small{1, 4}, big{1, 8, 2};
    // Same names pair whatever the shapes; generated names pair by shape, smallest number first.
    const auto keys = PocketTtsMimiKeys::discover(model(
        {{"latent", {1, 1, 32}}, {"upsample_partial", small}, {"attn0_cache", big}, {"attn0_offset", small},
         {"conv0_prev", small}, {"extra_state", small}},
        {{"audio", audio}, {"upsample_partial", big}, {"var_12", small}, {"var_3", small}, {"zeta", small},
         {"alpha", small}, {"cache_9", big}}));
    EXPECT_EQ(keys.audioOutput, "audio");
    // For the small shape the free outputs rank var_3, var_12, alpha, zeta, because 3 is less than
    // 12 although the text "var_12" sorts first. attn0_offset takes the first and conv0_prev the
    // second; attn0_cache can only take cache_9, the one free output of its shape. "extra_state"
    // gets no partner and raises no failure.
    EXPECT_EQ(keys.stateMapping, (Pairs{{"upsample_partial", "upsample_partial"},
                                        {"attn0_cache", "cache_9"},
                                        {"attn0_offset", "var_3"},
                                        {"conv0_prev", "var_12"}}));
    EXPECT_EQ(keys.stateShapes.size(), 5u);  // "latent" is no state; "extra_state" is kept
    EXPECT_FALSE(keys.stateShapes.contains("latent"));
    EXPECT_EQ(keys.stateShapes.at("extra_state"), small);

    // Names without digits come after numbered ones, in text order.
    const auto lettered = PocketTtsMimiKeys::discover(
        model({{"conv0_prev", small}, {"conv0_first", small}, {"convtr0_partial", small}},
              {{"audio", audio}, {"zeta", small}, {"alpha", small}, {"out_5", small}}));
    // State inputs are served in an order of their own, not alphabetically: conv0_prev comes
    // before conv0_first and so gets the numbered output out_5.
    EXPECT_EQ(lettered.stateMapping,
              (Pairs{{"conv0_prev", "out_5"}, {"conv0_first", "alpha"}, {"convtr0_partial", "zeta"}}));
    // An input that is not one of the known state names is left out of the mapping instead of
    // failing, even with no output of its shape.
    EXPECT_TRUE(PocketTtsMimiKeys::discover(model({{"other", small}}, {{"audio", audio}})).stateMapping.empty());
}

TEST(PocketTtsMimiKeys, FailsWithoutAudioOrWithAStateInputLeftUnpaired) {
    using Error = PocketTtsMimiKeys::DiscoveryError;
    // Both shapes hold 1920 elements like the real one, but have two and four dimensions; the
    // shape must match exactly, not just the element count.
    for (const MLShape& notAudio : {MLShape{1, 1920}, MLShape{1, 1, 1, 1920}})
        EXPECT_EQ(failure<Error>([&] { PocketTtsMimiKeys::discover(model({}, {{"audio", notAudio}})); }),
                  "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output");
    // The two shapes differ only in the last dimension, 6 against 5, which is enough to leave the
    // input unpaired. The message names the input and its shape.
    EXPECT_EQ(failure<Error>([&] {
                  PocketTtsMimiKeys::discover(
                      model({{"upsample_partial", {1, 512, 6}}}, {{"audio", {1, 1, 1920}}, {"o", {1, 512, 5}}}));
              }),
              "PocketTTS Mimi decoder: no output of shape [1, 512, 6] for state input 'upsample_partial'");
}

// Builds joint cache outputs and one-element position outputs. The two lists may differ in length,
// which the count checks below rely on.
std::vector<std::pair<std::string, MLShape>> layerOutputs(const Strings& caches, const Strings& positions) {
    std::vector<std::pair<std::string, MLShape>> outputs;
    for (const auto& name : caches) outputs.emplace_back(name, MLShape{2, 1, 512, 16, 64});
    for (const auto& name : positions) outputs.emplace_back(name, MLShape{1});
    return outputs;
}

// Cache names whose number is followed by more text come first, by that number: 1, 2, 5. The
// others follow in text order, which puts new_cache_11 before new_cache_3. Positions go by their
// trailing number, so pos_10 comes after pos_3; p_1 and q_1 tie and fall back to text, and "pos",
// with no number, is last.
TEST(PocketTtsLayerKeys, OrdersCachesByLayerAndPositionsByTrailingNumber) {
    auto outputs = layerOutputs({"new_cache_5_x", "new_cache_3", "new_cache_2_b", "new_cache_1_a", "new_cache_11",
                                 "other_cache"},
                                {"pos_10", "pos_2", "pos", "p_1", "q_1", "pos_3"});
    // These are told apart by shape alone: 1024 values for the transformer output, one for the end
    // logit. The [1, 2] output fits no role and is passed over.
    outputs.emplace_back("hidden", MLShape{1, 1, 1024});
    outputs.emplace_back("eos", MLShape{1, 1, 1});
    outputs.emplace_back("ignored", MLShape{1, 2});
    const auto flow = PocketTtsLayerKeys::discover(model({}, outputs), true, 6, "flowlm_step");
    EXPECT_EQ(flow.cacheKeys, (Strings{"new_cache_1_a", "new_cache_2_b", "new_cache_5_x", "new_cache_11", "new_cache_3",
                                       "other_cache"}));
    EXPECT_EQ(flow.positionKeys, (Strings{"p_1", "q_1", "pos_2", "pos_3", "pos_10", "pos"}));
    EXPECT_EQ(flow.transformerOut, "hidden");
    EXPECT_EQ(flow.eosLogit, "eos");
    EXPECT_FALSE(flow.vCacheKeys);

    // The same outputs with the flow flag off: the two flow outputs are present but are not
    // reported.
    const auto conditioning = PocketTtsLayerKeys::discover(model({}, outputs), false, 6, "cond_prefill");
    EXPECT_FALSE(conditioning.transformerOut);
    EXPECT_FALSE(conditioning.eosLogit);
}

TEST(PocketTtsLayerKeys, CountsAndFlowOutputsAreCheckedInOrder) {
    using Error = PocketTtsLayerKeys::DiscoveryError;
    const Strings six{"c1_", "c2_", "c3_", "c4_", "c5_", "c6_"};
    const Strings five{"p1", "p2", "p3", "p4", "p5"};
    // These outputs lack the flow pair as well, yet the count mismatch is what is reported, so
    // counts are checked before flow outputs.
    EXPECT_EQ(failure<Error>([&] { PocketTtsLayerKeys::discover(model({}, layerOutputs(six, five)), true, 6, "flowlm_step"); }),
              "PocketTTS layer-key discovery on flowlm_step: 6 cache outputs but 5 position outputs");
    // Both counts are wrong here. The cache count against the expected layers is tested first, so
    // the five positions are not mentioned.
    EXPECT_EQ(failure<Error>([&] { PocketTtsLayerKeys::discover(model({}, layerOutputs(six, five)), true, 24, "flowlm_step"); }),
              "PocketTTS layer-key discovery on flowlm_step: expected 24 cache outputs, found 6");
    auto outputs = layerOutputs(six, {"p1", "p2", "p3", "p4", "p5", "p6"});
    outputs.emplace_back("hidden", MLShape{1, 1, 1024});
    // The counts now agree, so the check reaches the flow outputs. The message states for each of
    // the two whether it was found.
    EXPECT_EQ(failure<Error>([&] { PocketTtsLayerKeys::discover(model({}, outputs), true, 6, "flowlm_step"); }),
              "PocketTTS flowlm_step missing flowlm outputs (transformer=true, eos=false)");
}

// These names are built from the layer count without looking at a model. Numbering starts at 0, so
// six layers end at 5, and keys and values are separate lists; the flag decides whether the two
// flow names are set.
TEST(PocketTtsLayerKeys, NeuralEngineNamesAreFixed) {
    const auto keys = PocketTtsLayerKeys::ane(6, false);
    EXPECT_EQ(keys.cacheKeys.front(), "new_k_cache0");
    EXPECT_EQ(keys.vCacheKeys->back(), "new_v_cache5");
    EXPECT_EQ(keys.positionKeys.size(), 6u);
    EXPECT_FALSE(keys.transformerOut);
    const auto flow = PocketTtsLayerKeys::ane(2, true);
    EXPECT_EQ(flow.transformerOut, "transformer_out");
    EXPECT_EQ(flow.eosLogit, "is_eos");
}

}  // namespace
}  // namespace velomir
