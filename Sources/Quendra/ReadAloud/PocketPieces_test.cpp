/*
 * Checks the cutting of text and the reader that speaks the pieces, the latter through
 * ScriptedVoice, whose fails and startFailures decide what goes wrong and whose said, logs and
 * skippedNow show what came of it. Texts are often compared as word lists, so a cut may fall at
 * any blank but may not lose, repeat or reorder a word. The reader tests climb from one failed
 * piece through a restart to parts that are given up, and finish with a stopped read and an empty
 * one.
 */
#include "Sources/Quendra/ReadAloud/PieceReader.hpp"
#include "Sources/Quendra/ReadAloud/PocketPieces.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadScenarios.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"

#include <gmock/gmock.h>

#include <set>
#include <sstream>

namespace quendra::PocketRead {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Splits at blanks and forgets which text a word came from, so pieces equal their source here only
// if no word was lost, doubled, moved or cut in two.
std::vector<std::string> wordsOf(const std::vector<std::string>& texts) {
    std::vector<std::string> words;
    for (const auto& text : texts) {
        std::istringstream in(text);
        for (std::string word; in >> word;) words.push_back(word);
    }
    return words;
}

std::vector<int> weights(const std::vector<std::string>& texts) {
    std::vector<int> found;
    for (const auto& text : texts) found.push_back(weight(text));
    return found;
}

TEST(PocketPieces, NumbersAndSymbolsWeighThreeLettersBlanksAndPlainPunctuationOne) {
    struct Case {
        const char* text;
        int weight;
    };
    // Twelve digits weigh 12 x 3 = 36, and 13 letters with 12 marks between them weigh 25. In the
    // last row the e and its accent are one character, so with the line break and the tab it comes
    // to 3.
    for (const auto& [text, expected] : std::vector<Case>{{"202610281151", 36},
                                                          {"Read Aloud now speaks with the natural voice.", 45},
                                                          {"a,b;c:d!e?f'g\"h(i)j-k\u2013l\u2014m", 25},
                                                          {"\u00bd\u2167", 6},
                                                          {"#@\u2192\U0001F600", 12},
                                                          {"e\u0301\n\t", 3}})
        EXPECT_EQ(weight(text), expected) << text;
}

TEST(PocketPieces, ALongSentenceWithoutMarksIsPackedGreedilyByWords) {
    std::string text;
    for (int index = 0; index < 16; ++index) text += "and then we read the next line out loud ";
    EXPECT_EQ(weight(unicode::trimmedWhitespace(text)), 639);
    const auto found = pieces(text, readingWeight);
    // One repeat weighs 40 with its blank, and 16 of them without the last blank make 639. Four
    // repeats and "and then we read the" fill 160 + 20 = 180 exactly. The four weights add up to
    // 636, because each of the three cuts drops a blank.
    EXPECT_THAT(weights(found), ElementsAre(180, 178, 180, 98));
    EXPECT_EQ(wordsOf(found), wordsOf({text}));
    EXPECT_THAT(pieces("Read Aloud now speaks with the natural voice.", readingWeight),
                ElementsAre("Read Aloud now speaks with the natural voice."));
}

TEST(PocketPieces, ClausesEndAtTheirMarksOnlyBeforeABlankAndLongWordsAreCutBetweenCharacters) {
    const std::string sentence =
        "Piece number 3 has a few words in it, and then some more words after the comma, so it can be cut.";
    EXPECT_EQ(weight(sentence), 99);
    const auto three = cut(sentence, 49);
    EXPECT_THAT(weights(three), ElementsAre(39, 41, 17));
    EXPECT_EQ(three.back(), "so it can be cut.");
    EXPECT_THAT(cut(sentence, 180), ElementsAre(sentence));
    // Each number weighs 7 x 3 + 2 = 23, and its commas stand before digits, so there is no clause
    // to cut at and the words are packed instead: 23 + 1 + 3 = 27 fits in 30, but the next number
    // would bring it to 51.
    EXPECT_THAT(cut("1,000,000 and 2,000,000 and 3,000,000", 30),
                ElementsAre("1,000,000 and", "2,000,000 and", "3,000,000"));
    EXPECT_THAT(cut("abcdefghij", 4), ElementsAre("abcd", "efgh", "ij"));
    EXPECT_THAT(cut("  \n ", 10), ElementsAre());
}

TEST(PocketPieces, TheSampleTextKeepsEveryWordInPiecesWithinTheLimit) {
    const std::string text = sampleText();
    EXPECT_GE(unicode::characterCount(text), 1300u);
    const auto found = pieces(text, readingWeight);
    for (const auto& piece : found) EXPECT_LE(weight(piece), readingWeight) << piece;
    EXPECT_EQ(wordsOf(found), wordsOf({text}));
    std::string longest;
    for (const auto& sentence : ReadAloud::sentences(text))
        if (sentence.size() > longest.size()) longest = sentence;
    ASSERT_GE(unicode::characterCount(longest), 600u);
    // A piece that ends in a comma, the colon or the full stop ends where a clause does, so this
    // shows that the long sentence was never broken at a blank inside a clause.
    for (const auto& piece : cut(longest, readingWeight))
        EXPECT_THAT(std::string(",:.").find(piece.back()), ::testing::Ne(std::string::npos)) << piece;
}

// True for the fourth test piece and for each part cut from a failed one, whatever its text, so
// cutting smaller never helps.
bool ofFourth(const Piece& piece) { return piece.text.find("number 3") != std::string::npos || piece.retries > 0; }

TEST(PieceReader, AFailedPieceIsSaidAgainInSmallerPiecesAndNothingBeforeItAgain) {
    ScriptedVoice voice;
    // Only the uncut piece fails. Its parts no longer have retries at 0, so they go through.
    voice.fails = [](const Piece& piece, int) { return piece.text.starts_with("Piece number 3") && piece.retries == 0; };
    const auto result = voice.read(testPieces());
    EXPECT_EQ(result.restarts, 0);
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(wordsOf(voice.said), wordsOf(testPieces()));
    EXPECT_EQ(voice.said.size(), 10u);  // three whole, three smaller, four whole
    EXPECT_THAT(voice.logs, ElementsAre("Pocket failed in a piece (frame error); saying it again in 3 smaller pieces"));
}

TEST(PieceReader, APieceThatFailsUntilTheVoiceStartsAfreshIsSaidOnceAfterOneRestart) {
    ScriptedVoice voice;
    // The whole piece fails at retries 0 and its first part again at retries 1, so smaller pieces
    // don't help and the reader has to restart. Once restarts is 1, nothing fails any more.
    voice.fails = [](const Piece& piece, int restarts) {
        return restarts == 0 && (piece.text.starts_with("Piece number 3") && piece.retries <= 1);
    };
    const auto result = voice.read(testPieces());
    EXPECT_EQ(result.restarts, 1);
    EXPECT_TRUE(result.skipped.empty());
    EXPECT_EQ(wordsOf(voice.said), wordsOf(testPieces()));
    ASSERT_EQ(voice.logs.size(), 2u);
    EXPECT_THAT(voice.logs[1], HasSubstr("Pocket failed in a piece again (frame error); starting the voice afresh"));
}

TEST(PieceReader, PartsThatKeepFailingAreSkippedAtOnceAndTheRestIsRead) {
    ScriptedVoice voice;
    voice.fails = [](const Piece& piece, int) { return ofFourth(piece); };
    const auto result = voice.read(testPieces());
    EXPECT_EQ(result.restarts, 1);
    // The middle part, "and then some more words after the comma," of weight 41, shows up here as
    // 34 and 6, so it was cut once more before it was given up. The one restart serves all four
    // parts.
    EXPECT_THAT(result.skipped, ElementsAre("Piece number 3 has a few words in it,", "and then some more words after the",
                                            "comma,", "so it can be cut."));
    EXPECT_EQ(voice.skippedNow, result.skipped);
    auto others = testPieces();
    others.erase(others.begin() + 3);
    EXPECT_EQ(voice.said, others);
    // The 17 characters are those of the last part, "so it can be cut.", and the 4 more are the
    // pieces after the fourth of eight.
    EXPECT_THAT(voice.logs.back(), HasSubstr("skipped it (17 chars), Pocket reads on with 4 more"));
}

TEST(PieceReader, AVoiceThatCannotStartIsStartedAfreshOnceThenTheRestIsSkipped) {
    struct Case {
        int startFailures;
        int restarts;
        std::size_t skipped;
        std::string lastLog;
    };
    // One failed start is cured by the restart, and all 8 pieces are said. With 99 the start after
    // the restart fails too, and the whole queue is skipped without a second restart.
    for (const auto& [startFailures, restarts, skipped, lastLog] :
         std::vector<Case>{{1, 1, 0, "Pocket could not start (no engine); starting the voice afresh for the last 8 of 8 pieces"},
                           {99, 1, 8, "Pocket could not start again (no engine); skipped the last 8 of 8 pieces"}}) {
        ScriptedVoice voice;
        voice.startFailures = startFailures;
        const auto result = voice.read(testPieces());
        EXPECT_EQ(result.restarts, restarts) << startFailures;
        EXPECT_EQ(result.skipped.size(), skipped);
        EXPECT_EQ(voice.skippedNow.size(), skipped);
        EXPECT_EQ(voice.said.size(), 8 - skipped);
        EXPECT_EQ(voice.logs.back(), lastLog);
    }
}

TEST(PieceReader, AFailureIndexPastTheQueueIsItsLastPieceAndStoppedEndsTheRead) {
    ScriptedVoice voice;
    int calls = 0;
    std::vector<std::vector<Piece>> queues;
    ReadSteps steps = voice.steps();
    steps.say = [&](const std::vector<Piece>& queue, std::function<void(Outcome)> answer) {
        queues.push_back(queue);
        // The first call reports a failure at index 42 in a queue of two, the second a stop, so
        // the second recorded queue shows what the reader made of that index.
        answer(++calls == 1 ? Outcome::failed(42, "late") : Outcome::stopped());
    };
    ReadResult result;
    PocketRead::read({"One two.", "Three four five six seven eight nine ten eleven twelve, thirteen fourteen fifteen."},
                     steps, [&](ReadResult got) { result = std::move(got); });
    // An ASSERT, not an EXPECT, because queues[1] below would be out of range if the reader had
    // not asked again.
    ASSERT_EQ(queues.size(), 2u);
    EXPECT_EQ(queues[1].front().retries, 1);  // the last piece, cut smaller
    EXPECT_THAT(queues[1].front().text, HasSubstr("Three"));
    EXPECT_TRUE(result.stopped);
    bool empty = false;
    // No step is set here, so the reader has to answer an empty list without calling one, and
    // before read returns, as the next line looks at the result.
    PocketRead::read({}, {}, [&](ReadResult got) { empty = !got.stopped && got.skipped.empty(); });
    EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace quendra::PocketRead
