/*
 * Exercises fetching, loading and recovery of the CTC model set against a local hub fixture, along
 * with the tokenizer and the term list that depend on the same folder. The fixture serves one
 * scripted set per variant; tests download from it, then damage, remove or replace files and check
 * what the next call does. Outcomes are read from the folder's contents, the number of file
 * requests, the errors thrown and the captured log lines.
 */
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"
#include "Velomir/ASR/Vocabulary/CtcTokenizer.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/mlbundle/CtcBundles.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velomir {
namespace {
namespace fs = std::filesystem;
using coreml::MLMultiArrayDataType;

class CtcModelsTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::writeCtcBundles(served(Repo::parakeetCtc110m));
        // The two sets differ in layout on purpose, so a loop over the variants covers both: audio
        // as [1, 240000] float32 against [240000] float16, and scores with frames first against
        // tokens first.
        mlbundle::writeCtcBundles(served(Repo::parakeetCtc06b), {.flatHalfAudio = true, .vocabularyMajorOutput = true});
    }
    // Wants the whole line, so it suits messages whose text is fully known.
    bool logged(const std::string& category, const std::string& line) const {
        const auto lines = log.messages(category);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Matches a beginning, for lines that go on with an error text the test does not pin down.
    bool loggedStart(const std::string& category, const std::string& start) const {
        for (const auto& line : log.messages(category))
            if (line.starts_with(start)) return true;
        return false;
    }
};

// The score of every column at frame `frame` for audio whose frame `scripted` holds token `token`.
std::vector<double> frameScores(const CtcModels& models, std::int64_t scripted, std::int64_t token, std::int64_t frame) {
    // Shape and number type come from the model's own description, which lets this helper feed
    // either layout.
    const auto& audioDescription = *models.melSpectrogram->modelDescription().inputDescriptionsByName.at("audio")
                                        .multiArrayConstraint;
    auto audio = coreml::MLMultiArray::make(audioDescription.shape, audioDescription.dataType);
    // Cleared explicitly so that the scripted sample is the one nonzero value, whatever a new
    // array holds.
    for (std::size_t i = 0; i < audio->count(); ++i) audio->setValue(i, 0.0);
    // Frame 5 and token 30 give 5 * 1280 + 1024 + 30 = 7454. The linear index means the same
    // sample in both shapes. Tokens above 255 would run past the 1280 samples of their frame.
    audio->setValue(std::size_t(scripted * 1280 + 1024 + token), 1.0);
    auto length = coreml::MLMultiArray::make({1}, MLMultiArrayDataType::int32);
    length->setValue(std::size_t(0), 240000);
    auto mel = models.melSpectrogram->prediction(coreml::MLDictionaryFeatureProvider(
        {{"audio", coreml::MLFeatureValue(audio)}, {"audio_length", coreml::MLFeatureValue(length)}}));
    auto melLength = mel->featureValue("mel_length")->multiArrayValue();
    // 240000 samples at 1280 a frame make 187.5, rounded up to 188. A mismatch is recorded but
    // does not stop the helper.
    EXPECT_EQ(melLength->value(std::size_t(0)), 188.0);
    auto one = coreml::MLMultiArray::make({1, 1, 1, 1}, MLMultiArrayDataType::float16);
    one->setValue(std::size_t(0), 1.0);
    // The features are passed on as the front end made them, so its output type has to suit the
    // encoder's input.
    auto encoded = models.encoder->prediction(coreml::MLDictionaryFeatureProvider(
        {{"melspectrogram_features", *mel->featureValue("melspectrogram_features")},
         {"mel_length", coreml::MLFeatureValue(melLength)},
         {"input_1", coreml::MLFeatureValue(one)}}));
    auto scores = encoded->featureValue("ctc_head_raw_output")->multiArrayValue();
    const auto& shape = scores->shape();
    std::vector<double> row;
    // Rank 3 is read as [1, frames, columns], and the other layout as [1, columns, 1, frames].
    // Token and frame swap places in the index accordingly, so the returned row is by token either
    // way.
    const bool frameMajor = shape.size() == 3;
    const std::int64_t columns = frameMajor ? shape[2] : shape[1];
    for (std::int64_t v = 0; v < columns; ++v) {
        const std::vector<std::int64_t> at = frameMajor ? std::vector<std::int64_t>{0, frame, v}
                                                        : std::vector<std::int64_t>{0, v, 0, frame};
        row.push_back(scores->value(at));
    }
    return row;
}

