// The option chooser over its generated model: the byte encoding and its limits, the scoring and
// its output checks, the model contract, and a request end to end.
#include "Velomir/OptionChooser/DorvexFormsManager.hpp"

#include "Velomir/OptionChooser/DorvexFormsEncoding.hpp"
#include "Velomir/OptionChooser/DorvexFormsError.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "tools/mlbundle/DorvexFormsBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

namespace velomir {
namespace {

using FormsError = DorvexFormsError;

// The error `run` throws, failing the test when it throws none.
FormsError thrown(const std::function<void()>& run) {
    // Only DorvexFormsError is caught here; an exception of another type leaves the helper and
    // fails the test through the framework.
    try {
        run();
    } catch (const FormsError& error) {
        return error;
    }
    // Reached only when nothing was thrown. The failure is recorded without stopping the test, so
    // some value must still be returned for the caller to compare.
    ADD_FAILURE() << "no DorvexFormsError";
    return FormsError::emptyContext();
}

// Every option made here is nonempty, so an error for such a list can only come from its length.
std::vector<std::string> optionsOf(std::size_t count) {
    std::vector<std::string> options;
    for (std::size_t i = 0; i < count; ++i) options.push_back("option " + std::to_string(i));
    return options;
}

// The order of the checks matters when several inputs are bad: the first call has both an empty
// context and a single option, and the context is what gets reported.
TEST(DorvexFormsEncoding, RefusesAnEmptyContextFirstThenTheOptionCountThenAnEmptyOption) {
    EXPECT_EQ(thrown([] { DorvexFormsEncoding::encode("", {"one"}); }), FormsError::emptyContext());
    EXPECT_STREQ(FormsError::emptyContext().what(), "DORVEX-FORMS requires a nonempty context.");
    // A single space counts as a nonempty context, which lets these calls get as far as the option
    // count. The values sit just outside the range 2 to 32, plus zero.
    for (const std::size_t count : {0u, 1u, 33u}) {
        const auto error = thrown([&] { DorvexFormsEncoding::encode(" ", optionsOf(count)); });
        EXPECT_EQ(error, FormsError::invalidOptionCount(std::int64_t(count)));
        EXPECT_EQ(std::string(error.what()),
                  "DORVEX-FORMS requires 2\u201332 options; received " + std::to_string(count) + ".");
    }
    // Both ends of the range are accepted, and the mask is 1 on the last option given, at index
    // count - 1.
    for (const std::size_t count : {2u, 32u})
        EXPECT_EQ(DorvexFormsEncoding::encode(" ", optionsOf(count)).optionMask[count - 1], 1);
    // Two options are empty and the lower index, 1, is the one reported. Indices count from zero.
    const auto empty = thrown([] { DorvexFormsEncoding::encode("context", {"a", "", ""}); });
    EXPECT_EQ(empty, FormsError::emptyOption(1));
    EXPECT_STREQ(empty.what(), "DORVEX-FORMS option 1 is empty.");
    EXPECT_STREQ(FormsError::emptyOption(0).what(), "DORVEX-FORMS option 0 is empty.");
}

TEST(DorvexFormsEncoding, StoresEachByteplusOneAndCutsAtTheModelsSizes) {
    // Adding one keeps 0 free for padding, so even byte 0xff has a distinct id, 256, and the first
    // id after the two context bytes is 0.
    const auto encoding = DorvexFormsEncoding::encode("a\xff", {"b", "\xe2\x82\xac"});
    EXPECT_EQ(encoding.contextIds[0], 'a' + 1);
    EXPECT_EQ(encoding.contextIds[1], 256);
    EXPECT_EQ(encoding.contextIds[2], 0);
    EXPECT_EQ(encoding.optionIds[0], 'b' + 1);
    // Option ids lie row after row, 96 per option, so option 1 starts at 96. The euro sign takes
    // three bytes, at 96, 97 and 98.
    EXPECT_EQ(encoding.optionIds[96], 0xe2 + 1);
    EXPECT_EQ(encoding.optionIds[98], 0xac + 1);
    EXPECT_EQ(encoding.optionMask[1], 1);
    EXPECT_EQ(encoding.optionMask[2], 0);

    struct Case {
        std::string context, option;
        bool contextCut, optionCut;
    };
    // A euro sign is three UTF-8 bytes: 74 of them make 222 bytes and fit in 224, while 75 make
    // 225 and are cut by one byte.
    std::string euros74, euros75;
    for (int i = 0; i < 74; ++i) euros74 += "\u20ac";
    euros75 = euros74 + "\u20ac";
    for (const auto& c : {Case{std::string(224, 'x'), std::string(96, 'y'), false, false},
                          Case{std::string(225, 'x'), std::string(97, 'y'), true, true},
                          Case{euros74, "y", false, false}, Case{euros75, "y", true, false}}) {
        const auto cut = DorvexFormsEncoding::encode(c.context, {"first", c.option});
        EXPECT_EQ(cut.contextWasTruncated, c.contextCut) << c.context.size();
        EXPECT_EQ(cut.truncatedOptionIndices, c.optionCut ? std::vector<std::int64_t>{1} : std::vector<std::int64_t>{})
            << c.option.size();
        // The last kept position must hold a real byte, not padding: index 221 for the 222 bytes
        // of 74 euro signs, index 223 for the longer contexts.
        EXPECT_NE(cut.contextIds[std::min<std::size_t>(c.context.size(), 224) - 1], 0);
    }
    // The kept 224 bytes of 75 euro signs end in the first two bytes of the 75th.
    const auto euros = DorvexFormsEncoding::encode(euros75, {"a", "b"});
    EXPECT_EQ(euros.contextIds[222], 0xe2 + 1);
    EXPECT_EQ(euros.contextIds[223], 0x82 + 1);
}

// Pads a short list to the 32 slots that score() expects; `rest` fills the slots after the live
// ones.
std::vector<float> slots(std::initializer_list<float> live, float rest = 0) {
    std::vector<float> values(live);
    values.resize(32, rest);
    return values;
}

TEST(DorvexFormsScoring, SoftmaxesTheLiveLogitsAndKeepsTheModelsOwnProbabilities) {
    // Equal logits go to the lowest index. The model's own probabilities favour index 1 here, yet
    // 0 is selected, so the choice follows the logits and not those probabilities.
    const auto tie = DorvexFormsManager::score(slots({2, 2, 2}, -10000), slots({0.25f, 0.5f, 0.25f}), 3);
    EXPECT_EQ(tie.selectedIndex, 0);
    EXPECT_EQ(tie.rawProbabilities, (std::vector<float>{0.25f, 0.5f, 0.25f}));
    EXPECT_EQ(tie.logits, (std::vector<float>{2, 2, 2}));
    EXPECT_NEAR(std::accumulate(tie.probabilities.begin(), tie.probabilities.end(), 0.0), 1.0, 1e-6);
    // The unused probabilities are -0.0f, which compares equal to zero and so passes the check for
    // exact zeros. The 28 unused logits are 0 and must stay out of the softmax: the live sum is
    // about 43.02, giving 20.09 / 43.02, or 0.467, for index 1; counting the unused slots would
    // add 28 to that sum.
    const auto best = DorvexFormsManager::score(slots({1, 3, 3, -2}), slots({0.1f, 0.4f, 0.4f, 0.1f}, -0.0f), 4);
    EXPECT_EQ(best.selectedIndex, 1);
    EXPECT_NEAR(best.probabilities[1], std::exp(3.0) / (std::exp(1.0) + 2 * std::exp(3.0) + std::exp(-2.0)), 1e-6);
}

TEST(DorvexFormsScoring, RefusesOutputsItCannotTrust) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<float> logits, probabilities;
        std::int64_t count;
        const char* detail;
    };
    // Each row trips one check. The NaN logits sit only in unused slots, so the finite check
    // covers all 32 and not just the live ones. An infinite probability is reported as nonfinite,
    // not as out of range. In the last row the three values still sum to 1, but 0.001 of it falls
    // on slot 2, which is unused when the count is 2.
    const Case cases[] = {
        {slots({1, 2}), slots({0.5f, 0.5f}), 1, "Unexpected output size"},
        {slots({1, 2}), slots({0.5f, 0.5f}), 33, "Unexpected output size"},
        {std::vector<float>(31, 0), slots({0.5f, 0.5f}), 2, "Unexpected output size"},
        {slots({1, 2}, nan), slots({0.5f, 0.5f}), 2, "Model outputs contain a nonfinite value"},
        {slots({1, 2}), slots({0.5f, infinity}), 2, "Model outputs contain a nonfinite value"},
        {slots({1, 2}), slots({1.5f, 0}), 2, "Probabilities must be between zero and one"},
        {slots({1, 2}), slots({-0.5f, 0}), 2, "Probabilities must be between zero and one"},
        {slots({1, 2}), slots({0.5f, 0.499f, 0.001f}), 2, "Padded options received probability mass"},
    };
    for (const auto& c : cases) {
        const auto error = thrown([&] { DorvexFormsManager::score(c.logits, c.probabilities, c.count); });
        EXPECT_EQ(error, FormsError::invalidOutput(c.detail)) << c.detail;
        EXPECT_EQ(std::string(error.what()), std::string("Invalid DORVEX-FORMS output: ") + c.detail);
    }
}

