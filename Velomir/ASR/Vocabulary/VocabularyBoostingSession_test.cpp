/*
 * Runs whole sessions against a small scripted CTC model set written to a temporary data home.
 * Samples are scripted to make the models emit chosen tokens at chosen frames, so a test decides
 * what the spotter hears separately from what the recognizer claims to have heard. The fixture
 * writes the bundle and loads the models before each test, and a wrapped tokenizer source counts
 * loads and can silence one term. The tests then check the corrected text, the terms heard, the
 * log lines and the cases in which apply gives nothing.
 */
#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/mlbundle/CtcBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace velomir {
namespace {
namespace fs = std::filesystem;
using mlbundle::ScriptedCtcToken;

// With ids already present, create has no reason to tokenize the term.
CustomVocabularyTerm withIds(const std::string& text, std::vector<int> ids) {
    return CustomVocabularyTerm(text, 10.0f, std::nullopt, std::nullopt, std::move(ids));
}

CustomVocabularyContext vocabularyOf(std::vector<CustomVocabularyTerm> terms) {
    CustomVocabularyContext vocabulary;
    vocabulary.terms = std::move(terms);
    return vocabulary;
}

// The CTC set in the models folder of a private data home, as a session finds its tokenizer.
class VocabularyBoostingSessionTest : public ::testing::Test {
protected:
    // The environment must be set before write, because the default cache folder is looked up
    // there and has to land inside the temporary home.
    void SetUp() override {
        environment.set("XDG_DATA_HOME", home.path().string());
        write({});
    }
    void write(const mlbundle::CtcBundles& layout) {
        const auto folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
        // The old folder goes first, so that no file of an earlier layout survives into the new
        // one.
        fs::remove_all(folder);
        mlbundle::writeCtcBundles(folder, layout);
        // Reloads the models as well; sessions created earlier keep the set they were given.
        models = CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
    }
    // Counts the tokenizer loads; encodes `silent` to nothing.
    VocabularyBoostingSession::TokenizerSource counting(std::string silent = {}) {
        auto source = VocabularyBoostingSession::TokenizerSource::standard();
        // The standard function is copied out before source.load is overwritten, so the wrapper
        // calls the original and not itself.
        auto load = source.load;
        // Captures the fixture by pointer, so the source must not be used after the test ends.
        source.load = [this, load](const fs::path& folder) {
            ++loads;
            return load(folder);
        };
        auto encode = source.encodeTerm;
        source.encodeTerm = [silent, encode](const CtcTokenizer& tokenizer, std::string_view text) {
            return text == silent ? std::vector<int>{} : encode(tokenizer, text);
        };
        return source;
    }
    // "kubernetes" (▁kub er ne tes) in frames 20 to 23 and "rocks" (▁ r o c k s) in 30 to 35;
    // the recognizer heard "cooper netes rocks" over them.
    static std::vector<float> recording() {
        // Each pair is a frame and the token id scripted for it. Frames 20 to 23 carry 30, 31, 32
        // and 34, the same ids the tokenizer gives "kubernetes".
        return mlbundle::scriptedCtcSamples({}, 240000, {{20, 30}, {21, 31}, {22, 32}, {23, 34}, {30, 1}, {31, 19},
                                                         {32, 16}, {33, 4}, {34, 12}, {35, 20}});
    }
    static std::vector<TokenTiming> heard() {
        // Each token begins with the word mark, so the three make three separate words, and the
        // first two together cover the stretch where the term is spoken.
        return {{"\u2581cooper", 1, 1.55, 1.75, 1}, {"\u2581netes", 2, 1.75, 1.95, 1}, {"\u2581rocks", 3, 2.35, 2.85, 1}};
    }

