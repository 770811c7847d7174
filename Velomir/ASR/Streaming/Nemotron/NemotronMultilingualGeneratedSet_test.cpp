// The generated multilingual folder decodes as its header says: a tone in a token's band in one
// 80 ms cell of a chunk is that token in that encoder frame, every step model emits it once and
// answers blank to silence and to a repeat, the batched joint agrees, and the never-blank joint
// never chooses the blank.
#include "Velomir/ASR/Streaming/Nemotron/NemotronMelExtractor.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

constexpr std::int64_t kSetBlank = mlbundle::kNemotronMultilingualBlank;
constexpr std::size_t kToken = 5, kCell = 3;  // "▁to" in the chunk's fourth 80 ms cell

// Owns a temporary folder with two generated model sets, "plain" and "never-blank", which differ
// in the blankLogit option. The tests only load from it, so they can run in any order.
class NemotronMultilingualGeneratedFolder : public ::testing::Test {
protected:
    // Runs once for the suite, so the bundles are written once and not for every test.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "nemotron-ml-set-XXXXXX").string();
        // mkdtemp replaces the X characters inside `pattern` itself, so the string names the real
        // folder only after the call.
        folder_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
        mlbundle::writeNemotronMultilingualBundles(folder_ / "plain");
        mlbundle::writeNemotronMultilingualBundles(folder_ / "never-blank",
                                                   {.blankLogit = mlbundle::kNemotronMultilingualNeverBlank});
    }
    static void TearDownTestSuite() {
        // The error_code overload keeps a failed cleanup from throwing out of the teardown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    static std::shared_ptr<coreml::MLModel> model(const std::string& variant, const std::string& stem) {
        return coreml::MLModel::load(folder_ / variant / (stem + ".mlmodelc"));
    }
    // Static because the suite's set-up runs before any fixture object exists.
    static fs::path folder_;
};
fs::path NemotronMultilingualGeneratedFolder::folder_;

