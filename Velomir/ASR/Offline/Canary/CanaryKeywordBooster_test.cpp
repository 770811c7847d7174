/*
 * Tests the booster in two layers. The table test feeds made-up detections straight to correct, so
 * the text rules run without models, tokenizer or audio. The fixture tests serve a generated CTC
 * set from a test hub and go through create, apply and preparedVocabulary, checking fetching,
 * caching, token ids and the failure without a data folder. Expected values depend on the
 * thresholds in boosterWith or in the create call, so changing those shifts which terms are
 * replaced, inserted or left out.
 */
#include "Velomir/ASR/Offline/Canary/CanaryKeywordBooster.hpp"

#include "Velomir/Foundation/DataFolder.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/mlbundle/CtcBundles.hpp"
#include "tools/mlbundle/ScriptedRecordings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velomir {
namespace {
namespace fs = std::filesystem;
using Result = CanaryKeywordBooster::Result;

// What the spotter reports: a term (with ids, so it stands as given), its score and start.
struct Heard {
    std::string term;
    float score;
    double startTime = 0;
};
std::vector<KeywordDetection> detections(const std::vector<Heard>& heard) {
    std::vector<KeywordDetection> made;
    // correct reads only the term, score and start time of a detection, so the zeros and the end
    // time half a second later have no effect on the results.
    for (const auto& [term, score, startTime] : heard)
        made.push_back({CustomVocabularyTerm(term, 10.0f, std::nullopt, std::nullopt, std::vector<int>{1}), score, 0, 0,
                        0, startTime, startTime + 0.5});
    return made;
}

// A booster whose spotting the cases replace: no models, no tokenizer.
CanaryKeywordBooster boosterWith(bool insertOnMiss = false, float minSimilarity = 0.5f) {
    // In field order: minScore -10, similarity from minSimilarity up to but not including 0.97,
    // insertion from a score of -5. The empty models are enough because correct never calls the
    // spotter, and the null tokenizer makes preparedVocabulary pass terms through unchanged.
    return {CtcKeywordSpotter(CtcModels{}, 1024), nullptr, -10.0f, minSimilarity, 0.97f, insertOnMiss, -5.0f};
}

std::string repeated(char letter, std::size_t count) { return std::string(count, letter); }

TEST(CanaryKeywordBooster, CorrectsTheTranscriptFromTheSpottersDetections) {
    // Sets up both sides of the 0.97 limit. 97 equal letters and 3 different ones make 100
    // characters at 0.97, which is not replaced; taking one letter away and adding a fourth
    // different one gives 96 of 100, which is.
    const std::string ninetySeven = repeated('a', 97);
    // With 160000 samples, or 10 s, each word spans one second, so a start time reads directly as
    // a word position.
    const std::string tenWords = "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10";
    struct Case {
        const char* what;
        CanaryKeywordBooster booster;
        std::string text;
        // correct needs only the length of the audio; 16000 samples make 1 s. With 0 samples the
        // duration becomes 0.001 s, so a start of 0.5 s gives a ratio of 500, clamped to 1, and
        // the term goes to the end.
        std::size_t samples;
        // The order given here matters when word count and score are equal: "Alpha" and "Echoo",
        // both at -2, are handled in the order listed.
        std::vector<Heard> heard;
        // Text, then detected in ascending order, then applied in the order of work. The last two
        // can differ: "Hanna" is applied before "Anna" but listed after it.
        Result expected;
    };
    // Scores are chosen around the two limits. -10.5 is dropped and -10.0 counts; -6 counts as
    // detected but misses the insertion floor of -5, so the term appears in detected and not in
    // applied. Where insertion is off, a term without a fitting window also ends up only in
    // detected.
    const std::vector<Case> cases = {
        {"no detection at the minimum score leaves the text as it came", boosterWith(true), "  Hello   wrld  ", 16000,
         {{"World", -10.5f}}, {"  Hello   wrld  ", {}, {}}},
        {"a counted detection rejoins the words, even when nothing is applied", boosterWith(), "  the   kitchen sink ", 16000,
         {{"kit", -10.0f}}, {"the kitchen sink", {"kit"}, {}}},
        {"spellings that differ in case are one term; the higher score wins", boosterWith(), "the zephir wind", 16000,
         {{"Zephyr", -6.0f}, {"zephyr", -3.0f}, {"ZEPHYR", -3.0f}}, {"the zephyr wind", {"zephyr"}, {"zephyr"}}},
        {"the window is compared without punctuation", boosterWith(false, 0.7f), "Hello, wrld.", 16000, {{"World", -2.0f}},
         {"Hello, World.", {"World"}, {"World"}}},
        {"the window's trailing punctuation stays after the term", boosterWith(), "I live in new yrok city!", 16000,
         {{"New York City", -1.0f}}, {"I live in New York City!", {"New York City"}, {"New York City"}}},
        {"a term inside a longer word is not yet said", boosterWith(false, 0.3f), "concatenate kat", 16000,
         {{"cat", -1.0f}}, {"concatenate cat", {"cat"}, {"cat"}}},
        {"a term said as a whole word, punctuated or not, is left", boosterWith(), "my Cat, sat", 16000,
         {{"cat", -1.0f}}, {"my Cat, sat", {"cat"}, {}}},
        {"a term of three words finds no window in two (a tab stays inside a word)", boosterWith(), "New\tYork city", 16000,
         {{"New York City", -1.0f}}, {"New\tYork city", {"New York City"}, {}}},
        {"...and is inserted where it was said when insertion is on", boosterWith(true), "New\tYork city", 16000,
         {{"New York City", -1.0f, 0.2}}, {"New York City New\tYork city", {"New York City"}, {"New York City"}}},
        {"a window too dissimilar is left alone", boosterWith(), "a completely different text", 16000,
         {{"Kubernetes", -1.0f}}, {"a completely different text", {"Kubernetes"}, {}}},
        {"a window at 0.97 similarity replaces nothing", boosterWith(), ninetySeven + "bcd", 16000,
         {{ninetySeven + "xyz", -1.0f}}, {ninetySeven + "bcd", {ninetySeven + "xyz"}, {}}},
        {"...just below it replaces the window", boosterWith(), ninetySeven.substr(1) + "bcde", 16000,
         {{ninetySeven.substr(1) + "wxyz", -1.0f}},
         {ninetySeven.substr(1) + "wxyz", {ninetySeven.substr(1) + "wxyz"}, {ninetySeven.substr(1) + "wxyz"}}},
        {"...at 0.97 with insertion on, the term is inserted instead", boosterWith(true), ninetySeven + "bcd", 16000,
         {{ninetySeven + "xyz", -1.0f, 1.0}},
         {ninetySeven + "bcd " + ninetySeven + "xyz", {ninetySeven + "xyz"}, {ninetySeven + "xyz"}}},
        {"insertion needs the score floor", boosterWith(true), "alpha beta", 16000, {{"Kubernetes", -6.0f, 0.0}},
         {"alpha beta", {"Kubernetes"}, {}}},
        {"4.5 s of 10 s among 10 words goes before the sixth", boosterWith(true), tenWords, 160000,
         {{"Velomir", -1.0f, 4.5}}, {"w1 w2 w3 w4 w5 Velomir w6 w7 w8 w9 w10", {"Velomir"}, {"Velomir"}}},
        {"a start past the end goes at the end", boosterWith(true), tenWords, 160000, {{"Velomir", -1.0f, 12.0}},
         {tenWords + " Velomir", {"Velomir"}, {"Velomir"}}},
        {"empty audio does not divide by zero", boosterWith(true), "alpha beta", 0, {{"Velomir", -1.0f, 0.5}},
         {"alpha beta Velomir", {"Velomir"}, {"Velomir"}}},
        {"an empty transcript stays empty", boosterWith(true), "", 16000, {{"Velomir", -1.0f}}, {"", {"Velomir"}, {}}},
        // More words first, then the higher score, then the spotter's order; "detected" ascending.
        {"longer terms, then higher scores, then the spotter's order", boosterWith(), "alfa bravo charley delta echo", 16000,
         {{"Alpha", -2.0f}, {"Echoo", -2.0f}, {"Bravoo", -1.0f}, {"Charlie Delta", -4.0f}},
         {"Alpha Bravoo Charlie Delta Echoo",
          {"Alpha", "Bravoo", "Charlie Delta", "Echoo"},
          {"Charlie Delta", "Bravoo", "Alpha", "Echoo"}}},
        // "anna" is no word of "Hanna": the second term replaces what the first one wrote.
        {"each term sees the words as the terms before it left them", boosterWith(), "hana", 16000,
         {{"Hanna", -1.0f}, {"Anna", -1.0f}}, {"Anna", {"Anna", "Hanna"}, {"Hanna", "Anna"}}},
    };
    for (const auto& c : cases) {
        const auto result = c.booster.correct(c.text, c.samples, detections(c.heard));
        // Comparing field by field shows which part of a result differs, with the case's
        // description beside it.
        EXPECT_EQ(result.text, c.expected.text) << c.what;
        EXPECT_EQ(result.detected, c.expected.detected) << c.what;
        EXPECT_EQ(result.applied, c.expected.applied) << c.what;
    }
}

// The generated 110M CTC set served by a test hub, fetched into a private data home.
class CanaryKeywordBoosterModelsTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        // Written before the test body runs, because create fetches the set from the hub.
        mlbundle::writeCtcBundles(served(Repo::parakeetCtc110m));
    }
};

