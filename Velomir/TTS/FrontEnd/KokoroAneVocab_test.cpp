/*
 * Exercises the vocabulary from JSON text, from a file on disk and from a hand-filled map, then
 * the mapping of version names. Errors are identified by case, text or count, depending on what
 * the failing call reports.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"

#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace velomir {
namespace {

using Ids = std::vector<std::int32_t>;

TEST(KokoroAneVocabTest, ReadsOneCharacterIntegerEntriesAndSkipsTheRest) {
    // Only "a" and "ɾ" survive: the others have a two-character key, a text value, a fraction and
    // an integer too large for 32 bits.
    const auto vocab = KokoroAneVocab::fromJSON(R"({"a": 43, "ɾ": 125, "ab": 7, "c": "9", "d": 1.5, "e": 99999999999})",
                                                "vocab.json");
    EXPECT_EQ(vocab.map, (std::unordered_map<std::string, std::int32_t>{{"a", 43}, {"ɾ", 125}}));
    try {
        KokoroAneVocab::fromJSON("[1, 2]", "/m/vocab.json");
        FAIL();
    } catch (const KokoroAneError& error) {
        EXPECT_STREQ(error.what(), "KokoroAne vocab.json at /m/vocab.json is malformed: expected top-level JSON object");
    }
    testhub::TemporaryFolder folder;
    try {
        KokoroAneVocab::load(folder.path() / "vocab.json");
        FAIL();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::vocabMissing);
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load below opens it.
    std::ofstream(folder.path() / "vocab.json") << R"({"h": 50})";
    EXPECT_EQ(KokoroAneVocab::load(folder.path() / "vocab.json").map.at("h"), 50);
}

TEST(KokoroAneVocabTest, EncodesKnownScalarsBetweenPadsUpTo510) {
    // 'b' is left out on purpose, so "abc" shows that an unknown scalar is skipped.
    KokoroAneVocab vocab;
    vocab.map = {{"a", 4}, {"c", 6}, {"ˈ", 9}};
    const struct {
        std::string phonemes;
        Ids ids;
    } cases[] = {{"", {0, 0}}, {"abc", {0, 4, 6, 0}}, {"ˈa", {0, 9, 4, 0}}};
    for (const auto& row : cases) EXPECT_EQ(vocab.encode(row.phonemes), row.ids) << row.phonemes;
    // 510 scalars are the longest accepted input, and the two pads bring the result to 512 ids.
    EXPECT_EQ(vocab.encode(std::string(510, 'a')).size(), 512u);
    try {
        vocab.encode(std::string(511, 'a'));
        FAIL();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.count(), 511);
    }
}

TEST(KokoroAneVocabTest, VersionsComeFromTheirNames) {
    EXPECT_EQ(fromRawValue<KokoroAneVersion>("v3"), KokoroAneVersion::v3);
    // Names match by exact case.
    EXPECT_EQ(fromRawValue<KokoroAneVersion>("V3"), std::nullopt);
    EXPECT_EQ(rawValue(KokoroAneVersion::legacy), "legacy");
}

}  // namespace
}  // namespace velomir