// On a tie the lowest index wins, and an empty row gives 0.
std::int64_t best(const std::vector<double>& row) {
    return std::int64_t(std::max_element(row.begin(), row.end()) - row.begin());
}

TEST_F(CtcModelsTest, BothVariantsDownloadOnceAndScriptTheirFramesPastTheRecognizers) {
    for (auto variant : allCtcModelVariants()) {
        const auto models = CtcModels::downloadAndLoad(std::nullopt, variant);
        const fs::path folder = CtcModels::defaultCacheDirectory(variant);
        EXPECT_EQ(folder, modelsFolder() / folderName(repo(variant)));
        EXPECT_EQ(models.variant, variant);
        EXPECT_EQ(models.configuration.computeUnits, coreml::MLComputeUnits::cpuAndNeuralEngine);
        EXPECT_TRUE(models.configuration.allowLowPrecisionAccumulationOnGPU);
        EXPECT_EQ(models.vocabulary.size(), mlbundle::ctcPieces().size());
        // The first character is the word-start mark, so this piece begins a word.
        EXPECT_EQ(models.vocabulary.at(30), "\u2581kub");
        const auto audio = *models.melSpectrogram->modelDescription().inputDescriptionsByName.at("audio").multiArrayConstraint;
        if (variant == CtcModelVariant::ctc110m) {
            EXPECT_EQ(audio.shape, (coreml::MLShape{1, 240000}));
            EXPECT_EQ(audio.dataType, MLMultiArrayDataType::float32);
        } else {
            EXPECT_EQ(audio.shape, (coreml::MLShape{240000}));
            EXPECT_EQ(audio.dataType, MLMultiArrayDataType::float16);
        }
        // The blank's column follows the last piece. Frame 5 must pick the planted token and the
        // untouched frame 6 the blank, which shows that a planted sample does not leak into the
        // next frame.
        const auto blank = std::int64_t(models.vocabulary.size());
        EXPECT_EQ(best(frameScores(models, 5, 30, 5)), 30);
        EXPECT_EQ(best(frameScores(models, 5, 30, 6)), blank);
        EXPECT_TRUE(logged("CtcModels", "Successfully loaded CTC models (" + std::string(displayName(variant)) +
                                            ") and vocabulary"));

        // Counted after the first load, so an unchanged number proves that the second download
        // made no file request.
        const auto requests = fileRequests();
        EXPECT_EQ(CtcModels::download(std::nullopt, variant), folder);
        EXPECT_EQ(fileRequests(), requests);
        EXPECT_TRUE(logged("CtcModels", "CTC models already present at: " + folder.string()));
    }
}

TEST_F(CtcModelsTest, AFolderWithoutItsVocabularyIsFetchedAgain) {
    const fs::path folder = CtcModels::download(std::nullopt, CtcModelVariant::ctc110m);
    ASSERT_TRUE(CtcModels::modelsExist(folder));
    // Both bundles stay in place, so the missing vocabulary alone must make the folder incomplete
    // and cause the new requests.
    fs::remove(folder / "vocab.json");
    EXPECT_FALSE(CtcModels::modelsExist(folder));
    const auto requests = fileRequests();
    CtcModels::download(std::nullopt, CtcModelVariant::ctc110m);
    EXPECT_GT(fileRequests(), requests);
    EXPECT_TRUE(CtcModels::modelsExist(folder));
}