    testhub::TemporaryFolder home;
    testhub::ScopedEnvironment environment;
    CtcModels models;
    int loads = 0;
};

TEST_F(VocabularyBoostingSessionTest, AHeardTermReplacesTheWordsThatSoundLikeIt) {
    testing::LogCapture log("VocabBoosting");
    // The term comes without ids, which forces create down its tokenizing path.
    auto vocabulary = vocabularyOf({CustomVocabularyTerm("Kubernetes", 10.0f)});
    const auto session = VocabularyBoostingSession::create(vocabulary, models, std::nullopt, counting());
    EXPECT_EQ(loads, 2);  // one to tokenize the terms, one for the rescorer
    ASSERT_EQ(session.vocabulary.terms.size(), 1u);
    // The capitalized term gets the ids that recording() scripts, which is what lets the spotter
    // find it.
    EXPECT_EQ(session.vocabulary.terms[0].ctcTokenIds, (std::vector<int>{30, 31, 32, 34}));
    // The blank follows the last token, so this also shows that the bundle's vocabulary has 1024
    // entries.
    EXPECT_EQ(session.spotter.blankId, 1024);
    const auto output = session.apply("cooper netes rocks", heard(), recording());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text, "Kubernetes rocks");
    EXPECT_TRUE(output->wasModified);
    // Two heard words are merged into one term, and that counts as a single replacement.
    ASSERT_EQ(output->replacements.size(), 1u);
    EXPECT_EQ(output->detectedTerms, (std::vector<std::string>{"Kubernetes"}));
    // Only these lines are looked for, in any position, so further log lines do not fail the test.
    const auto lines = log.messages();
    for (const char* line : {"Tokenized 1 vocabulary term(s) with the CTC tokenizer",
                             "Vocabulary rescoring applied 1 replacement(s)", "  'cooper netes' \u2192 'Kubernetes'"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

    // Empty timings or no audio: nothing, and nothing logged.
    testing::LogCapture quiet("VocabBoosting");
    EXPECT_FALSE(session.apply("cooper netes rocks", {}, recording()));
    EXPECT_FALSE(session.apply("cooper netes rocks", heard(), {}));
    EXPECT_TRUE(quiet.messages().empty());
}

TEST_F(VocabularyBoostingSessionTest, TermsWithIdsNeedNoTokenizingAndDroppedTermsLeaveANoOp) {
    {
        testing::LogCapture log("VocabBoosting");
        VocabularyBoostingSession::create(vocabularyOf({withIds("Kubernetes", {30, 31, 32, 34})}), models, std::nullopt,
                                          counting());
        // The single load is the rescorer's; the term's own ids made the tokenizing pass
        // unnecessary.
        EXPECT_EQ(loads, 1);
        EXPECT_TRUE(log.messages().empty());
    }
    testing::LogCapture log("VocabBoosting");
    // The wrapped encoder returns no ids for exactly this text, so the only term is dropped and an
    // empty vocabulary remains.
    const auto session = VocabularyBoostingSession::create(vocabularyOf({CustomVocabularyTerm("Velomir", 10.0f)}),
                                                           models, std::nullopt, counting("Velomir"));
    EXPECT_TRUE(session.vocabulary.terms.empty());
    // The whole log is compared, which also fixes the order: the count, then each dropped term,
    // then the warning about no usable terms.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Tokenized 0 vocabulary term(s) with the CTC tokenizer",
                                  "Vocabulary term 'Velomir' produced no CTC tokens; dropped",
                                  "Vocabulary boosting configured with no usable terms; rescoring will be a no-op"}));
    // With no terms there is neither a replacement nor a detection, so the result is none and not
    // an unchanged transcript.
    EXPECT_FALSE(session.apply("cooper netes rocks", heard(), recording()));

    // The models still run for an empty vocabulary: a broken set says so.
    write({.rankTwoOutput = true});
    // Created after write has replaced the models, and before the next capture starts, so the
    // warning about an empty vocabulary stays out of the lines checked below.
    const auto broken = VocabularyBoostingSession::create(vocabularyOf({}), models, std::nullopt, counting());
    testing::LogCapture failing("VocabBoosting");
    EXPECT_FALSE(broken.apply("cooper netes rocks", heard(), recording()));
    const auto lines = failing.messages();
    // apply catches the exception and logs it once; the caller sees only an empty result.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Vocabulary rescoring failed: ")) << lines[0];
}

