// The LuxTTS data build: the symbol mapping and its counts, the word list's headwords, the rows
// and their position forms from scripted readings, the heteronym table's checks, and espeak-ng
// itself as the build runs it (the real program, and one that answers with too few lines).
#include "tools/luxttsdata/AuxBuilder.hpp"
#include "tools/luxttsdata/EspeakReadings.hpp"
#include "tools/luxttsdata/LexiconBuilder.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/testdata/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>

namespace luxttsdata {
namespace {

// Returns the message so that a test can compare it whole. Only std::runtime_error is caught;
// another exception type leaves this function and fails the test.
std::string failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Stands in for a message when nothing was thrown, so a missing error shows up as a plain
    // mismatch.
    return "(no error)";
}

TEST(LuxTtsSymbolMapperTest, SymbolsOutsideTheVocabularyBecomeTheirNearestOrAreDroppedAndCounted) {
    // One mapper serves all rows, since the counts checked below add up over the whole loop.
    SymbolMapper symbols;
    const struct {
        const char* reading;
        const char* mapped;
    } cases[] = {
        {"ðə kˈæt", "ðə kˈæt"},
        {"n̩ ɑ̃", "n̩ ɑ̃"},       // combining marks the vocabulary holds
        {"ʁˈøʁ", "ɹˈɜɹ"},       // French sounds as their nearest English ones
        {"t͡ʃˈɜː", "tʃˈɜː"},    // the tie bar is dropped
        {"", ""},
    };
    for (const auto& row : cases) EXPECT_EQ(symbols.map(row.reading), row.mapped) << row.reading;
    // Two "ʁ" and one "ø" make three; the tie bar is counted as dropped, not as replaced.
    EXPECT_EQ(symbols.replacedCount(), 3u);
    EXPECT_EQ(symbols.droppedCount(), 1u);
    EXPECT_EQ(symbols.changes().at("ʁ").count, 2u);
    // A dropped symbol is listed among the changes too, with an empty replacement.
    EXPECT_EQ(symbols.changes().at("\u0361").replacement, "");
}

TEST(LuxTtsLexiconBuilderTest, HeadwordsAreTheListsPlainWordsOnceInOrder) {
    // "polish's" is a possessive, "résumé" has letters outside ASCII and "x-ray" a hyphen, so they
    // are left out, as is the blank line. "CDs" loses its carriage return, and "hello" ends the
    // list without a line feed. Of the extra words "hello" is already there, so only "nasa" is
    // added.
    const auto words = headwords("Polish\npolish\npolish's\nrésumé\nrock'n'roll\n\nx-ray\nCDs\r\nhello", {"nasa", "hello"});
    EXPECT_EQ(words, (std::vector<std::string>{"Polish", "polish", "rock'n'roll", "CDs", "hello", "nasa"}));
}

// Readings scripted as espeak-ng gives them: "the" weak inside a run and "ðɪ" before a vowel,
// "cat" and "red" stressed, "humph" without phonemes, "mc" joined to what follows, "MC" read
// otherwise before another word.
ReadingSources scripted(std::vector<std::string>* askedAlone) {
    // Static, because the lambda below reads it after this function has returned.
    static const std::map<std::string, std::string> running{
        {"cat", "kˈæt"}, {"apple", "ˈæpəl"}, {"red", "ɹˈɛd"}, {"the", "ðə"}, {"the cat", "ðə kˈæt"},
        {"the apple", "ðɪ ˈæpəl"}, {"the red", "ðə ɹˈɛd"}, {"cat cat", "kˈæt kˈæt"}, {"red cat", "ɹˈɛd kˈæt"},
        {"mc", "mˈæk"}, {"mc cat", "məkˈæt"}, {"MC", "ˌɛmsˈiː"}, {"MC cat", "mə kˈæt"}, {"humph", ""},
        {"humph cat", "kˈæt"}};
    // An unscripted text gets a marker instead of an exception, so a wrong question shows up in
    // the compared rows. askedAlone is kept as a pointer and must outlive the returned sources.
    return {.running = [](std::string_view text) {
                const auto found = running.find(std::string(text));
                return found == running.end() ? std::string("(unscripted)") : found->second;
            },
            .clauseFinal = [askedAlone](const std::vector<std::string>& words) {
                *askedAlone = words;
                std::vector<std::string> readings;
                // Only "the" has a stressed form here; "?" would show that another word was asked.
                for (const auto& word : words) readings.push_back(word == "the" ? "ðˈə" : "?");
                return readings;
            }};
}

TEST(LuxTtsLexiconBuilderTest, AWeakWordGetsItsPositionFormsAndAStressedOneItsReadingAlone) {
    std::vector<std::string> askedAlone;
    SymbolMapper symbols;
    // "MC cat" is scripted as "mə kˈæt": if capitals were read before "cat", the row of "MC" would
    // get "mə". "humph" fails both ways, as "humph cat" is no longer than the follower and its
    // reading alone is empty.
    const auto rows = lexiconRows({"the", "cat", "humph", "mc", "MC", "red"}, scripted(&askedAlone), symbols);
    EXPECT_EQ(askedAlone, std::vector<std::string>{"the"});  // only the word without a stress
    ASSERT_EQ(rows.size(), 5u);                               // "humph" has no phonemes
    EXPECT_EQ(rows[0].mid, "ðə");
    EXPECT_EQ(rows[0].final, "ðˈə");
    // The same form as final, since both come from the one clause-final reading.
    EXPECT_EQ(rows[0].pause, "ðˈə");
    EXPECT_EQ(rows[0].unstr, "ðə");
    EXPECT_EQ(rows[0].vowel, "ðɪ");
    EXPECT_EQ(rows[0].rvar, "");  // the same as inside the run
    // Index 2 although "mc" is the fourth word: the skipped "humph" takes no row.
    EXPECT_EQ(rows[2].mid, "mˈæk");     // joined to "cat": read alone
    EXPECT_EQ(rows[3].mid, "ˌɛmsˈiː");  // capitals: read alone
    // "the" is written up to pause, its fifth column; the empty start and rvar after it are cut.
    // The other rows have mid only.
    EXPECT_EQ(lexiconText(rows), "the\tðə\tðˈə\tðə\tðɪ\tðˈə\ncat\tkˈæt\nmc\tmˈæk\nMC\tˌɛmsˈiː\nred\tɹˈɛd\n");
}

TEST(LuxTtsAuxBuilderTest, TheHeteronymTableIsCheckedLineByLine) {
    const auto entries = parseHeteronyms("# comment\n\nlive\tverb\tto live\nlive\tnoun\t/lˈaɪv/\n");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].source, "/lˈaɪv/");
    EXPECT_EQ(entries[1].line, 4u);
    EXPECT_EQ(failure([] { parseHeteronyms("live\tverb\n"); }), "heteronyms line 1: not word, tag and source");
    // This word also has one line only, but the tag is checked while reading and the number of
    // readings after the last line, so the tag is what is reported.
    EXPECT_EQ(failure([] { parseHeteronyms("live\tadjective\tthe live\n"); }),
              "heteronyms line 1: unknown tag adjective");
    EXPECT_EQ(failure([] { parseHeteronyms("live\tverb\tto live\n"); }), "heteronym \"live\" has one reading only");
}

