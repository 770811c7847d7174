/*
 * Exercises recognition results, their JSON coding, word grouping, configuration repairs,
 * constants and error texts. The JSON tests convert a value, sometimes spoil one member, and read
 * it back, comparing whole structs so that a lost field shows up. The other tests are mostly small
 * tables of inputs and expected outputs that concentrate on the edges: zero, not-a-number, values
 * beyond a float and pieces without text.
 */
#include "Velomir/ASR/ASRConfig.hpp"
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/ASR/ASRResultJSON.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace velomir {
namespace {

// The conversions pass through the JSON value in memory and are never written out as text.
TEST(ASRResultTest, JsonLeavesAbsentOptionalsOutAndReadsThemBack) {
    ASRResult bare{"hi", 0.5f, 2.0, 0.25, {}, {}, {}, {}};
    nlohmann::json json = toJSON(bare);
    // The exact count shows that the four unset optionals leave no member behind, not even a null.
    EXPECT_EQ(json.size(), 4u);
    for (const char* key : {"text", "confidence", "duration", "processingTime"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(fromJSON<ASRResult>(json), bare);

    ASRResult full = bare;
    full.tokenTimings = std::vector<TokenTiming>{{"\u2581hi", 12, 0.0, 0.08, 0.75f}};
    full.performanceMetrics = ASRPerformanceMetrics{0.1, 0.2, 0.3, 0.6, 20, 512, std::nullopt};
    full.ctcDetectedTerms = std::vector<std::string>{"Quendra"};
    // Present but empty, unlike the unset list in bare; the comparison below fails if the two are
    // confused.
    full.ctcAppliedTerms = std::vector<std::string>{};
    json = toJSON(full);
    EXPECT_FALSE(json["performanceMetrics"].contains("gpuUtilization"));
    EXPECT_EQ(json["tokenTimings"][0]["tokenId"], 12);
    EXPECT_EQ(fromJSON<ASRResult>(json), full);
    // The first full result left this unset, so both forms of the metrics make the round trip.
    full.performanceMetrics->gpuUtilization = 0.5f;
    EXPECT_EQ(fromJSON<ASRResult>(toJSON(full)), full);

    nlohmann::json extra = toJSON(bare);
    // Unknown members must not disturb the read.
    extra["unknown"] = true;
    EXPECT_EQ(fromJSON<ASRResult>(extra), bare);
    nlohmann::json missing = toJSON(bare);
    // A required member has no fallback: without confidence the read throws instead of using 0.
    missing.erase("confidence");
    EXPECT_THROW(fromJSON<ASRResult>(missing), foundation::JSONReadError);
    nlohmann::json wrongType = toJSON(bare);
    // Being optional excuses absence, not a wrong type.
    wrongType["tokenTimings"] = "none";
    EXPECT_THROW(fromJSON<ASRResult>(wrongType), foundation::JSONReadError);
}

TEST(ASRResultTest, RealTimeFactorAndRescoring) {
    // 30 s of audio in 1.5 s gives a factor of 20. The timings are present but empty, so the
    // comparison after rescoring would notice if they became absent.
    ASRResult result{"a", 0.9f, 30.0, 1.5, std::vector<TokenTiming>{}, {}, {}, {}};
    EXPECT_FLOAT_EQ(result.rtfx(), 20.0f);
    auto rescored = result.rescored("b", std::vector<std::string>{"x"}, std::nullopt);
    EXPECT_EQ(rescored.text, "b");
    EXPECT_EQ(rescored.ctcDetectedTerms, std::vector<std::string>{"x"});
    EXPECT_EQ(rescored.tokenTimings, result.tokenTimings);
    EXPECT_EQ(rescored.confidence, 0.9f);
    result.processingTime = 0;
    EXPECT_TRUE(std::isinf(result.rtfx()));
}

// A double becomes a float only inside float's range: a number read beyond it is refused, and the
// real-time factor of huge or empty times is worked out in double and ends in range.
TEST(ASRResultTest, FloatsOutsideFloatsRangeAreRefusedOrClamped) {
    // The one timing and the GPU figure are filled in so that each pointer below names a member
    // that already exists.
    ASRResult bare{"hi", 0.5f, 2.0, 0.25, std::vector<TokenTiming>{{"\u2581hi", 1, 0, 1, 0.5f}},
                   ASRPerformanceMetrics{0.1, 0.2, 0.3, 0.6, 20, 512, 0.5f}, {}, {}};
    const std::vector<nlohmann::json::json_pointer> floats = {
        nlohmann::json::json_pointer("/confidence"), nlohmann::json::json_pointer("/tokenTimings/0/confidence"),
        nlohmann::json::json_pointer("/performanceMetrics/rtfx"),
        nlohmann::json::json_pointer("/performanceMetrics/peakMemoryMB"),
        nlohmann::json::json_pointer("/performanceMetrics/gpuUtilization")};
    for (const auto& pointer : floats) {
        for (double value : {1e39, -1e39, 1e300}) {
            // Starts from a fresh copy each time, so the member under test is the only bad one.
            nlohmann::json json = toJSON(bare);
            json[pointer] = value;
            EXPECT_THROW(fromJSON<ASRResult>(json), foundation::JSONReadError) << pointer.to_string() << " " << value;
        }
        nlohmann::json json = toJSON(bare);
        json[pointer] = 3.0e38;  // the largest floats still read
        EXPECT_NO_THROW(fromJSON<ASRResult>(json)) << pointer.to_string();
    }

    // In the first row neither time fits a float but their ratio of 1 does, so converting before
    // dividing would fail it. The next two overflow in each direction, and the last divides by
    // zero.
    const struct {
        double duration, processingTime;
        float rtfx;
    } rows[] = {
        {1e300, 1e300, 1.0f},
        {1e300, 1.0, std::numeric_limits<float>::infinity()},
        {-1e300, 1.0, -std::numeric_limits<float>::infinity()},
        {0.0, 0.0, 0.0f},
        {std::nan(""), 1.0, 0.0f},
        {30.0, 0.0, std::numeric_limits<float>::infinity()},
    };
    for (const auto& row : rows) {
        ASRResult result{"a", 0.9f, row.duration, row.processingTime, {}, {}, {}, {}};
        // Exact comparison works here, since infinities of the same sign compare equal.
        EXPECT_EQ(result.rtfx(), row.rtfx) << row.duration << " / " << row.processingTime;
    }
}

TEST(WordTimingTest, GroupsPiecesIntoWords) {
    // The id and confidence are fixed because the expected words depend only on text and times.
    auto t = [](std::string piece, double start, double end) {
        return TokenTiming{std::move(piece), 0, start, end, 1};
    };
    // The second row shows that skipped pieces do not end a word: "<unk>" is ordinary text, joins
    // "a" and moves its end to 5. In the third, "lo" opens a word without a mark. In the fourth,
    // the lone mark adds no text, so the word starts at 2, not 0. The last keeps the blank inside
    // "c d" and makes no word from white space alone.
    struct Case {
        std::vector<TokenTiming> tokens;
        std::vector<WordTiming> words;
    } cases[] = {
        {{t("\u2581Hel", 0, 0.08), t("lo", 0.08, 0.16), t("\u2581world", 0.4, 0.56), t(".", 0.56, 0.64)},
         {{"Hello", 0, 0.16}, {"world.", 0.4, 0.64}}},
        {{t("\u2581a", 0, 1), t("<blank>", 1, 2), t("", 2, 3), t("<pad>", 3, 4), t("<unk>", 4, 5)},
         {{"a<unk>", 0, 5}}},
        {{t("lo", 0, 1), t("\u2581x", 1, 2)}, {{"lo", 0, 1}, {"x", 1, 2}}},
        {{t("\u2581", 0, 1), t("a", 2, 3)}, {{"a", 2, 3}}},
        {{t(" b", 0, 1), t(" c d", 1, 2), t("\u2581 \t", 2, 3)}, {{"b", 0, 1}, {"c d", 1, 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(WordTiming::fromTokenTimings(c.tokens), c.words);
}

// Covers values below, at and above each lower bound, plus a gap that is not a number.
TEST(ASRConfigTest, RepairsConcurrencyAndMinimumGap) {
    auto make = [](int concurrency, double gap) {
        return ASRConfig(16000, TdtConfig{}, 1024, concurrency, true, 480000, std::nullopt, false,
                         true, gap);
    };
    for (auto [given, stored] : std::initializer_list<std::pair<int, int>>{{0, 1}, {-3, 1}, {1, 1}, {6, 6}})
        EXPECT_EQ(make(given, 1.5).parallelChunkConcurrency, stored);
    for (auto [given, stored] :
         std::initializer_list<std::pair<double, double>>{{0.2, 0.5}, {0.5, 0.5}, {2.0, 2.0}, {NAN, 0.5}})
        EXPECT_EQ(make(4, given).seamGapRepairMinGapSeconds, stored);

    const ASRConfig& defaults = ASRConfig::defaultConfig();
    // Compares every field, so a changed default fails here even if it is not named below.
    EXPECT_EQ(defaults, make(4, 1.5));
    EXPECT_TRUE(defaults.melChunkContextEnabled());
    // Works on a copy, because the default is one shared object.
    ASRConfig off = defaults;
    off.melChunkContextOverride = false;
    EXPECT_FALSE(off.melChunkContextEnabled());
    EXPECT_EQ(defaults.tdtConfig.durationBins, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(defaults.tdtConfig.blankId, 8192);
}

TEST(ASRConstantsTest, FrameCountsMinimumsAndPunctuationIds) {
    // 1280 samples fill one frame and one more sample starts a second; 240000 / 1280 is 187.5,
    // which rounds up to 188.
    for (auto [samples, frames] :
         std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 1}, {1280, 1}, {1281, 2}, {240000, 188}})
        EXPECT_EQ(ASRConstants::encoderFrameCount(samples), frames) << samples;
    EXPECT_EQ(ASRConstants::minimumSampleCount(16000), 4800);
    // Id 10 fails because only one of its two marks is dropped, and id 13 because a trailing blank
    // is kept. Id 9 passes with a plain blank in place of the mark.
    const TokenVocabulary vocabulary = {{7, "\u2581."},       {8, "?"},    {9, " !"},
                                        {10, "\u2581\u2581."}, {11, "\u3002"}, {12, "\u2581hi"},
                                        {13, ". "}};
    EXPECT_EQ(ASRConstants::punctuationTokenIds(vocabulary), (std::set<std::int64_t>{7, 8, 9, 11}));
    EXPECT_TRUE(ASRConstants::punctuationTokenIds({}).empty());
}

// The texts are compared in full. processingFailed puts a prefix before its message, while
// unsupportedPlatform passes its message through unchanged.
TEST(ASRErrorTest, Descriptions) {
    EXPECT_STREQ(ASRError::fileAccessFailed("/tmp/a.wav", "No such file").what(),
                 "Failed to access audio file at /tmp/a.wav: No such file");
    EXPECT_STREQ(ASRError::processingFailed("x").what(), "ASR processing failed: x");
    EXPECT_STREQ(ASRError::unsupportedPlatform("only this").what(), "only this");
    EXPECT_STREQ(ASRError::invalidAudioData().what(),
                 "Invalid audio data provided. Must be at least 300ms of 16kHz audio.");
}

}  // namespace
}  // namespace velomir
