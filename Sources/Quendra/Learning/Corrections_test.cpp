/*
 * Runs the correction finder on small before and after texts and compares its results as strings,
 * then checks the word, sound, distance and diff helpers directly. A shared word test over a fixed
 * vocabulary decides which results are everyday. Several cases sit on either side of a limit, so
 * changing a threshold in the finder shows up here.
 */
#include "Sources/Quendra/Learning/Corrections.hpp"

#include <gtest/gtest.h>
#include <set>

namespace quendra::Learner {
namespace {

// All lower-case, because a word is lower-cased before it is looked up. Anything absent, such as
// quendra, counts as special, so adding a word can change the expected everyday marks.
const std::set<std::string> knownWords{"i", "use", "daily", "the", "and", "a", "my", "notes", "in", "now", "red",
                                       "blue", "meet", "at", "see", "you", "there", "great", "wow", "it", "works",
                                       "we", "ship", "on", "friday", "sunday", "week", "cat"};
const WordTest test = specialWordTest([](const std::string& word) { return knownWords.contains(word); });

// An empty string means no corrections, and a leading space before the arrow means that heard is
// empty, as for a change of capitals.
std::string describe(const std::vector<Correction>& found) {
    std::string out;
    for (const auto& c : found)
        out += (out.empty() ? "" : "; ") + c.text() + " [" + c.left + " " + c.right + (c.everyday ? " everyday" : "") + "]";
    return out;
}

TEST(CorrectionsTest, FindsMisheardWordsAndTellsEditingApart) {
    struct Case {
        const char* name;
        std::string inserted, before, now;
        bool includeEveryday;
        std::string want;
    };
    // Where inserted equals before, the paste is the whole field: both contexts are empty and the
    // new text is read from offset 0. The rows with a longer before exercise the anchors or, when
    // the text ahead of the paste changed as well, the search by words.
    const std::vector<Case> cases{
        {"a misheard phrase in a sentence", "I use kwen dra daily.", "I use kwen dra daily.", "I use Quendra daily.",
         true, "kwen dra \u2192 Quendra [use daily]"},
        {"capitals inside a word", "trellisgrid", "trellisgrid", "TrellisGrid", true, " \u2192 TrellisGrid [<s> </s>]"},
        {"a first capital alone", "london", "london", "London", true, ""},
        {"a different word", "the red cat", "the red cat", "the blue cat", true, ""},
        {"a time", "meet at twelve thirty", "meet at twelve thirty", "meet at 12:30", true, ""},
        {"seven words, four replaced: a rewrite", "wun too free for fiv sicks sevn",
         "wun too free for fiv sicks sevn", "one two three four fiv sicks sevn", true, ""},
        {"eight words, three replaced: learned", "we ship kwen dra on fryday and sunday",
         "we ship kwen dra on fryday and sunday", "we ship Quendra on friday and sunday", true,
         "kwen dra \u2192 Quendra [ship on]; fryday \u2192 friday [on and everyday]"},
        {"eight words, four replaced: a rewrite", "we ship kwen dra on fryday and sundy",
         "we ship kwen dra on fryday and sundy", "we ship Quendra on friday and sunday", true, ""},
        {"everyday words left out on request", "we ship on fryday", "we ship on fryday", "we ship on friday", false, ""},
        {"the later of two occurrences", "kwen dra", "kwen dra and kwen dra", "kwen dra and Quendra", true,
         "kwen dra \u2192 Quendra [<s> </s>]"},
        {"after a full stop a capital starts the sentence", "Wow. grate it works", "Wow. grate it works",
         "Wow. Great it works", true, "grate \u2192 Great [<s> it everyday]"},
        {"inside the field, after a word ending with !", "wow! grate news", "Notes: wow! grate news",
         "Notes: wow! Great news", true, "grate \u2192 Great [<s> news everyday]"},
        {"text before the paste changed: found by words", "see you at the kwen dra meet",
         "Hello there, see you at the kwen dra meet", "Hi, see you at the Quendra meet", true,
         "kwen dra \u2192 Quendra [the meet]"},
        {"a paste glued to the word before: nothing", "dra meet", "Hello kwendra meet", "Hi kwen Quendra meet", true,
         ""},
        {"only punctuation pasted", "...", "...", "Quendra", true, ""},
        {"only inserted words", "see you there", "see you there", "see you over there", true, ""},
        {"a character typed after the full stop", "I use kwendra.", "I use kwendra.", "I use kwendra.x", true, ""},
        {"punctuation typed inside a word", "I use kwendra daily", "I use kwendra daily", "I use Kwen.Dra daily",
         true, ""},
        {"found by words, a letter typed onto the paste's last word", "see kwendra", "Hello there, see kwendra",
         "Hi, see kwendras", true, ""},
    };
    // Every row runs through the same assertion, so the name in the message is what identifies a
    // failing one.
    for (const auto& c : cases)
        EXPECT_EQ(describe(findCorrections(c.inserted, c.before, c.now, c.includeEveryday, test)), c.want) << c.name;
}

TEST(CorrectionsTest, FourSeparatePlacesAreARewrite) {
    // The 18 words would allow 7 changed ones, so the four single-word changes are turned down for
    // the number of places alone.
    const std::string pasted = "wun bee see dee and a lot more words to make this long enough for the rule here";
    const std::string edited = "won bee sea dee and a lot mower words to make this long enuff for the rule here";
    EXPECT_TRUE(findCorrections(pasted, pasted, edited, true, test).empty());
    // The same edit with "enough" left as pasted: three places are still accepted, and each gives
    // a correction.
    const std::string three = "won bee sea dee and a lot mower words to make this long enough for the rule here";
    EXPECT_EQ(findCorrections(pasted, pasted, three, true, test).size(), 3u);
}

TEST(CorrectionsTest, WordsKeysAndSounds) {
    // Six tokens give five words, as "--" has no letter or number. "#tags!?" loses its marks but
    // still ends a sentence, while the comma after Hello ends none.
    auto found = words("\"Hello,  C++ (and) #tags!? -- 42");
    std::vector<std::string> texts, keys;
    for (auto& w : found) texts.push_back(w.text), keys.push_back(w.key);
    EXPECT_EQ(texts, (std::vector<std::string>{"Hello", "C++", "and", "#tags", "42"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"hello", "c", "and", "tags", "42"}));
    EXPECT_TRUE(found[3].endsSentence);
    EXPECT_FALSE(found[0].endsSentence);

    // The space is dropped first; then ph becomes f, ck becomes k and qu becomes kw.
    EXPECT_EQ(phoneticKey("Quick Phone"), "kwikfone");
    // x becomes ks, and zz turns into ss before it collapses to a single s.
    EXPECT_EQ(phoneticKey("xylophone zz"), "ksylofones");
    EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
    EXPECT_EQ(editDistance("", "abc"), 3u);
    EXPECT_TRUE(soundsAlike("kwendra", "quendra"));
    EXPECT_FALSE(soundsAlike("red", "blue"));
    EXPECT_FALSE(soundsAlike("a", "abcdefgh"));  // lengths too far apart

    // Occurrences start at 0, 6 and 12, which are 7, 1 and 5 away from 7.
    EXPECT_EQ(nearestRange("ab", "ab xx ab xx ab", 7), std::optional<size_t>(6));
    EXPECT_EQ(nearestRange("ab", "ab xx ab", 4), std::optional<size_t>(6));   // the nearer one
    EXPECT_EQ(nearestRange("ab", "abxxab", 2), std::optional<size_t>(0));      // a tie: the earlier
    EXPECT_EQ(nearestRange("zz", "ab", 0), std::nullopt);

    // b replaced by x has a range in both lists; the added d has an empty old range at 3, the end
    // of the old list.
    EXPECT_EQ(diff({"a", "b", "c"}, {"a", "x", "c", "d"}),
              (std::vector<Block>{{1, 2, 1, 2}, {3, 3, 3, 4}}));
}

}  // namespace
}  // namespace quendra::Learner