class DorvexFormsModel : public ::testing::Test {
protected:
    // The counter gives every model of a test its own folder, so variants written by the same test
    // never overwrite one another.
    std::shared_ptr<coreml::MLModel> model(const mlbundle::DorvexFormsBundle& variant = {}) {
        const auto path = folder_.path() / ("model" + std::to_string(++written_) + ".mlmodelc");
        mlbundle::writeDorvexFormsBundle(path, variant);
        return coreml::MLModel::load(path);
    }
    testhub::TemporaryFolder folder_;
    int written_ = 0;
};

// The generated model's logits here equal the number of positions where option and context hold
// the same byte. That makes the expected values countable by hand: "rain" and "sun" share no
// position with "the weather today", so they score 0.
TEST_F(DorvexFormsModel, ChoosesTheOptionWhoseBytesMatchTheContext) {
    DorvexFormsManager manager(model());
    const std::vector<std::string> options{"rain", "the weather tomorrow", "sun"};
    const auto result = manager.choose("the weather today", options);
    EXPECT_EQ(result.selectedIndex, 1);
    EXPECT_EQ(result.selectedOption, "the weather tomorrow");
    EXPECT_EQ(result.logits, (std::vector<float>{0, 14, 0}));  // "the weather to" in the same places
    ASSERT_EQ(result.probabilities.size(), 3u);
    EXPECT_NEAR(result.probabilities[0] + result.probabilities[1] + result.probabilities[2], 1.0, 1e-6);
    EXPECT_FLOAT_EQ(result.rawProbabilities[1], result.probabilities[1]);
    EXPECT_FALSE(result.contextWasTruncated);
    EXPECT_TRUE(result.truncatedOptionIndices.empty());
    // Cuts are reported; a failed request leaves the manager usable.
    EXPECT_EQ(thrown([&] { manager.choose("x", {"only"}); }), FormsError::invalidOptionCount(1));
    // After the cuts, 224 context bytes and 96 option bytes remain, all "x", so option 0 matches
    // at 96 positions and not 100. This also runs on the manager whose previous request was
    // refused.
    const auto cut = manager.choose(std::string(300, 'x'), {std::string(100, 'x'), "y"});
    EXPECT_TRUE(cut.contextWasTruncated);
    EXPECT_EQ(cut.truncatedOptionIndices, std::vector<std::int64_t>{0});
    EXPECT_EQ(cut.logits, (std::vector<float>{96, 0}));
}