TEST_F(VocabularyBoostingSessionTest, HeardTermsAreReportedOncePerSpellingEvenWhenNothingIsReplaced) {
    // Both terms share the ids 30 and 6, so the same two frames match either spelling.
    const auto session = VocabularyBoostingSession::create(
        vocabularyOf({withIds("Kube", {30, 6}), withIds("kube", {30, 6})}), models, std::nullopt, counting());
    const auto samples = mlbundle::scriptedCtcSamples({}, 240000, {{20, 30}, {21, 6}});
    const std::vector<TokenTiming> tokens = {{"\u2581kube", 1, 1.55, 1.75, 1}, {"\u2581rocks", 2, 2.0, 2.4, 1}};
    // The double space shows that an unmodified result returns the transcript as given, not one
    // rebuilt from its words.
    const auto output = session.apply("kube  rocks", tokens, samples);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->text, "kube  rocks");
    EXPECT_FALSE(output->wasModified);
    // The two spellings are equal in lower case, so only the first to be heard is reported.
    EXPECT_EQ(output->detectedTerms, (std::vector<std::string>{"Kube"}));
}

TEST_F(VocabularyBoostingSessionTest, AModelSetWithoutAVocabularyIsNeverScored) {
    const auto folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m);
    // Overwrites the file after the fixture has loaded it, so the models have to be loaded again
    // for the change to show.
    std::ofstream(folder / "vocab.json") << "[\"a\", \"b\"]";  // a list root reads as no entries
    models = CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
    ASSERT_TRUE(models.vocabulary.empty());
    testing::LogCapture log("VocabBoosting");
    // Creation still succeeds and only warns; it is apply that refuses to score.
    const auto session = VocabularyBoostingSession::create(
        vocabularyOf({withIds("Kubernetes", {30, 31, 32, 34})}), models, std::nullopt, counting());
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"The CTC model set has an empty vocabulary; vocabulary rescoring is disabled"}));
    EXPECT_FALSE(session.apply("cooper netes rocks", heard(), recording()));
}

TEST_F(VocabularyBoostingSessionTest, TheRescorerReadsTheTokenizerOfItsSpottersVariant) {
    const CtcKeywordSpotter spotter(models, 1024);
    // Given no folder, the rescorer looks for its tokenizer by the variant of the spotter's
    // models.
    const auto rescorer = VocabularyRescorer::create(spotter, {}, VocabularyRescorer::Config{});
    ASSERT_TRUE(rescorer.ctcTokenizer);
    EXPECT_EQ(rescorer.ctcTokenizer->encode("kubernetes"), (std::vector<int>{30, 31, 32, 34}));
    // With the term tree off, a session using this config rescores term by term.
    EXPECT_FALSE(rescorer.useBKTree);
    EXPECT_EQ(rescorer.bkTreeMaxDistance, 3);
    auto other = models;
    // Only the variant changes, not the loaded models, so a failure here can come only from the
    // folder it points to.
    other.variant = CtcModelVariant::ctc06b;  // nothing in its folder
    try {
        VocabularyRescorer::create(CtcKeywordSpotter(other, 1024), {}, VocabularyRescorer::Config{});
        FAIL() << "created without a tokenizer";
    } catch (const CtcTokenizer::Error& error) {
        EXPECT_EQ(error.errorCase(), CtcTokenizer::Error::Case::tokenizerNotFound);
    }
    // An explicit folder takes the place of the variant's, so even a spotter with a good tokenizer
    // folder fails here.
    EXPECT_THROW(VocabularyRescorer::create(spotter, {}, VocabularyRescorer::Config{}, home.path() / "nothing"),
                 CtcTokenizer::Error);
}

TEST_F(VocabularyBoostingSessionTest, TheSimilarityFloorFollowsTheVocabularySize) {
    for (const auto& [count, floor] : {std::pair{10, 0.52f}, std::pair{50, 0.55f}, std::pair{150, 0.6f}}) {
        // Copies of one term are enough, because the size class depends on the number of terms and
        // not on their texts.
        std::vector<CustomVocabularyTerm> terms(std::size_t(count), withIds("Kubernetes", {30, 31, 32, 34}));
        const auto session = VocabularyBoostingSession::create(vocabularyOf(terms), models);
        // The vocabulary keeps its default minSimilarity throughout, so the rise from 0.52 to 0.55
        // and 0.6 comes from the size class.
        EXPECT_FLOAT_EQ(session.similarityFloor(), floor) << count;
    }
}

}  // namespace
}  // namespace velomir
