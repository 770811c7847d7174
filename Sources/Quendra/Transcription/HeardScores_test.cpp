#include "Sources/Quendra/Transcription/HeardScores.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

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
    HeardScores scores{static_cast<double>(0.93f), {{"Hello", 0.81}}, -31.5, false};
    EXPECT_EQ(compact(scores),
              R"({"overall":0.9300000071525574,"words":[{"word":"Hello","score":0.81}],"level":-31.5,"dictionaryChanged":false})");
    EXPECT_EQ(compact(HeardScores{}), R"({"overall":0,"words":[],"level":-100,"dictionaryChanged":false})");
    EXPECT_EQ(HeardScores::fromJSON(nlohmann::json::parse(compact(scores))), scores);
}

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

}  // namespace
}  // namespace quendra
