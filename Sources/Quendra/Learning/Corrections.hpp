#pragma once
// Finding the words a user corrected by typing over a pasted text: the field's text when the
// paste was watched and now are compared word by word around the paste; a changed run of words
// that sounds like what was pasted (or only gained inner capitals) is a correction, while
// insertions, deletions, different words, text typed against the paste's first or last word,
// changes of punctuation alone and rewrites of much of the paste are editing and teach nothing;
// no correction's term holds sentence punctuation. Pure functions; lengths and offsets count
// user-perceived characters.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::Learner {

// One word of a text.
struct Word {
    std::string text;  // the token without punctuation at its ends ("+" and "#" stay)
    std::string key;   // `text` lower-cased, letters and numbers only; never empty
    bool endsSentence = false;  // the raw token ends in ".", "!" or "?"
    bool operator==(const Word&) const = default;
};

// One changed region of a word diff: half-open index ranges into the old and the new list.
struct Block {
    size_t oldStart = 0, oldEnd = 0;
    size_t newStart = 0, newEnd = 0;
    bool operator==(const Block&) const = default;
};

struct Correction {
    std::string heard;  // the pasted words, lower-cased; empty for a change of capitals only
    std::string term;   // the typed words with their own capitals
    std::string left = "<s>";    // key of the word before, or "<s>"
    std::string right = "</s>";  // key of the word after, or "</s>"
    bool everyday = false;       // every typed word is an everyday word
    // Context takes no part.
    bool operator==(const Correction& other) const {
        return heard == other.heard && term == other.term && everyday == other.everyday;
    }
    // "heard → term".
    std::string text() const;
};

// Whether a typed word is special: (its index among the typed words, the word, whether the
// change starts a sentence).
using WordTest = std::function<bool(size_t index, const std::string& word, bool atSentenceStart)>;
// Whether a lower-cased word is a known word.
using KnownWord = std::function<bool(const std::string& lowercasedWord)>;

std::vector<Word> words(std::string_view text);
std::string key(std::string_view text);
std::vector<Block> diff(const std::vector<std::string>& older, const std::vector<std::string>& newer);
// The character offset of the occurrence of `needle` whose start is nearest `near` (the earlier
// on a tie), or nothing.
std::optional<size_t> nearestRange(std::string_view needle, std::string_view text, size_t near);
std::string phoneticKey(std::string_view text);
size_t editDistance(std::string_view a, std::string_view b);
bool soundsAlike(std::string_view a, std::string_view b);

// Special: a number, a capital after the first character, a first capital (unless it opens a
// sentence as the first typed word), or not a known word.
bool isSpecialWord(size_t index, const std::string& word, bool atSentenceStart, const KnownWord& isKnown);
WordTest specialWordTest(KnownWord isKnown);

// The correction of one change from the pasted words `older` to the typed words `newer`, if any.
std::optional<Correction> correction(const std::vector<std::string>& older, const std::vector<std::string>& newer,
                                     bool atSentenceStart, const WordTest& test);

// The corrections in text order; empty when nothing qualifies or the change is a rewrite.
std::vector<Correction> findCorrections(std::string_view inserted, std::string_view before, std::string_view now,
                                        bool includeEveryday, const WordTest& test);

}  // namespace quendra::Learner
