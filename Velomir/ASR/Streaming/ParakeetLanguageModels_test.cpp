// The model-set loader over descriptions of the generated v3 recognizer repository: what it
// loads with and without a joint and in either precision, both vocabulary forms and what is
// neither, the presence check, and the recovery's cache handling.
#include "Velomir/ASR/Streaming/ParakeetLanguageModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velomir {
namespace {
namespace fs = std::filesystem;

// The generated v3 repository as a description sees it.
struct TestSet {
    // The loader hands this value on to the loaded set unchanged; the first test compares
    // models.blankId with the same number.
    static constexpr int blankId = 8192;
    static constexpr Repo repo = Repo::parakeetV3;
    static constexpr std::string_view displayName = "Test Parakeet";
    static constexpr std::string_view loggerCategory = "TestParakeet";
    static constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
    static constexpr std::string_view encoderFile = "Encoder.mlmodelc";
    static constexpr std::string_view decoderFile = "Decoder.mlmodelc";
    static constexpr std::string_view vocabularyFile = "parakeet_vocab.json";
    // With a value here the loaded set has a joint; with nullopt its joint is null and the log
    // line leaves the joint out.
    static constexpr std::optional<std::string_view> jointFile = "JointDecisionv3.mlmodelc";
    static constexpr bool hasEncoderPrecisions = false;
    static constexpr std::optional<std::string_view> fp32EncoderFile = std::nullopt;
};
// Declaring jointFile again hides the inherited one, because a lookup through WithoutJoint finds
// the nearer declaration first. The other constants still come from TestSet, and the descriptions
// below vary theirs in the same way.
struct WithoutJoint : TestSet {
    static constexpr std::optional<std::string_view> jointFile = std::nullopt;
};
// Two precisions, the fp32 one not named.
struct PrecisionsWithoutFp32 : TestSet {
    static constexpr bool hasEncoderPrecisions = true;
};
// Two encoder files are named here, so the precision asked for decides which file is loaded and
// not just which label is logged.
struct BothPrecisions : TestSet {
    static constexpr bool hasEncoderPrecisions = true;
    static constexpr std::optional<std::string_view> fp32EncoderFile = "EncoderFp32.mlmodelc";
};
// The served repository has no tokens.json, so a download under this description leaves a set
// without its vocabulary.
struct OtherVocabularyName : TestSet {
    static constexpr std::string_view vocabularyFile = "tokens.json";
};
// A description that stops meeting the concept fails to compile here, before any test runs.
static_assert(ParakeetLanguageModelConfig<TestSet>);

class ParakeetLanguageModelsTest : public testing::ModelHubTest {
protected:
    // The override replaces the base SetUp, so it has to call it. Tests that change the served
    // files do so before their first download, or the change would not reach the cached set.
    void SetUp() override {
        ModelHubTest::SetUp();
        velomir::testing::writeScriptedRepository(served(Repo::parakeetV3), AsrModelVersion::v3);
    }
    std::vector<std::string> lines(const std::string& category = "TestParakeet") const { return log.messages(category); }
    // Whole messages are compared, so an expected line must be given in full. The count covers
    // everything the category holds so far: a line written by two loads counts twice.
    long count(const std::string& line, const std::string& category = "TestParakeet") const {
        const auto all = lines(category);
        return std::count(all.begin(), all.end(), line);
    }
    fs::path setFolder() const { return modelsFolder() / folderName(Repo::parakeetV3); }
};

TEST_F(ParakeetLanguageModelsTest, LoadsTheDescribedSetOnceAndThenFromTheCache) {
    // Put in place before the download so that the fetched vocabulary is this one. An array's
    // positions become the token ids, so "a" gets 0 and "b" gets 1, and the log reports 2 tokens.
    serve(Repo::parakeetV3, "parakeet_vocab.json", R"(["a","b"])");
    using Models = ParakeetLanguageModels<TestSet>;
    EXPECT_EQ(Models::defaultCacheDirectory(), setFolder());
    const auto models = Models::downloadAndLoad();
    EXPECT_TRUE(models.preprocessor && models.encoder && models.decoder && models.joint);
    EXPECT_EQ(models.vocabulary, (TokenVocabulary{{0, "a"}, {1, "b"}}));
    EXPECT_EQ(models.blankId, 8192);
    EXPECT_EQ(models.configuration, Models::defaultConfiguration());
    EXPECT_EQ(models.configuration.computeUnits, coreml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(models.configuration.allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(count("Preparing Test Parakeet models at: " + setFolder().string()), 1);
    EXPECT_EQ(count("Successfully downloaded Test Parakeet models"), 1);
    EXPECT_EQ(count("Loaded preprocessor, encoder (default), decoder, and joint"), 1);
    EXPECT_EQ(count("Successfully loaded Test Parakeet models with 2 tokens"), 1);

    // Taken after the first load; an equal number after the second one shows that no file was
    // requested again.
    const auto requests = fileRequests();
    coreml::MLModelConfiguration cpuOnly;
    cpuOnly.computeUnits = coreml::MLComputeUnits::cpuOnly;
    const auto again = Models::downloadAndLoad(std::nullopt, true, cpuOnly);
    EXPECT_EQ(fileRequests(), requests);
    EXPECT_EQ(count("Test Parakeet models already present at: " + setFolder().string()), 1);
    // The second call's own configuration reaches the models, so what is reused is the files on
    // disk and not the set loaded before.
    EXPECT_EQ(again.configuration, cpuOnly);
    EXPECT_EQ(again.encoder->configuration().computeUnits, coreml::MLComputeUnits::cpuOnly);
}

TEST_F(ParakeetLanguageModelsTest, ReadsEitherVocabularyFormAndRefusesAnyOther) {
    // One download serves all the cases; each then overwrites only the vocabulary file and loads
    // the same folder again.
    const fs::path set = ParakeetLanguageModels<TestSet>::download();
    const std::string refused = "Failed to load ASR models: Failed to parse vocab.json - expected array or dictionary format";
    struct Case {
        const char* text;
        TokenVocabulary expected;
        bool fails = false;
    };
    // Object keys are read as signed integers: "+6" gives 6 and "-2" gives -2, while "x" and the
    // twenty-digit key, which fits no int, drop only their own entry. An empty array is a valid
    // vocabulary of no tokens. An element or value that is not a string refuses the whole file, as
    // does a bare string at the top.
    const Case cases[] = {
        {R"(["a","b"])", {{0, "a"}, {1, "b"}}},
        {R"({"5":"five","+6":"six","x":"skipped","-2":"minus"})", {{5, "five"}, {6, "six"}, {-2, "minus"}}},
        {R"({"99999999999999999999":"too big","7":"seven"})", {{7, "seven"}}},
        {"[]", {}},
        {"not json", {}, true},
        {R"([1,2])", {}, true},
        {R"({"1":2})", {}, true},
        {R"("a")", {}, true},
    };
    for (const auto& c : cases) {
        foundation::writeFileAtomically(set / "parakeet_vocab.json", c.text);
        if (c.fails) {
            try {
                ParakeetLanguageModels<TestSet>::load(set);
                // Reached only when load returns. An exception of another type is not caught below
                // and fails the test as well.
                ADD_FAILURE() << c.text << " was read";
            } catch (const AsrModelsError& error) {
                EXPECT_EQ(error.errorCase(), AsrModelsError::Case::loadingFailed) << c.text;
                // The refused forms share one message, which says vocab.json although the file
                // read is parakeet_vocab.json.
                EXPECT_EQ(std::string(error.what()), refused) << c.text;
            }
            continue;
        }
        EXPECT_EQ(ParakeetLanguageModels<TestSet>::load(set).vocabulary, c.expected) << c.text;
        // Messages pile up over the loop, and a count of 1 holds because the accepted cases have
        // different sizes: 2, 3, 1 and 0 tokens. Another accepted case with one of these sizes
        // would find its line twice.
        EXPECT_EQ(count("Loaded Test Parakeet vocabulary with " + std::to_string(c.expected.size()) + " tokens from " +
                        (set / "parakeet_vocab.json").string()),
                  1)
            << c.text;
    }
}

TEST_F(ParakeetLanguageModelsTest, TheEncoderChoiceAndTheJointFollowTheDescription) {
    const auto withoutJoint = ParakeetLanguageModels<WithoutJoint>::downloadAndLoad();
    EXPECT_EQ(withoutJoint.joint, nullptr);
    EXPECT_EQ(count("Loaded preprocessor, encoder (default), decoder"), 1);

    // The second argument asks for int8 when true and fp32 when false. The label appears in the
    // log only for a description with encoder precisions; the others log "default".
    const auto int8 = ParakeetLanguageModels<PrecisionsWithoutFp32>::load(setFolder(), true);
    EXPECT_NE(int8.encoder, nullptr);
    EXPECT_EQ(count("Loaded preprocessor, encoder (int8), decoder, and joint"), 1);
    // No fp32 file: the one encoder serves, under the label asked for.
    const auto fp32 = ParakeetLanguageModels<PrecisionsWithoutFp32>::load(setFolder(), false);
    EXPECT_EQ(fp32.encoder->name(), "Encoder.mlmodelc");
    EXPECT_EQ(count("Loaded preprocessor, encoder (fp32), decoder, and joint"), 1);
}

TEST_F(ParakeetLanguageModelsTest, TheOtherPrecisionIsFetchedOnlyWhenBothAreAskedFor) {
    // Gives the repository a second encoder to fetch, under the name BothPrecisions uses. The copy
    // is recursive because a compiled model is a folder.
    fs::copy(served(Repo::parakeetV3, "Encoder.mlmodelc"), served(Repo::parakeetV3, "EncoderFp32.mlmodelc"),
             fs::copy_options::recursive);
    using Models = ParakeetLanguageModels<BothPrecisions>;
    // A plain download takes the int8 encoder alone, so the fp32 folder must be absent before the
    // next call.
    const fs::path set = Models::download();
    EXPECT_FALSE(fs::exists(set / "EncoderFp32.mlmodelc"));
    // The third argument asks for both precisions and the fourth forces a fresh fetch.
    Models::download(std::nullopt, true, true, true);
    EXPECT_TRUE(fs::exists(set / "EncoderFp32.mlmodelc"));
    // The model's name tells which of the two files was opened; the encoders are copies of each
    // other, so their contents could not.
    EXPECT_EQ(Models::load(set, false).encoder->name(), "EncoderFp32.mlmodelc");
    EXPECT_EQ(Models::load(set, true).encoder->name(), "Encoder.mlmodelc");
    EXPECT_EQ(count("Loaded preprocessor, encoder (int8), decoder, and joint"), 1);
}

TEST_F(ParakeetLanguageModelsTest, AVocabularyMissingIsNamedAsVocabJsonAtItsPlace) {
    // The download itself succeeds without the vocabulary; its absence shows in the presence check
    // and in load.
    const fs::path set = ParakeetLanguageModels<OtherVocabularyName>::download();
    EXPECT_FALSE(ParakeetLanguageModels<OtherVocabularyName>::modelsExist(set));
    try {
        ParakeetLanguageModels<OtherVocabularyName>::load(set);
        ADD_FAILURE() << "loaded without a vocabulary";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        // The message mixes two names: a fixed vocab.json for the model and the described
        // tokens.json in the path.
        EXPECT_EQ(std::string(error.what()), "ASR model 'vocab.json' not found at: " + (set / "tokens.json").string());
    }
}

TEST_F(ParakeetLanguageModelsTest, PresenceCountsEitherEncoderOfTwoPrecisionsAndNeedsTheRest) {
    // A folder beside the downloaded set's, so what it holds is exactly what make puts there.
    const fs::path set = setFolder().parent_path() / "presence";
    // Emptying the folder first keeps one case's files from counting in the next. Small plain
    // files stand for the model folders, which is enough because the presence check asks whether a
    // name exists and does not open it.
    const auto make = [&](const std::vector<std::string>& names) {
        fs::remove_all(set);
        fs::create_directories(set);
        for (const auto& name : names) foundation::writeFileAtomically(set / name, "x");
    };
    struct Case {
        std::vector<std::string> files;
        bool both, single;  // BothPrecisions, TestSet
    };
    // The first two rows differ only in the encoder: the fp32 one satisfies BothPrecisions but not
    // TestSet, which knows no such file. The remaining rows lack the vocabulary, the joint and the
    // preprocessor in turn, and both descriptions then report the set as absent.
    const Case cases[] = {
        {{"Preprocessor.mlmodelc", "EncoderFp32.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc",
          "parakeet_vocab.json"},
         true, false},
        {{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc",
          "parakeet_vocab.json"},
         true, true},
        {{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}, false, false},
        {{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "parakeet_vocab.json"}, false, false},
        {{"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", "parakeet_vocab.json"}, false, false},
    };
    for (const auto& c : cases) {
        make(c.files);
        EXPECT_EQ(ParakeetLanguageModels<BothPrecisions>::modelsExist(set), c.both) << c.files.size();
        EXPECT_EQ(ParakeetLanguageModels<TestSet>::modelsExist(set), c.single) << c.files.size();
    }
    // The same four names as in the row without a joint, which both other descriptions refused; a
    // description that names no joint accepts them.
    make({"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "parakeet_vocab.json"});
    EXPECT_TRUE(ParakeetLanguageModels<WithoutJoint>::modelsExist(set));
}

TEST_F(ParakeetLanguageModelsTest, ADamagedCacheIsKeptOfflineAndDeletedOnceOtherwise) {
    const fs::path set = ParakeetLanguageModels<TestSet>::download();
    // A file inside the encoder's folder is spoiled, so the folder is still present and the damage
    // shows only when the model is loaded.
    const fs::path program = set / "Encoder.mlmodelc" / "model.mil";
    foundation::writeFileAtomically(program, "garbage");
    ModelHub::setOfflineMode(true);
    EXPECT_ANY_THROW(ParakeetLanguageModels<TestSet>::load(set));
    EXPECT_EQ(foundation::readFileText(program), "garbage") << "offline, the cache stays";
    // The warning is matched by its beginning, since the text after it depends on the error that
    // load met.
    const auto warnings = lines("DownloadUtils");
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& line) { return line.starts_with("Offline mode: load failed and re-download blocked. "); }),
              1);
    EXPECT_EQ(count("Deleting cache and re-downloading\u2026", "DownloadUtils"), 0);

    // The same damaged folder is now loaded online: the cache is deleted, fetched again and loaded
    // within one call. The deletion line was counted as 0 above, so the 1 below belongs to this
    // load.
    ModelHub::setOfflineMode(false);
    const auto models = ParakeetLanguageModels<TestSet>::load(set);
    EXPECT_NE(models.encoder, nullptr);
    EXPECT_NE(foundation::readFileText(program), "garbage");
    EXPECT_EQ(count("Deleting cache and re-downloading\u2026", "DownloadUtils"), 1);
}

TEST_F(ParakeetLanguageModelsTest, ForcingReplacesARealFolderButLeavesALinkAlone) {
    const fs::path set = ParakeetLanguageModels<TestSet>::download();
    // A name the repository does not have: a fetch that merely overwrote files would leave it, so
    // its absence shows that the folder was removed.
    foundation::writeFileAtomically(set / "stale.txt", "old");
    EXPECT_EQ(ParakeetLanguageModels<TestSet>::download(std::nullopt, true, false, true), set);
    EXPECT_FALSE(fs::exists(set / "stale.txt"));
    EXPECT_TRUE(ParakeetLanguageModels<TestSet>::modelsExist(set));

    const fs::path elsewhere = this->folder.path() / "elsewhere";
    fs::create_directories(elsewhere);
    foundation::writeFileAtomically(elsewhere / "keep.txt", "mine");
    // The link stands where the set's folder would be and points to a folder with a file of its
    // own. A forced download that deleted through the link would take keep.txt, and one that
    // replaced the link would leave a real folder.
    const fs::path link = this->folder.path() / "linked" / folderName(Repo::parakeetV3);
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(elsewhere, link);
    ParakeetLanguageModels<TestSet>::download(link, true, false, true);
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
}  // namespace velomir