// Writes element 0 only, which is enough for the one-element shapes used here.
std::shared_ptr<MLMultiArray> int32s(const coreml::MLShape& shape, std::int32_t value) {
    auto array = MLMultiArray::make(shape, MLMultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

// The encoder's answer to the first chunk of a stream holding one tone: no carried frames, the
// chunk's features from frame 9 on.
std::shared_ptr<coreml::MLFeatureProvider> encodeChunkWithTone(const coreml::MLModel& encoder) {
    // 17920 samples are 14 cells of 1280 samples, or 112 hops of 160. The extractor gives one
    // frame more, 113.
    const auto samples = mlbundle::eouScriptedAudio({{std::int64_t(kCell), kToken}}, 17920);
    const auto features = NemotronMelExtractor(128).melFeatures(samples);
    auto mel = MLMultiArray::make({1, 128, 121}, MLMultiArrayDataType::float32);
    // Frames 0 to 111 go to columns 9 to 120, which fills the 121 columns; frame 112 is left out.
    for (std::int64_t bin = 0; bin < 128; ++bin)
        for (std::int64_t frame = 0; frame < 112; ++frame)
            mel->setValue(std::vector<std::int64_t>{0, bin, 9 + frame},
                          features->value(std::vector<std::int64_t>{0, bin, frame}));
    // This encoder also takes "prompt_id", which runNemotronEncoder does not pass, so the model is
    // called directly. The cache length of 1 is that of a fresh stream.
    return encoder.prediction(coreml::MLDictionaryFeatureProvider({
        {"mel", MLFeatureValue(mel)},
        {"mel_length", MLFeatureValue(int32s({1}, 121))},
        {"cache_channel", MLFeatureValue(MLMultiArray::make({1, 2, 8, 16}, MLMultiArrayDataType::float32))},
        {"cache_time", MLFeatureValue(MLMultiArray::make({1, 2, 16, 4}, MLMultiArrayDataType::float32))},
        {"cache_len", MLFeatureValue(int32s({1}, 1))},
        {"prompt_id", MLFeatureValue(int32s({1}, 101))},
    }));
}

std::shared_ptr<MLMultiArray> output(const coreml::MLFeatureProvider& result, const std::string& name) {
    const auto value = result.featureValue(name);
    // EXPECT_TRUE records the failure but does not leave the function, so `value` is checked again
    // before it is used.
    EXPECT_TRUE(value && value->multiArrayValue()) << name;
    return value ? value->multiArrayValue() : nullptr;
}

// The first index of the largest of `count` values from `first` on, `stride` apart.
std::int64_t argmax(const MLMultiArray& array, std::size_t first, std::size_t count, std::size_t stride = 1) {
    // The strict comparison keeps the earliest index on a tie. A stride lets the search run down
    // one column of a row-major array.
    std::size_t best = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (array.value(first + i * stride) > array.value(first + best * stride)) best = i;
    return std::int64_t(best);
}

// Cuts column t out of the [1, 16, T] encoding, in the [1, 16, 1] shape of a single decoding step.
std::shared_ptr<MLMultiArray> frame(const MLMultiArray& encoded, std::int64_t t) {
    auto step = MLMultiArray::make({1, 16, 1}, MLMultiArrayDataType::float32);
    for (std::int64_t c = 0; c < 16; ++c) step->setValue(std::size_t(c), encoded.value(std::vector<std::int64_t>{0, c, t}));
    return step;
}

// The token the fused arg-max model emits for encoder frame `t` after feeding `fed`.
std::int64_t fusedToken(const coreml::MLModel& fused, const MLMultiArray& encoded, std::int64_t t, std::int32_t fed) {
    // Every call gets new state arrays, so the fed token is the only history the model sees.
    const auto result = fused.prediction(coreml::MLDictionaryFeatureProvider({
        {"token", MLFeatureValue(int32s({1, 1}, fed))},
        {"token_length", MLFeatureValue(int32s({1}, 1))},
        {"h_in", MLFeatureValue(MLMultiArray::make({2, 1, 640}, MLMultiArrayDataType::float32))},
        {"c_in", MLFeatureValue(MLMultiArray::make({2, 1, 640}, MLMultiArrayDataType::float32))},
        {"encoder", MLFeatureValue(frame(encoded, t))},
    }));
    return std::int64_t(output(*result, "token_id")->value(0));
}

// The tone sits in one cell of 14, and the encoder gives 14 frames, so frame 3 alone should be
// loud.
TEST_F(NemotronMultilingualGeneratedFolder, AToneIsItsTokenInTheFrameOfItsCell) {
    const auto result = encodeChunkWithTone(*model("plain", "encoder"));
    const auto encoded = output(*result, "encoded");
    const auto projected = output(*result, "encoder_proj");
    ASSERT_EQ(encoded->shape(), (coreml::MLShape{1, 16, 14}));
    ASSERT_EQ(projected->shape(), (coreml::MLShape{1, 14, 640}));
    for (std::int64_t t = 0; t < 14; ++t) {
        SCOPED_TRACE(t);
        // Channel c of frame t lies at c * 14 + t: channel 5 of frame 3 is element 73. Only the
        // first 12 of the 16 channels are compared.
        const auto loudest = argmax(*encoded, std::size_t(t), 12, 14);
        const double loudness = encoded->value(std::vector<std::int64_t>{0, loudest, t});
        if (t == std::int64_t(kCell)) {
            EXPECT_EQ(loudest, std::int64_t(kToken));
            EXPECT_GT(loudness, 0.0);
        } else {
            // The wide gap between above 0 for the tone and below -10 elsewhere leaves no frame in
            // doubt.
            EXPECT_LT(loudness, -10.0);
        }
        // The projection puts time before channels, so the same value is looked up with its last
        // two indices swapped.
        EXPECT_EQ(projected->value(std::vector<std::int64_t>{0, t, loudest}), loudness);
    }
    // This is not the sum of the 1 passed in and the 14 frames; it equals the third dimension of
    // "cache_channel".
    EXPECT_EQ(output(*result, "cache_len_out")->value(0), 8);
}

// Checks the fused model first, then the separate decoder and joint, on the same encoded tone.
TEST_F(NemotronMultilingualGeneratedFolder, TheStepModelsEmitATokenOnceAndBlankForSilence) {
    const auto encoded = output(*encodeChunkWithTone(*model("plain", "encoder")), "encoded");
    const auto argmaxModel = model("plain", "decoder_joint_argmax");
    // The three calls on this model vary one thing at a time: first the tone's frame after a
    // blank, then the same frame after its own token, then a silent frame after a blank.
    EXPECT_EQ(fusedToken(*argmaxModel, *encoded, kCell, kSetBlank), std::int64_t(kToken));
    EXPECT_EQ(fusedToken(*argmaxModel, *encoded, kCell, std::int32_t(kToken)), kSetBlank);  // once
    EXPECT_EQ(fusedToken(*argmaxModel, *encoded, 0, kSetBlank), kSetBlank);
    // The same silent frame and fed blank as the line before, so the different answer comes from
    // the model set.
    EXPECT_NE(fusedToken(*model("never-blank", "decoder_joint_argmax"), *encoded, 0, kSetBlank), kSetBlank);

    // The bare pair: the decoder's column of the fed token, then the joint's logits.
    const auto decoded = model("plain", "decoder")->prediction(coreml::MLDictionaryFeatureProvider({
        {"token", MLFeatureValue(int32s({1, 1}, std::int32_t(kToken)))},
        {"token_length", MLFeatureValue(int32s({1}, 1))},
        {"h_in", MLFeatureValue(MLMultiArray::make({2, 1, 640}, MLMultiArrayDataType::float32))},
        {"c_in", MLFeatureValue(MLMultiArray::make({2, 1, 640}, MLMultiArrayDataType::float32))},
    }));
    const auto column = output(*decoded, "decoder_out");
    ASSERT_EQ(column->shape(), (coreml::MLShape{1, 640, 1}));
    // The decoder's column peaks at the index of the token it was fed, which is how the joint can
    // recognize a repeat.
    EXPECT_EQ(argmax(*column, 0, 640), std::int64_t(kToken));
    // Stands for the decoder's column when no token has been fed; no decoder ran to make it.
    const auto blankColumn = MLMultiArray::make({1, 640, 1}, MLMultiArrayDataType::float32);
    // The encoder frame is always the tone's, so the decoder column alone decides between the
    // results below.
    const auto logitsAfter = [&](const std::shared_ptr<MLMultiArray>& fed) {
        const auto result = model("plain", "joint")->prediction(coreml::MLDictionaryFeatureProvider(
            {{"encoder", MLFeatureValue(frame(*encoded, kCell))}, {"decoder", MLFeatureValue(fed)}}));
        return output(*result, "logits");
    };
    EXPECT_EQ(logitsAfter(blankColumn)->shape(), (coreml::MLShape{1, 1, 1, 13}));
    // The same frame gives the token after the blank column and the blank after the token's own
    // column, matching the fused model.
    EXPECT_EQ(argmax(*logitsAfter(blankColumn), 0, 13), std::int64_t(kToken));
    EXPECT_EQ(argmax(*logitsAfter(column), 0, 13), kSetBlank);
}

// Gives four frames to the joint in one call with a single decoder column, and expects the choice
// a step model would make for each.
TEST_F(NemotronMultilingualGeneratedFolder, TheBatchedJointChoosesPerFrameAsTheStepModelsDo) {
    const auto projected = output(*encodeChunkWithTone(*model("plain", "encoder")), "encoder_proj");
    // Four frames are just enough to include cell 3, as the last row.
    auto window = MLMultiArray::make({1, 4, 640}, MLMultiArrayDataType::float32);
    // Both arrays have 640 values per frame and a batch of one, so the first 4 * 640 = 2560
    // elements in flat order are exactly the first four frames.
    for (std::size_t i = 0; i < window->count(); ++i) window->setValue(i, projected->value(i));  // frames 0-3
    const auto result = model("plain", "joint_noencproj_batched")->prediction(coreml::MLDictionaryFeatureProvider({
        {"encoder_proj", MLFeatureValue(window)},
        {"decoder", MLFeatureValue(MLMultiArray::make({1, 640, 1}, MLMultiArrayDataType::float32))},
    }));
    const auto logits = output(*result, "logits");
    ASSERT_EQ(logits->shape(), (coreml::MLShape{1, 4, 1, 13}));
    // Each row has 13 logits, so row 3 starts at element 39. That row should choose the token and
    // rows 0 to 2 the blank.
    for (std::int64_t row = 0; row < 4; ++row)
        EXPECT_EQ(argmax(*logits, std::size_t(row * 13), 13), row == std::int64_t(kCell) ? std::int64_t(kToken) : kSetBlank) << row;
}

}  // namespace
}  // namespace velomir