TEST_F(CanaryKeywordBoosterModelsTest, CreateFetchesTheCtcSetOnceAndHearsTheTermTheRecognizerMissed) {
    const auto booster = CanaryKeywordBooster::create(-12.0f, 0.52f, false, -8.0f);
    // Taken right after the first create and compared again at the end, so neither the apply calls
    // nor the second create may fetch a file.
    const auto requests = fileRequests();
    EXPECT_GT(requests, 0u);
    EXPECT_TRUE(CtcModels::modelsExist(CtcModels::defaultCacheDirectory(CtcModelVariant::ctc110m)));
    EXPECT_EQ(booster.spotter.blankId, 1024);
    EXPECT_EQ(booster.spotter.maxModelSamples, 240000);
    EXPECT_EQ(booster.spotter.chunkOverlapSamples, 32000);
    EXPECT_FALSE(booster.spotter.debugMode);
    // Not a parameter of create, which fixes it itself. This check and the next also catch a slip
    // in the positional initialization there.
    EXPECT_FLOAT_EQ(booster.maxSimilarity, 0.97f);
    EXPECT_FLOAT_EQ(booster.insertScoreFloor, -8.0f);

    // "hello wordle again" to the CTC head where Canary heard "Hello world again.".
    const auto samples = mlbundle::findScriptedRecording("canary-boost")->samples(3.0);
    CustomVocabularyContext vocabulary;
    // Neither term has CTC ids, so apply has to get them from the tokenizer. "Velomir" is not in
    // the recording and must stay out of detected.
    vocabulary.terms = {CustomVocabularyTerm("Wordle", 10.0f), CustomVocabularyTerm("Velomir", 10.0f)};
    // "Wordle" is no whole word of the transcript, and "world" is its most similar one-word
    // window, so that word is replaced.
    EXPECT_EQ(booster.apply("Hello world again.", samples, vocabulary),
              (Result{"Hello Wordle again.", {"Wordle"}, {"Wordle"}}));
    // Three seconds of silence: no term reaches -12, and the transcript comes back by the early
    // return.
    EXPECT_EQ(booster.apply("Hello world again.", std::vector<float>(48000, 0.0f), vocabulary),
              (Result{"Hello world again.", {}, {}}));

    // Too unlike "world" to replace it: inserted where the spotter heard it (0.88 s of 3 s, 3 words).
    auto inserting = booster;
    // The pair that passed at 0.52 fails at 0.9, which leaves only the insertion branch. Its score
    // must still reach the floor of -8 given to create.
    inserting.minSimilarity = 0.9f;
    inserting.insertOnMiss = true;
    // 0.88 / 3 × 3 words is 0.88, which rounds to position 1, just after "Hello".
    EXPECT_EQ(inserting.apply("Hello world again.", samples, vocabulary).text, "Hello Wordle world again.");

    // Beyond one 15 s window the spotter reads overlapping windows and still hears it.
    auto longer = samples;
    // 320000 samples exceed the 240000 of one window. The added tail is silence, so the term is
    // still spoken near the start.
    longer.resize(20 * 16000, 0.0f);
    EXPECT_EQ(booster.apply("Hello world again.", longer, vocabulary).applied, (std::vector<std::string>{"Wordle"}));

    // The returned booster is dropped; only the number of requests it causes matters.
    CanaryKeywordBooster::create(-12.0f, 0.52f, false, -8.0f);
    EXPECT_EQ(fileRequests(), requests);  // the second one reads the cache
}

