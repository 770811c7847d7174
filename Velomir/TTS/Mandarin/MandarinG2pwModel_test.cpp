/*
 * Tests the classifier in two settings: model folders written to disk and loaded whole, and
 * scripted models whose scores the test chooses. The generated folders cover loading, both float
 * widths, the length limit and a missing output. The scripted models isolate the choice among
 * candidates and count how often the model runs. The last test calls the static array helpers
 * directly, with no model.
 */
#include "Velomir/TTS/Mandarin/MandarinG2pwModel.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "tools/mlbundle/G2pwBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace velomir {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<MandarinG2pwModel> loadG2pw(const fs::path& folder, int maxLength = 512) {
    coreml::MLModelConfiguration configuration;
    configuration.computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;
    return std::make_shared<MandarinG2pwModel>(coreml::MLModel::load(folder / "g2pw.mlmodelc", configuration),
                                               MandarinBertTokenizer::load(folder / "vocab.txt"),
                                               MandarinPolyphoneCatalog::load(folder / "POLYPHONIC_CHARS.txt"), maxLength);
}

// A model that scores every label `scores` and counts its runs.
std::shared_ptr<MandarinG2pwModel> scriptedG2pw(std::vector<float> scores, std::atomic<int>& runs,
                                                const std::string& catalog, const std::string& output = "logits") {
    // `scores` and `output` are captured by value but `runs` by reference, so the counter must
    // outlive the returned model.
    auto model = coreml::MLModel::make(coreml::makeFunctionBackend(
        {}, [scores, &runs, output](const coreml::MLFeatureProvider&, coreml::MLState*) {
            ++runs;
            auto array = coreml::MLMultiArray::make({1, std::int64_t(scores.size())}, coreml::MLMultiArrayDataType::float32);
            std::copy(scores.begin(), scores.end(), array->data<float>());
            return std::map<std::string, coreml::MLFeatureValue>{{output, coreml::MLFeatureValue(array)}};
        }));
    // The backend ignores its input, so this four-token vocabulary is enough: scores and catalog
    // alone decide the answer.
    return std::make_shared<MandarinG2pwModel>(
        model, MandarinBertTokenizer{MandarinBertTokenizer::parseVocabulary("[PAD]\n[UNK]\n[CLS]\n[SEP]\n")},
        MandarinPolyphoneCatalog::parse(catalog), 512);
}

TEST(MandarinG2pwModelTest, TheGeneratedModelPicksTheLabelItsTableFavours) {
    testhub::TemporaryFolder folder;
    mlbundle::writeG2pwFolder(folder.path() / "fp32");
    mlbundle::writeG2pwFolder(folder.path() / "fp16", {.halfLogits = true});
    for (const char* variant : {"fp32", "fp16"}) {
        const auto g2pw = loadG2pw(folder.path() / variant);
        // Positions 0 and 7 bring no entry and no error: 你 has no catalog labels, and 7 lies past
        // the three characters.
        EXPECT_EQ(g2pw->predict({"你", "行", "好"}, {1, 0, 7}), (std::map<int, std::string>{{1, "ㄏㄤˊ"}})) << variant;
        const auto logits = g2pw->logits(std::vector<std::int32_t>(512, 8), std::vector<std::int32_t>(512, 1),
                                         std::vector<std::int32_t>(512, 0), 3);
        // 3 and 1 are exact in 16-bit floats too, so both variants compare without a tolerance.
        EXPECT_EQ(logits, (std::vector<float>{3, 1})) << variant;
    }
    // Beyond the model's length a character is cut off the sentence and gets no answer.
    std::vector<std::string> sentence(511, "你");
    sentence[509] = sentence[510] = "行";
    // [CLS] and [SEP] take two of the 512 tokens, which leaves 510 characters, indexes 0 to 509.
    // Both last characters are 行, so only the cut tells them apart.
    EXPECT_EQ(loadG2pw(folder.path() / "fp32")->predict(sentence, {510, 509}), (std::map<int, std::string>{{509, "ㄏㄤˊ"}}));
}

TEST(MandarinG2pwModelTest, AMissingOutputFailsTheCall) {
    testhub::TemporaryFolder folder;
    mlbundle::writeG2pwFolder(folder.path(), {.outputName = "scores"});
    try {
        // A listed character at a valid position is needed, since with nothing to ask the model
        // would not run.
        loadG2pw(folder.path())->predict({"行"}, {0});
        ADD_FAILURE() << "no error";
    } catch (const MandarinG2pwModel::InferenceError& error) {
        EXPECT_STREQ(error.what(), "g2pW model output 'logits' is missing");
    }
}

TEST(MandarinG2pwModelTest, OnlyTheCharactersCandidatesCompeteAndTiesKeepTheFirst) {
    std::atomic<int> runs = 0;
    // Labels in order: ㄅ, ㄆ, ㄇ; 行 lists ㄆ then ㄅ, 中 lists ㄇ only.
    const std::string catalog = "行 ㄆ\n行 ㄅ\n中 ㄇ\n";
    EXPECT_TRUE(scriptedG2pw({5, 5, 9}, runs, catalog)->predict({"行"}, {}).empty());
    EXPECT_EQ(runs, 0);
    // The 9 belongs to ㄇ, which 行 does not list, so 行 compares 5 with 5 and keeps ㄆ. 好 and the
    // positions -1 and 3 cost no run, hence the count of 2.
    EXPECT_EQ(scriptedG2pw({5, 5, 9}, runs, catalog)->predict({"行", "中", "好"}, {0, 1, 2, -1, 3}),
              (std::map<int, std::string>{{0, "ㄆ"}, {1, "ㄇ"}}));
    EXPECT_EQ(runs, 2);
    // Scores shorter than the candidates: one outside never wins, and with none inside the first stands.
    EXPECT_EQ(scriptedG2pw({1}, runs, catalog)->predict({"行", "中"}, {0, 1}),
              (std::map<int, std::string>{{0, "ㄅ"}, {1, "ㄇ"}}));
}

TEST(MandarinG2pwModelTest, ArraysMatchTheirShapes) {
    const std::int32_t values[] = {1, 2, 3};
    try {
        MandarinG2pwModel::makeInt32Array(values, {1, 512});
        ADD_FAILURE() << "no error";
    } catch (const MandarinG2pwModel::InferenceError& error) {
        EXPECT_STREQ(error.what(), "g2pW shape mismatch: expected 512 elements for shape [1, 512], got 3");
    }
    const auto array = MandarinG2pwModel::makeInt32Array(values, {1, 3});
    EXPECT_EQ(array->value(2), 3.0);
    // 0.5 and -2 have exact 16-bit forms, so widening must return them unchanged.
    auto half = coreml::MLMultiArray::make({2}, coreml::MLMultiArrayDataType::float16);
    half->setValue(0, 0.5);
    half->setValue(1, -2);
    EXPECT_EQ(MandarinG2pwModel::floats(*half), (std::vector<float>{0.5f, -2.0f}));
}

}  // namespace
}  // namespace velomir
