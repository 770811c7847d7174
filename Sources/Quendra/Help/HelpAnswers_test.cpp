/*
 * Pins the compiled-in help document to known sizes, ids and texts, then runs small hand-made JSON
 * documents through both decoders. Each table row is given to decodeEntries and decodeChoices
 * alike, so a row can show one list emptied while the other keeps its count.
 */
#include "Sources/Quendra/Help/HelpAnswers.hpp"

#include <gtest/gtest.h>

namespace quendra::GetHelp {
namespace {

// The counts and positions are literals, so an entry added to or removed from the JSON document
// needs these numbers changed with it.
TEST(HelpAnswers, TheBuiltInDocumentDecodesWholeInOrder) {
    ASSERT_EQ(entries().size(), 19u);
    ASSERT_EQ(choices().size(), 2u);
    EXPECT_EQ(entries().front().id, "privacy-voice");
    EXPECT_EQ(entries().front().say, "Power, privacy on");
    EXPECT_EQ(entries()[7].open, (OpenPage{"Open General settings", "general"}));
    EXPECT_EQ(entries().back().id, "microphone");
    EXPECT_EQ(choices()[1].options[3].card->title, "Cancel a dictation: Esc");
    EXPECT_EQ(choices()[1].options[3].card->support, true);
    EXPECT_FALSE(choices()[1].match);
}


TEST(HelpAnswers, EachListDecodesOnItsOwn) {
    const char* entry = R"({"id": "a", "title": "A", "match": [["x"]]})";
    const char* choice = R"({"id": "c", "kicker": "K", "options": [{"label": "L", "card": {"kicker": "k", "title": "t", "body": "b"}}]})";
    // `rest` is pasted straight after the closing bracket of the entries, so it must bring its own
    // leading comma or be empty.
    auto doc = [](std::string entriesPart, std::string rest) { return "{\"entries\": [" + entriesPart + "]" + rest + "}"; };
    std::string one = entry;
    std::vector<std::tuple<std::string, std::string, size_t, size_t>> table = {
        {"both", doc(one + "," + one, std::string(", \"choices\": [") + choice + "]"), 2, 1},
        {"an entry without match empties the entries only",
         doc(one + R"(, {"id": "b", "title": "B"})", std::string(", \"choices\": [") + choice + "]"), 0, 1},
        {"no choices", doc(one, ""), 1, 0},
        {"null choices", doc(one, ", \"choices\": null"), 1, 0},
        {"support as text empties the choices only",
         doc(one, R"(, "choices": [{"id": "c", "kicker": "K", "options": [{"label": "L", "card": {"kicker": "k", "title": "t", "body": "b", "support": "yes"}}]}])"),
         1, 0},
        {"unknown keys anywhere are ignored",
         doc(R"({"id": "a", "title": "A", "match": [["x"]], "notes": {"deep": [1, {"x": null}]}, "sources": ["s"]})",
             std::string(", \"maintainers\": 3, \"choices\": [") + choice + "]"),
         1, 1},
        {"not JSON", "{\"entries\": [", 0, 0},
        {"not an object", "[1, 2]", 0, 0},
        {"no entries", std::string("{\"choices\": [") + choice + "]}", 0, 1},
    };
    // The row's name is streamed into both checks, since a bare count would not tell which
    // document failed.
    for (const auto& [name, text, wantEntries, wantChoices] : table) {
        EXPECT_EQ(decodeEntries(text).size(), wantEntries) << name;
        EXPECT_EQ(decodeChoices(text).size(), wantChoices) << name;
    }
    // Compares the whole struct, so keys absent from the JSON must come back as nullopt, not as
    // empty strings or lists.
    HowTo bare = decodeEntries(doc(one, "")).front();
    EXPECT_EQ(bare, (HowTo{"a", "A", std::nullopt, std::nullopt, std::nullopt, {{"x"}}, std::nullopt}));
}

}  // namespace
}  // namespace quendra::GetHelp