TEST(LuxTtsAuxBuilderTest, TheAuxFileReadsEachHeteronymInItsFrameAndRefusesOneReadingForAll) {
    const std::string tables = R"({"phrases": {"used to": {"mid": "jˈuːst tə", "flags": ["$atend"]}},
                                   "flag_sets": {"verbf": ["to"], "nounf": ["the"]}})";
    // Read with at(), so a frame that is not scripted throws std::out_of_range, which failure()
    // does not catch.
    const std::map<std::string, std::string> running{
        {"to live", "tə lˈɪv"}, {"the live", "ðə lˈaɪv"}, {"the read", "ðə ɹˈiːd"}, {"to read", "tə ɹˈiːd"},
        {"of the read", "ʌvðə ɹˈiːd"}};
    const ReadingSources sources{
        .running = [&](std::string_view text) { return running.at(std::string(text)); },
        .clauseFinal = [](const std::vector<std::string>& words) {
            std::vector<std::string> names;
            for (const auto& letter : words) names.push_back("ˈ" + letter + "ː");
            return names;
        }};
    SymbolMapper symbols;
    // The past reading stands between slashes and is not looked up in the scripted map; "to live"
    // and "the live" are.
    const auto aux = nlohmann::json::parse(
        auxJSON(tables, parseHeteronyms("live\tverb\tto live\nlive\tnoun\tthe live\nlive\tpast\t/lˈɪvd/\n"), sources,
                symbols));
    EXPECT_EQ(aux["homographs"]["live"], (nlohmann::json{{"verb", "lˈɪv"}, {"noun", "lˈaɪv"}, {"past", "lˈɪvd"}}));
    // The flags are no string, so they pass the mapping untouched.
    EXPECT_EQ(aux["phrases"]["used to"]["flags"], nlohmann::json::array({"$atend"}));
    EXPECT_EQ(aux["flag_sets"]["verbf"], nlohmann::json::array({"to"}));
    EXPECT_EQ(aux["letters"].size(), 26u);
    // Shows that names are matched to letters by position: the scripted source builds "ˈqː" from
    // the letter "q" itself.
    EXPECT_EQ(aux["letters"]["q"], "ˈqː");
    // "Live" is lowered and listed once for its two lines; "used to" is split in two, and its "to"
    // meets the one of the flag set. The result is sorted.
    EXPECT_EQ(tableWords(tables, parseHeteronyms("Live\tverb\tto live\nLive\tnoun\tthe live\n")),
              (std::vector<std::string>{"live", "the", "to", "used"}));

    EXPECT_EQ(failure([&] {
                  // Both frames are read well and end in "ɹˈiːd"; only the comparison after all
                  // entries refuses the word.
                  auxJSON(tables, parseHeteronyms("read\tverb\tto read\nread\tnoun\tthe read\n"), sources, symbols);
              }),
              "heteronym \"read\": every reading is ɹˈiːd");
    EXPECT_EQ(failure([&] {
                  auxJSON(tables, parseHeteronyms("read\tverb\tto read\nread\tnoun\tof the read\n"), sources, symbols);
              }),
              "heteronyms line 2: espeak-ng reads \"of the read\" as 2 words");
}