TEST_F(DorvexFormsModel, RefusesAModelOrAnAnswerOutsideTheContract) {
    // The manager is built inside the lambda because the contract check runs in its constructor,
    // so that is where the error is thrown.
    EXPECT_EQ(thrown([&] { DorvexFormsManager{model({.extraInput = true})}; }),
              FormsError::invalidModel("Unexpected input names"));
    const auto shape = thrown([&] { DorvexFormsManager{model({.optionBytes = 95})}; });
    EXPECT_STREQ(shape.what(), "Invalid DORVEX-FORMS model: Unexpected shape or type for option_ids");
    // This model and the NaN one below are constructed outside thrown(), since their descriptions
    // keep the contract. Their faults appear only in an answer, which is why choose() is the call
    // expected to throw.
    DorvexFormsManager leaking(model({.leakedMass = 0.001}));
    EXPECT_EQ(thrown([&] { leaking.choose("a", {"a", "b"}); }),
              FormsError::invalidOutput("Padded options received probability mass"));
    DorvexFormsManager nan(model({.nanLogit = true}));
    EXPECT_EQ(thrown([&] { nan.choose("a", {"a", "b"}); }),
              FormsError::invalidOutput("Model outputs contain a nonfinite value"));
}

}  // namespace
}  // namespace velomir
