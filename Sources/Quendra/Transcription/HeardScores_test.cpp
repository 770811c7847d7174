/*
 * Checks the scores from both ends: the exact JSON text and what reading it back demands, then how
 * tokens and samples become words and decibels. The tests compare whole HeardScores values with
 * ==, doubles included, so the expected numbers must match to the last bit. Two small helpers
 * build the compact text and the tokens that the cases share.
 */
#include "Sources/Quendra/Transcription/HeardScores.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Velomir/ASR/ASRResult.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

std::string compact(const HeardScores& scores) {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    scores.writeJSON(writer);
    return writer.finish();
}

TEST(HeardScoresTest, WritesAllFourMembersInShortestForm) {
    // 0.93f widened to double is not 0.93 but 0.9300000071525574, and that longer figure is what
    // the text must show.
    HeardScores scores{static_cast<double>(0.93f), {{"Hello", 0.81}}, -31.5, false};
    EXPECT_EQ(compact(scores),
              R"({"overall":0.9300000071525574,"words":[{"word":"Hello","score":0.81}],"level":-31.5,"dictionaryChanged":false})");
    EXPECT_EQ(compact(HeardScores{}), R"({"overall":0,"words":[],"level":-100,"dictionaryChanged":false})");
    // The round trip holds only if the written digits identify each double exactly; a writer that
    // cut digits would fail here.
    EXPECT_EQ(HeardScores::fromJSON(nlohmann::json::parse(compact(scores))), scores);
}

// The first four texts each lack one top-level member, the fifth lacks a word's score, and the
// last gives a number as a string. None of them may fall back to the defaults in the struct.
TEST(HeardScoresTest, ReadingRequiresEveryMember) {
    const char* incomplete[] = {
        R"({"words":[],"level":-100,"dictionaryChanged":false})",
        R"({"overall":1,"level":-100,"dictionaryChanged":false})",
        R"({"overall":1,"words":[],"dictionaryChanged":false})",
        R"({"overall":1,"words":[],"level":-100})",
        R"({"overall":1,"words":[{"word":"hi"}],"level":-100,"dictionaryChanged":false})",
        R"({"overall":"1","words":[],"level":-100,"dictionaryChanged":false})",
    };
    for (const char* text : incomplete)
        EXPECT_THROW(HeardScores::fromJSON(nlohmann::json::parse(text)), foundation::JSONReadError) << text;
    // Key order carries no meaning.
    auto reordered = HeardScores::fromJSON(nlohmann::json::parse(
        R"({"dictionaryChanged":true,"level":-20,"words":[{"score":0.5,"word":"a"}],"overall":0.25})"));
    EXPECT_EQ(reordered, (HeardScores{0.25, {{"a", 0.5}}, -20, true}));
}

velomir::TokenTiming token(std::string piece, float confidence) {
    velomir::TokenTiming timing;
    timing.token = std::move(piece);
    timing.confidence = confidence;
    return timing;
}

TEST(HeardScoresTest, WordsAreAsSureAsTheirLeastSureToken) {
    using Words = std::vector<HeardScores::Word>;
    struct Row {
        const char* name;
        std::vector<velomir::TokenTiming> tokens;
        Words expected;
    };
    // Exact comparison works because a score is a whole number divided by 100, which yields the
    // same double as the literal: 0.61f becomes 61, then 0.61. For halves, 0.125 becomes 12.5,
    // rounds to 13 and gives 0.13.
    const Row rows[] = {
        {"pieces of one word, punctuation ignored",
         {token("\u2581Hel", 0.61f), token("lo", 0.87f), token(",", 0.2f)}, Words{{"Hello,", 0.61}}},
        {"two words, halves away from zero",
         {token("\u2581New", 0.9f), token("\u2581York", 0.456f), token("\u2581ok", 0.125f)},
         Words{{"New", 0.9}, {"York", 0.46}, {"ok", 0.13}}},
        {"a first token without the mark", {token("hi", 0.5f), token("\u2581there", 0.7f)},
         Words{{"hi", 0.5}, {"there", 0.7}}},
        {"a bare mark makes no word", {token("\u2581a", 0.9f), token("\u2581", 0.1f), token("b", 0.8f)},
         Words{{"ab", 0.8}}},
        {"a number piece counts, a newline stays", {token("\u2581x", 0.9f), token("\u00bd\n", 0.3f)},
         Words{{"x\u00bd\n", 0.3}}},
        {"a blank opens a word too", {token("\u2581a", 0.9f), token(" b", 0.4f)}, Words{{"a", 0.9}, {"b", 0.4}}},
        {"no tokens", {}, Words{}},
    };
    for (const Row& row : rows) EXPECT_EQ(HeardScores::wordScores(row.tokens), row.expected) << row.name;
}

TEST(HeardScoresTest, ScoresOfAResult) {
    velomir::ASRResult result;
    result.text = "  hi there \n";
    result.confidence = 0.93f;
    // 0.1 squared is 0.01, a mean square of -20 dB. No token timings are set yet, so the words are
    // expected empty although the result has text.
    auto scores = HeardScores::from(result, std::vector<float>(1600, 0.1f));
    EXPECT_EQ(scores, (HeardScores{static_cast<double>(0.93f), {}, -20, false}));

    result.tokenTimings = {{token("\u2581hi", 0.5f)}};
    const std::vector<float> quiet = {0.001f, -0.002f, 0.003f};  // mean square 4.67e-6: -53.3 dB
    EXPECT_EQ(HeardScores::from(result, quiet), (HeardScores{static_cast<double>(0.93f), {{"hi", 0.5}}, -53.3, false}));
    // No samples and only zero samples take different exits in loudness() but must give the same
    // floor.
    for (const auto& silent : {std::vector<float>{}, std::vector<float>(100, 0.0f)})
        EXPECT_EQ(HeardScores::loudness(silent), -100);
}

}  // namespace
}  // namespace quendra
