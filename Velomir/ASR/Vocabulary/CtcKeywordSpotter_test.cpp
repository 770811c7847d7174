/*
 * Runs the keyword spotter end to end on scripted model sets and checks where a term is found and
 * with what score. A test builds a spotter from a freshly written model folder, hands it samples
 * with chosen tokens planted at chosen frames, and compares the frames, times and log lines that
 * come back. Further tests feed silence, no audio, hand-made log probabilities and models whose
 * outputs have the wrong rank or name.
 */
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/mlbundle/CtcBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace velomir {
namespace {
namespace fs = std::filesystem;
using mlbundle::ScriptedCtcToken;

// "Kubernetes" (▁kub, er, ne, tes) in frames 20 to 23, and again in 60 to 63 when asked.
std::vector<float> termSamples(std::size_t count, bool twice = false) {
    // Pairs are frame, then token id. The ids are those kubernetes() spells the term with, so the
    // two must change together.
    std::vector<ScriptedCtcToken> tokens = {{20, 30}, {21, 31}, {22, 32}, {23, 34}};
    if (twice) tokens.insert(tokens.end(), {{60, 30}, {61, 31}, {62, 32}, {63, 34}});
    return mlbundle::scriptedCtcSamples({}, count, tokens);
}

class CtcKeywordSpotterSetTest : public ::testing::Test {
protected:
    CtcKeywordSpotter spotter(const mlbundle::CtcBundles& layout = {}) {
        // A new folder per call lets one test build spotters from different layouts without the
        // sets mixing.
        const fs::path set = folder.path() / ("set" + std::to_string(sets++));
        mlbundle::writeCtcBundles(set, layout);
        auto models = CtcModels::loadDirect(set, CtcModelVariant::ctc110m);
        // The blank id is the index just past the last piece, 1024 for 1024 pieces. It is read
        // before the move, since a moved-from vocabulary may report another size.
        const int blank = int(models.vocabulary.size());
        return CtcKeywordSpotter(std::move(models), blank);
    }
    static CustomVocabularyContext vocabulary(std::vector<CustomVocabularyTerm> terms) {
        CustomVocabularyContext context;
        context.terms = std::move(terms);
        return context;
    }
    static CustomVocabularyTerm kubernetes() {
        return CustomVocabularyTerm("Kubernetes", 10.0f, std::nullopt, std::nullopt, std::vector<int>{30, 31, 32, 34});
    }
    testhub::TemporaryFolder folder;
    int sets = 0;
};

TEST_F(CtcKeywordSpotterSetTest, AScriptedTermIsFoundAtItsFramesInEveryWindowing) {
    testing::LogCapture log("CtcKeywordSpotter");
    auto spot = spotter();
    spot.debugMode = true;
    // A full window is 240000 samples at 16 kHz cut into 188 frames, about 0.0798 s each, so frame
    // 20 starts near 1.596 s.
    const double frame = 240000.0 / 188.0 / 16000.0;
    // One exact window, one sample more, and three windows. Windows start 208000 samples apart, so
    // 500000 samples need starts at 0, 208000 and 416000; the 32000 samples two neighbours share
    // make 25 whole frames.
    for (std::size_t count : {240000u, 240001u, 500000u}) {
        const auto result = spot.spotKeywords(termSamples(count), vocabulary({kubernetes()}));
        ASSERT_EQ(result.detections.size(), 1u) << count;
        const auto& found = result.detections.front();
        EXPECT_EQ(found.term, kubernetes());
        EXPECT_EQ(found.startFrame, 20) << count;
        // The end is exclusive: the last token sits in frame 23.
        EXPECT_EQ(found.endFrame, 24) << count;
        EXPECT_NEAR(found.score, 0.0f, 1e-3);
        EXPECT_DOUBLE_EQ(found.startTime, 20 * frame);
        EXPECT_DOUBLE_EQ(found.endTime, 24 * frame);
        EXPECT_EQ(found.totalFrames, result.totalFrames);
        EXPECT_DOUBLE_EQ(result.frameDuration, frame);
    }
    const auto lines = log.messages();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("  Chunk 2/2: samples [208000-240001] = [13.00-15.00s]"));
    EXPECT_TRUE(has("Number of chunks: 3"));
    EXPECT_TRUE(has("  Chunk 3/3: samples [416000-500000] = [26.00-31.25s]"));
    EXPECT_TRUE(has("Overlap frames averaged: 25 per boundary"));
    // Only the chunked runs' last, short windows are trimmed.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[DEBUG] Trimming CTC frames:"), 2);
}

TEST_F(CtcKeywordSpotterSetTest, TheHalfPrecisionVocabularyFirstSetHearsTheSame) {
    auto spot = spotter({.flatHalfAudio = true, .vocabularyMajorOutput = true});
    const auto result = spot.spotKeywords(termSamples(240000), vocabulary({kubernetes()}));
    ASSERT_EQ(result.detections.size(), 1u);
    EXPECT_EQ(result.detections.front().startFrame, 20);
    EXPECT_EQ(result.detections.front().endFrame, 24);
    // This set's encoder puts tokens before frames, so 188 rows of 1025 scores show that the
    // result was turned round to one row per frame.
    EXPECT_EQ(result.totalFrames, 188);
    EXPECT_EQ(result.logProbs.front().size(), 1025u);  // 1024 pieces and the blank
}

TEST_F(CtcKeywordSpotterSetTest, AShortBufferKeepsTheFramesOfItsSamplesAndOneAtLeast) {
    auto spot = spotter();
    // Frames are the samples divided by 240000 / 188, about 1276.6, rounded up: 1276 gives 1, 1277
    // gives 2, and 30720 gives 24.06 and so 25.
    const struct {
        std::size_t samples;
        std::int64_t frames;
    } rows[] = {{1, 1}, {1276, 1}, {1277, 2}, {30720, 25}, {240000, 188}};
    for (const auto& row : rows) {
        const auto result = spot.computeLogProbsSinglePass(std::vector<float>(row.samples, 0.0f));
        EXPECT_EQ(result.totalFrames, row.frames) << row.samples;
        EXPECT_EQ(result.audioSamplesUsed, std::int64_t(row.samples));
        // The samples are spread over the kept frames, so 1277 samples in 2 frames give about
        // 0.0399 s a frame, not 0.0798 s.
        EXPECT_DOUBLE_EQ(result.frameDuration, double(row.samples) / double(row.frames) / 16000.0) << row.samples;
    }
}

TEST_F(CtcKeywordSpotterSetTest, TermsTooShortOrWithoutCtcTokensAreSkipped) {
    testing::LogCapture log("CtcKeywordSpotter");
    auto spot = spotter();
    spot.debugMode = true;
    // An empty CTC list counts as given and blocks the fallback to tokenIds, while the absent one
    // in byTokenIds allows it. Had both fallen back, four detections would come out instead of
    // two.
    auto noCtc = kubernetes();
    noCtc.ctcTokenIds = std::vector<int>{};
    noCtc.tokenIds = std::vector<int>{30, 31, 32, 34};
    auto byTokenIds = kubernetes();
    byTokenIds.ctcTokenIds.reset();
    byTokenIds.tokenIds = std::vector<int>{30, 31, 32, 34};
    const auto result = spot.spotKeywords(termSamples(240000, true),
                                          vocabulary({CustomVocabularyTerm("ab", 1.0f, std::nullopt, std::nullopt,
                                                                           std::vector<int>{2, 3}),
                                                      noCtc, byTokenIds}));
    ASSERT_EQ(result.detections.size(), 2u);  // byTokenIds, twice, in start order
    EXPECT_EQ(result.detections[0].startFrame, 20);
    EXPECT_EQ(result.detections[1].startFrame, 60);
    const auto lines = log.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Skipping 'ab': too short (2 < 3 chars)"), lines.end());
}

TEST_F(CtcKeywordSpotterSetTest, NothingRunsForNoAudioAndGivenLogProbsKeepTheirShape) {
    auto spot = spotter();
    const auto empty = spot.spotKeywords({}, vocabulary({kubernetes()}));
    EXPECT_TRUE(empty.detections.empty() && empty.logProbs.empty());
    EXPECT_EQ(empty.frameDuration, 0.0);
    // The 45 equal columns have room for the term's ids, which end at 34, and -3.8 is close to
    // ln(1/45), so no token stands out.
    const CtcDPAlgorithm::Matrix rows(100, std::vector<float>(45, -3.8f));
    const auto given = spot.spotKeywordsFromLogProbs(rows, 0.04, vocabulary({kubernetes()}), -1.0f);
    EXPECT_EQ(given.totalFrames, 100);
    EXPECT_EQ(given.frameDuration, 0.04);
    EXPECT_TRUE(given.detections.empty());
}

TEST_F(CtcKeywordSpotterSetTest, BrokenModelsFailNamingWhatIsWrong) {
    const struct {
        mlbundle::CtcBundles layout;
        const char* message;
    } rows[] = {
        {{.rankTwoOutput = true}, "ASR processing failed: Unexpected CTC output rank: [1, 188]"},
        {{.featuresMisnamed = true}, "ASR processing failed: Missing melspectrogram_features from CTC MelSpectrogram model"},
    };
    for (const auto& row : rows) {
        // Built outside the try block: loading such a set has to succeed, and the error is
        // expected when the spotter runs.
        auto spot = spotter(row.layout);
        try {
            spot.spotKeywords(termSamples(240000), vocabulary({kubernetes()}));
            ADD_FAILURE() << row.message;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

}  // namespace
}  // namespace velomir