TEST_F(CtcModelsTest, ForcingReplacesARealFolderButLeavesALinkAlone) {
    const fs::path folder = CtcModels::download(std::nullopt, CtcModelVariant::ctc110m);
    // A file the hub does not serve: it disappears only if the folder itself was removed, since
    // fetching over the old files would leave it.
    foundation::writeFileAtomically(folder / "stale.txt", "old");
    CtcModels::download(std::nullopt, CtcModelVariant::ctc110m, true);
    EXPECT_FALSE(fs::exists(folder / "stale.txt"));
    EXPECT_TRUE(CtcModels::modelsExist(folder));

    // A link named as the target: what it points at is never emptied.
    const fs::path elsewhere = this->folder.path() / "elsewhere";
    fs::create_directories(elsewhere);
    foundation::writeFileAtomically(elsewhere / "keep.txt", "mine");
    // The link carries the repository's folder name because the hub joins that name to the parent;
    // under another name the fetch would not meet the link.
    const fs::path link = this->folder.path() / "linked" / "parakeet-ctc-110m-coreml";
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(elsewhere, link);
    CtcModels::download(link, CtcModelVariant::ctc110m, true);
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(CtcModelsTest, ADamagedEncoderCostsTheCacheOnceAndOfflineKeepsIt) {
    const fs::path folder = CtcModels::download(std::nullopt, CtcModelVariant::ctc110m);
    foundation::writeFileAtomically(folder / "AudioEncoder.mlmodelc" / "model.mil", "garbage");
    // The offline half has to come first: once online, recovery replaces the damaged file and
    // there would be nothing left to keep.
    ModelHub::setOfflineMode(true);
    EXPECT_ANY_THROW(CtcModels::load(folder, CtcModelVariant::ctc110m));
    EXPECT_TRUE(loggedStart("DownloadUtils", "Offline mode: load failed and re-download blocked. "));
    EXPECT_EQ(foundation::readFileText(folder / "AudioEncoder.mlmodelc" / "model.mil"), "garbage");

    // The mode is set through a static call and not on an object, so it is switched back before
    // the online half.
    ModelHub::setOfflineMode(false);
    const auto models = CtcModels::load(folder, CtcModelVariant::ctc110m);
    EXPECT_TRUE(models.encoder);
    EXPECT_TRUE(loggedStart("DownloadUtils", "First load failed: "));
    EXPECT_TRUE(logged("DownloadUtils", "Deleting cache and re-downloading\u2026"));
    // The file is there again with other content, so the damaged copy was replaced and not merely
    // passed over.
    EXPECT_NE(foundation::readFileText(folder / "AudioEncoder.mlmodelc" / "model.mil"), "garbage");
}

TEST_F(CtcModelsTest, TheVocabularyKeepsDecimalKeysAndReadsOtherShapesAsEmpty) {
    const fs::path folder = this->folder.path() / "vocabulary";
    // In the first row a sign is accepted, giving 5 and -2, while "x", "1.5", the empty key and a
    // number too large for an id are dropped one by one. In the last row a single value that is no
    // string empties the whole map, including the good entry for 1.
    const struct {
        const char* json;
        TokenVocabulary expected;
    } rows[] = {
        {R"({"+5": "a", "-2": "b", "7": "c", "x": "d", "1.5": "e", "": "f", "99999999999999999999": "g"})",
         {{5, "a"}, {-2, "b"}, {7, "c"}}},
        {R"(["a", "b"])", {}},
        {R"({"1": "a", "2": 3})", {}},
    };
    for (const auto& row : rows) {
        foundation::writeFileAtomically(folder / "vocab.json", row.json);
        EXPECT_EQ(CtcModels::loadVocabulary(folder), row.expected) << row.json;
    }
    // Comes from the later rows: a map of another shape is still logged as loaded, with a count of
    // 0.
    EXPECT_TRUE(logged("CtcModels", "Loaded CTC vocabulary with 0 tokens from " + (folder / "vocab.json").string()));
    // Sets up the missing-file case and also frees the name for the link made further down.
    fs::remove(folder / "vocab.json");
    try {
        CtcModels::loadVocabulary(folder);
        ADD_FAILURE() << "loaded a missing vocabulary";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        EXPECT_EQ(std::string(error.what()), "ASR model 'vocab.json' not found at: " + (folder / "vocab.json").string());
    }
    // The device exists, so the presence check passes and the error has to come from the bounded
    // read. Reading it to its end would never finish.
    fs::create_symlink("/dev/zero", folder / "vocab.json");  // refused before a byte is read
    EXPECT_THROW(CtcModels::loadVocabulary(folder), foundation::Error);
}

TEST_F(CtcModelsTest, ADirectLoadNamesAMissingBundleAndThrowsAFailedLoadsOwnError) {
    const fs::path folder = this->folder.path() / "direct";
    mlbundle::writeCtcBundles(folder);
    const auto models = CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
    EXPECT_TRUE(models.melSpectrogram && models.encoder);
    EXPECT_TRUE(logged("CtcModels", "CTC models loaded with computeUnits: cpuAndNeuralEngine"));
    EXPECT_TRUE(logged("CtcModels", "Successfully loaded CTC models directly (1024 vocab tokens)"));

    // Damages the bundle without removing it, so the presence check passes and the load itself
    // fails.
    foundation::writeFileAtomically(folder / "AudioEncoder.mlmodelc" / "model.mil", "garbage");
    try {
        CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
        ADD_FAILURE() << "a damaged bundle loaded";
    } catch (const AsrModelsError&) {
        ADD_FAILURE() << "the load's error became another";
    } catch (const std::exception& error) {
        // The load's error quotes the file's content, which tells it apart from an error of the
        // compilation tried afterwards.
        EXPECT_NE(std::string(error.what()).find("garbage"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(logged("CtcModels", "Direct load failed, attempting compilation..."));

    // With the directory gone the same call must stop at the presence check, with an error naming
    // the model without its extension.
    fs::remove_all(folder / "AudioEncoder.mlmodelc");
    try {
        CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
        ADD_FAILURE() << "loaded without an encoder";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "ASR model 'AudioEncoder' not found at: " + (folder / "AudioEncoder.mlmodelc").string());
    }
}

TEST_F(CtcModelsTest, TheTokenizerLivesInTheModelFolderAndWrapsItsFailures) {
    const fs::path folder = CtcModels::download(std::nullopt, CtcModelVariant::ctc06b);
    const auto tokenizer = CtcTokenizer::load(folder);
    // With the word-start mark the term begins with the single piece 30; without it, that start
    // takes the two pieces 12 and 29. The rest, 31, 32 and 34, is the same, and encodeVariants
    // lists the marked form first.
    EXPECT_EQ(tokenizer->encode("Kubernetes"), (std::vector<int>{30, 31, 32, 34}));
    EXPECT_EQ(tokenizer->encodeWithoutPrefix("Kubernetes"), (std::vector<int>{12, 29, 31, 32, 34}));
    EXPECT_EQ(tokenizer->encodeVariants("Kubernetes"),
              (std::vector<std::vector<int>>{{30, 31, 32, 34}, {12, 29, 31, 32, 34}}));

    // The 0.6B model alone: the default folder is still the 110M model's.
    EXPECT_EQ(CtcTokenizer::defaultModelDirectory(), CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m));
    try {
        // This test has downloaded the 0.6B set and nothing else, so the default folder holds no
        // tokenizer.json.
        CtcTokenizer::load();
        ADD_FAILURE() << "found a tokenizer in the 110M folder";
    } catch (const CtcTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), CtcTokenizer::Error::Case::tokenizerNotFound);
        EXPECT_EQ(std::string(error.what()), "tokenizer.json not found at " + CtcTokenizer::defaultModelDirectory().string());
    }

    // Valid JSON with the type in lower case: the comparison respects case, so "bpe" is refused
    // although "BPE" is supported.
    foundation::writeFileAtomically(folder / "tokenizer.json", R"({"model": {"type": "bpe"}})");
    try {
        CtcTokenizer::load(folder);
        ADD_FAILURE() << "loaded a tokenizer of another type";
    } catch (const CtcTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), CtcTokenizer::Error::Case::initializationFailed);
        EXPECT_STREQ(error.what(),
                     "Failed to initialize HuggingFace tokenizer: Unsupported tokenizer type: bpe. Only 'BPE' is supported.");
    }
}

TEST_F(CtcModelsTest, TermsGetTheTokenIdsOfTheirTextOnly) {
    const fs::path file = folder.path() / "terms.txt";
    foundation::writeFileAtomically(file, "Kubernetes: kube, k8s\nVelomir\n");
    const auto [context, models] = CustomVocabularyContext::loadWithCtcTokens(file, CtcModelVariant::ctc110m);
    ASSERT_EQ(context.terms.size(), 2u);
    // The aliases are kept as text and add no ids: the list holds the four ids of "Kubernetes" and
    // nothing for "kube" or "k8s". The line gives no weight, and the term comes out with 10.
    EXPECT_EQ(context.terms[0], CustomVocabularyTerm("Kubernetes", 10.0f, std::vector<std::string>{"kube", "k8s"},
                                                     std::nullopt, std::vector<int>{30, 31, 32, 34}));
    // A line without a colon is a term with no aliases, and it gets its ids in the same way.
    EXPECT_EQ(context.terms[1].ctcTokenIds, (std::vector<int>{37, 40}));
    EXPECT_EQ(models.variant, CtcModelVariant::ctc110m);
}

}  // namespace
}  // namespace velomir
