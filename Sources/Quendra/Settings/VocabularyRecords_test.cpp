/*
 * Checks dictionary entries and snippets for what their JSON keeps, what their equality counts,
 * and how the heard forms are cut. Records are built from JSON text or directly, and several are
 * written and read back to show that nothing is lost on the way.
 */
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/Snippet.hpp"

#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/JSONWriter.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quendra {
namespace {

// Works for either record type, since both have a writeJSON() that takes the writer.
template <class Record>
std::string written(const Record& record) {
    foundation::JSONWriter writer;
    record.writeJSON(writer);
    return writer.finish();
}

TEST(VocabularyRecordsTest, AutoAddedIsWrittenOnlyWhenPresentAndAbsentDiffersFromFalse) {
    // The members stand without braces so that each case can add its own ending.
    const std::string id =
        R"("id": "11111111-1111-4111-8111-111111111111", "term": "Zorblat", "soundsLike": "")";
    auto absent = DictionaryEntry::fromJSON(nlohmann::json::parse("{" + id + R"(, "extra": 1})"));
    auto null =
        DictionaryEntry::fromJSON(nlohmann::json::parse("{" + id + R"(, "autoAdded": null})"));
    auto off =
        DictionaryEntry::fromJSON(nlohmann::json::parse("{" + id + R"(, "autoAdded": false})"));
    EXPECT_EQ(absent, null);
    // This asks whether the optional holds a value, not whether the value is true; a stored false
    // would fail here.
    EXPECT_FALSE(absent.autoAdded);
    // An empty optional is not equal to false, so this passes only when false was really read.
    EXPECT_EQ(off.autoAdded, false);
    EXPECT_NE(off, absent);
    EXPECT_EQ(written(absent).find("autoAdded"), std::string::npos);
    EXPECT_EQ(written(absent).find("extra"), std::string::npos);
    EXPECT_EQ(DictionaryEntry::fromJSON(nlohmann::json::parse(written(off))), off);
    // The id is missing here, and unlike a site profile's it is not made up.
    EXPECT_THROW(
        DictionaryEntry::fromJSON(nlohmann::json::parse(R"({"term": "a", "soundsLike": ""})")),
        foundation::JSONReadError);
}

TEST(VocabularyRecordsTest, EqualityIsByFieldsUnderCanonicalEquivalence) {
    DictionaryEntry composed{foundation::UUID(), "Caf\u00e9", "kafe", std::nullopt};
    DictionaryEntry decomposed = composed;
    // An "e" followed by a combining accent is canonically equal to the single "é", though the
    // bytes differ.
    decomposed.term = "Cafe\u0301";
    EXPECT_EQ(composed, decomposed);
    // The accent matches again but the case of the first letter does not, and case counts.
    decomposed.term = "caf\u00e9";
    EXPECT_NE(composed, decomposed);
    DictionaryEntry sameTexts = composed;
    sameTexts.id = foundation::UUID();
    EXPECT_NE(composed, sameTexts);

    Snippet snippet{foundation::UUID(), "sign off", "Thanks"};
    Snippet other = snippet;
    // One trailing blank is enough to make the texts unequal.
    other.text = "Thanks ";
    EXPECT_NE(snippet, other);
    EXPECT_EQ(Snippet::fromJSON(nlohmann::json::parse(written(snippet))), snippet);
}

TEST(VocabularyRecordsTest, HeardFormsAreTheTrimmedNonEmptyPieces) {
    // The commas cut this into five pieces. The second is empty, the third and fifth are blank,
    // and the fourth is wrapped in a no-break and an ideographic space, so two forms remain.
    DictionaryEntry entry{foundation::UUID(), "Zorblat", " zor blat,, \t,\u00a0sore blat\u3000, ",
                          std::nullopt};
    EXPECT_EQ(entry.heardForms(), (std::vector<std::string>{"zor blat", "sore blat"}));
    // The trimming is done by heardForms() alone; the text is saved as it was typed.
    EXPECT_EQ(DictionaryEntry::fromJSON(nlohmann::json::parse(written(entry))).soundsLike,
              entry.soundsLike);
}

}  // namespace
}  // namespace quendra