TEST(LuxTtsEspeakReadingsTest, TheProgramReadsEachWordOfABatchOnItsOwnLine) {
    // The readings of the installed espeak-ng (the build cannot run without it).
    const auto readings = clauseFinalReadings("espeak-ng", {"the", "a", "record", "NASA", "rock'n'roll"});
    ASSERT_EQ(readings.size(), 5u);
    EXPECT_EQ(readings[0], "ðˈə");
    // Said alone, "a" is read as the letter's name.
    EXPECT_EQ(readings[1], "ˈeɪ");
    // lexiconRows relies on this: the clause-final reading is where a weak word gets its stressed
    // form.
    for (const auto& reading : readings) EXPECT_NE(reading.find("ˈ"), std::string::npos) << reading;
    const RunningReader reader;
    // The same "the" is weak here, so the library and the program give the two forms the lexicon
    // needs.
    EXPECT_EQ(reader.read("the cat"), "ðə kˈæt");
    EXPECT_EQ(tidiedReading("  (fr)ʃˈɑːtoʊ(en)  ɪz \n"), "ʃˈɑːtoʊ ɪz");
}

TEST(LuxTtsEspeakReadingsTest, AProgramThatAnswersWithTooFewLinesOrFailsIsAnError) {
    velomir::testing::ScratchFolder folder;
    const auto program = folder.path() / "espeak-ng";
    // Reads all its input before answering, so the words can be written in full, then prints one
    // line whatever it was given.
    foundation::writeFileAtomically(program, std::string_view("#!/bin/sh\ncat > /dev/null\necho ðə\n"));
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EXPECT_EQ(failure([&] { clauseFinalReadings(program, {"the", "cat"}); }),
              program.string() + " gave 1 lines for 2 words");
    foundation::writeFileAtomically(program, std::string_view("#!/bin/sh\necho no voice >&2\nexit 3\n"));
    // Set again after the rewrite, so the test does not depend on whether writing keeps the file's
    // mode.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The program's own error text is passed on unchanged, with its line feed.
    EXPECT_EQ(failure([&] { clauseFinalReadings(program, {"the"}); }), program.string() + " failed (status 3): no voice\n");
    // The script would fail with status 3 if it ran, so an empty result shows that it was not
    // started.
    EXPECT_TRUE(clauseFinalReadings(program, {}).empty());
}

}  // namespace
}  // namespace luxttsdata
