/*
 * Checks how the lexicon and the aux JSON become a G2P record, and which inputs are refused. The
 * plain tests pass text straight to fromTexts; the fixture's tests write real resource files to a
 * temporary folder, damage them and go through load. Failures are mostly compared by message,
 * because several causes share one error type.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsLazyG2p.hpp"
#include "tools/luxttsdata/LuxTtsData.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace velomir {
namespace {

using Row = LuxTtsG2p::Row;

// The smallest aux text that passes the shape check, so that the lexicon test depends on its
// lexicon alone.
const std::string emptyAux = R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {}})";

// Returns the error's message, or "(loaded)" when nothing was thrown, so that wrongly accepted
// input shows up as a plain mismatch. Exceptions of other types escape and fail the test.
std::string auxFailure(const std::string& aux) {
    try {
        LuxTtsG2p::fromTexts("", aux);
    } catch (const LuxTtsError& error) {
        return error.what();
    }
    return "(loaded)";
}

TEST(LuxTtsG2pLoadingTest, LexiconLinesGiveRowsWithTheirVariantsAndTheLaterLineWins) {
    const auto g2p = LuxTtsG2p::fromTexts(
        "one\tA\ntwo\tA\t\tB\nall\tm\tf\tu\tv\tp\ts\tr\textra\nnotab\n\nsame\tfirst\nsame\tsecond\nSame\tcapital\n",
        emptyAux);
    // Eight lines give five entries: "notab" and the empty line have no tab, and the two "same"
    // lines share one key.
    EXPECT_EQ(g2p.entries().size(), 5u);
    EXPECT_EQ(g2p.entries().at("one"), (Row{"A", {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(g2p.entries().at("two"), (Row{"A", {}, "B", {}, {}, {}, {}}));
    // The ninth column, "extra", leaves no trace in the row.
    EXPECT_EQ(g2p.entries().at("all"), (Row{"m", "f", "u", "v", "p", "s", "r"}));
    EXPECT_EQ(g2p.entries().at("same").mid, "second");
    EXPECT_EQ(g2p.entries().at("Same").mid, "capital");
    EXPECT_EQ(g2p.entries().count("notab"), 0u);
    // With no phrases loaded the length stays at its starting value of 1, not 0.
    EXPECT_EQ(g2p.maxPhraseLength(), 1);
}

TEST(LuxTtsG2pLoadingTest, TheAuxFileGivesPhrasesFlagSetsHomographsAndLetters) {
    // The fixture mixes in values that are tolerated: a number among the flags, `flags` as a
    // string, a numeric `start` and an unknown top-level member.
    const auto g2p = LuxTtsG2p::fromTexts("", R"({
        "phrases": {"at last": {"final": "F", "flags": ["$atend", 3]}, "as  well as": {"mid": "M", "r": "R",
                    "flags": "$atend", "start": 5}},
        "homographs": {"read": {"past": "ɹˈɛd"}},
        "flag_sets": {"pause": ["and"], "allcaps": ["nasa"], "abbrev": ["unesco"], "verbf": ["to"], "other": []},
        "letters": {"a": "ˈeɪ"}, "unknown": true})");
    const auto& atLast = g2p.phrases().at("at last");
    EXPECT_TRUE(atLast.atEndOnly);
    EXPECT_EQ(atLast.final, "F");
    const auto& asWellAs = g2p.phrases().at("as  well as");
    // Its `flags` is a string, not an array, so "$atend" has no effect here.
    EXPECT_FALSE(asWellAs.atEndOnly);
    EXPECT_EQ(asWellAs.flagWords, (std::vector<std::string>{"as", "well", "as"}));
    EXPECT_EQ(asWellAs.rvar, "R");
    EXPECT_EQ(asWellAs.start, std::nullopt);
    EXPECT_EQ(g2p.maxPhraseLength(), 3);
    EXPECT_EQ(g2p.pauseWords(), (std::set<std::string>{"and"}));
    // "allcaps" and "abbrev" end up in one set.
    EXPECT_EQ(g2p.allcapsWords(), (std::set<std::string>{"nasa", "unesco"}));
    EXPECT_EQ(g2p.verbf(), (std::set<std::string>{"to"}));
    EXPECT_TRUE(g2p.verbsf().empty() && g2p.nounf().empty() && g2p.pastf().empty() && g2p.verbextend().empty());
    EXPECT_EQ(g2p.homographs().at("read").at("past"), "ɹˈɛd");
    EXPECT_EQ(g2p.letters().at("a"), "ˈeɪ");
}

TEST(LuxTtsG2pLoadingTest, AnAuxFileOfTheWrongShapeIsMalformed) {
    const std::string malformed = "LuxTTS tokenizer failure: malformed G2P aux JSON";
    // In order: a missing member, a reading that is not a string, a phrase that is not an object,
    // a set that is not an array, a letter that is not a string, a top level that is not an
    // object, and two texts that do not parse.
    for (const std::string aux : {
             R"({"phrases": {}, "homographs": {}, "flag_sets": {}})",
             R"({"phrases": {}, "homographs": {"read": {"past": 1}}, "flag_sets": {}, "letters": {}})",
             R"({"phrases": {"a b": "x"}, "homographs": {}, "flag_sets": {}, "letters": {}})",
             R"({"phrases": {}, "homographs": {}, "flag_sets": {"pause": "and"}, "letters": {}})",
             R"({"phrases": {}, "homographs": {}, "flag_sets": {}, "letters": {"a": ["ˈeɪ"]}})",
             R"([])",
             "{",
             "not JSON at all",
         })
        EXPECT_EQ(auxFailure(aux), malformed) << aux;
}

class LuxTtsG2pFilesTest : public ::testing::Test {
protected:
    // Runs after each test, so the next one starts without leftovers; remove_all accepts a folder
    // that was never created.
    void TearDown() override { std::filesystem::remove_all(folder); }
    // The process id keeps test processes running at the same time out of each other's folder.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("luxtts-g2p-" + std::to_string(::getpid()));
    // These names have to match those writeResources gives its files, since the tests read back
    // and overwrite what it wrote.
    std::filesystem::path lexicon() const { return folder / "luxtts_en_us_lexicon.tsv.zz"; }
    std::filesystem::path aux() const { return folder / "luxtts_en_us_g2p_aux.json"; }
};

TEST_F(LuxTtsG2pFilesTest, ALexiconCutInItsStreamFailsAndTheNextCallLoadsAgain) {
    luxttsdata::writeResources(folder);
    const auto whole = foundation::readFileBytes(lexicon());
    foundation::writeFileAtomically(lexicon(), std::span(whole).first(whole.size() / 2));
    int loads = 0;
    // The counter shows whether `get` really ran the loader again instead of returning something
    // held.
    LuxTtsLazyG2p held([&] {
        ++loads;
        return LuxTtsG2p::load(lexicon(), aux());
    });
    try {
        held.get();
        FAIL() << "a cut lexicon loaded";
    } catch (const LuxTtsError& error) {
        // `rfind` with position 0 tests for a prefix. The rest of the message comes from the
        // decompressor and is left open.
        EXPECT_EQ(std::string(error.what()).rfind("LuxTTS tokenizer failure: cannot decompress lexicon: ", 0), 0u)
            << error.what();
    }
    EXPECT_FALSE(held.isLoaded());
    foundation::writeFileAtomically(lexicon(), whole);
    EXPECT_EQ(held.get()->entries().at("hello").mid, "həlˈoʊ");
    EXPECT_EQ(loads, 2);
}

TEST_F(LuxTtsG2pFilesTest, ALexiconThatIsNotUtf8OrNotDeflateIsRefused) {
    const auto failure = [&] {
        try {
            LuxTtsG2p::load(lexicon(), aux());
        } catch (const LuxTtsError& error) {
            return std::string(error.what());
        }
        return std::string("(loaded)");
    };
    // The byte 0xFF never occurs in UTF-8, so this lexicon decompresses well and fails at the next
    // check.
    luxttsdata::writeResources(folder, "word\t\xff\n");
    EXPECT_EQ(failure(), "LuxTTS tokenizer failure: lexicon is not UTF-8");
    foundation::writeFileAtomically(lexicon(), std::string_view("plain text, not a stream"));
    EXPECT_EQ(failure().rfind("LuxTTS tokenizer failure: cannot decompress lexicon: ", 0), 0u);
    EXPECT_THROW(LuxTtsG2p::load(folder / "missing.zz", aux()), foundation::Error);
}

}  // namespace
}  // namespace velomir