TEST_F(CanaryKeywordBoosterModelsTest, TermsWithoutCtcIdsGetTheTokenizersWithTheWordMark) {
    const auto booster = CanaryKeywordBooster::create(-12.0f, 0.52f, false, -12.0f);
    CustomVocabularyContext vocabulary;
    // Set explicitly so that the comparison of others below shows whether the copy carries them
    // over.
    vocabulary.minSimilarity = 0.7f;
    vocabulary.minTermLength = 5;
    // The three terms cover absent, filled and empty CTC ids. The 7 of "Kubernetes" is in
    // tokenIds, a separate list that does not count as CTC ids.
    vocabulary.terms = {CustomVocabularyTerm("Kubernetes", 3.0f, std::vector<std::string>{"kube"}, std::vector<int>{7}),
                        CustomVocabularyTerm("Velomir", std::nullopt, std::nullopt, std::nullopt, std::vector<int>{9, 8}),
                        CustomVocabularyTerm("Vel", std::nullopt, std::nullopt, std::nullopt, std::vector<int>{})};
    const auto prepared = booster.preparedVocabulary(vocabulary);
    ASSERT_EQ(prepared.terms.size(), 3u);
    // Compares the whole term, so the weight, aliases and tokenIds must survive the rebuild along
    // with the new ids.
    EXPECT_EQ(prepared.terms[0], CustomVocabularyTerm("Kubernetes", 3.0f, std::vector<std::string>{"kube"},
                                                      std::vector<int>{7}, std::vector<int>{30, 31, 32, 34}));
    EXPECT_EQ(prepared.terms[1].ctcTokenIds, (std::vector<int>{9, 8}));  // kept, though ▁vel omir would differ
    EXPECT_EQ(prepared.terms[2].ctcTokenIds, (std::vector<int>{37}));    // an empty list is no list
    EXPECT_EQ(prepared.terms[2].textLowercased, "vel");
    auto others = prepared;
    // Putting the original terms back leaves only the other fields to differ in the comparison.
    others.terms = vocabulary.terms;
    EXPECT_EQ(others, vocabulary);  // every threshold as it was
    EXPECT_EQ(boosterWith().preparedVocabulary(vocabulary), vocabulary);  // no tokenizer: the terms as given
}

TEST_F(CanaryKeywordBoosterModelsTest, CreateWithoutADataFolderFailsBeforeFetchingAnything) {
    // A relative HOME and no XDG_DATA_HOME leave no usable data folder. TMPDIR points into the
    // test's own folder, so the checks below can see whether anything was written there instead.
    environment.set("HOME", "relative/home");
    environment.set("XDG_DATA_HOME", std::nullopt);
    environment.set("TMPDIR", (folder.path() / "tmp").string());
    try {
        CanaryKeywordBooster::create(-12.0f, 0.52f, false, -12.0f);
        // Reached only if create returns; without it a missing exception would let the test pass.
        FAIL() << "created without a data folder";
    } catch (const DataFolderError& error) {
        EXPECT_STREQ(error.what(), "Application Support directory not found");
    }
    // Nothing below the working folder, nor the temporary one.
    EXPECT_EQ(fileRequests(), 0u);
    EXPECT_FALSE(fs::exists(folder.path() / "tmp/Velomir"));
    // A relative path resolves against the working folder, so this directory would appear if the
    // relative HOME had been used.
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_THROW(CtcTokenizer::load(), CtcTokenizer::Error);  // the tokenizer's own error, as before
}

}  // namespace
}  // namespace velomir
