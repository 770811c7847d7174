#pragma once
// Words made of the recognizer's token pieces. A piece that begins a word carries the word
// mark "▁" in front; the others continue the word before them, and an apostrophe or a hyphen
// between two continuing pieces stays inside the word ("▁don", "’", "t" is one word). Word keys
// are for comparing words only, never for display.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::TokenPieceWords {

// A word's comparison key and the frame of its first piece.
struct TimedWord {
    std::string key;
    int frame = 0;
    bool operator==(const TimedWord&) const = default;
};

// Whether some Unicode scalar of `text` is not punctuation (general category P); symbols such
// as "$" or "+" are not punctuation. False for the empty text.
bool containsNonPunctuation(std::string_view text);

// A piece whose core (one leading word mark removed, then blanks and tabs trimmed) is not
// empty and made only of punctuation.
bool isPunctuationPiece(std::string_view piece);

// Whether the piece at `index` (inside the list) begins a word: a word-marked piece that is not
// punctuation, or a word-marked apostrophe or hyphen that joins the continuing piece after it.
bool startsWord(std::span<const std::string> pieces, std::size_t index);

// One past the last piece of the word that begins at `start`.
std::size_t wordEnd(std::span<const std::string> pieces, std::size_t start);

// One past the pieces from `from` on that continue a word begun before them (pieces without a
// word mark, and joiners with the continuing piece after them); `from` when none does.
std::size_t continuationEnd(std::span<const std::string> pieces, std::size_t from);

// The run's text with word marks as blanks, "’" as "'", lower-cased, and without blanks, tabs or
// punctuation at either end. May be empty.
std::string normalizedWordKey(std::span<const std::string> pieces);

// The index of the last piece that begins with "▁" or a blank, when that is not the first piece.
std::optional<std::size_t> lastWordStartIndex(std::span<const std::string> pieces);

// The words among the first `limit` pieces (and no further than there are frames), each with
// the frame of its first piece. Words with an empty key are kept.
std::vector<TimedWord> timedWords(std::span<const std::string> pieces, std::span<const int> frames,
                                  std::size_t limit);

// The pieces of the first word; empty when no piece begins a word.
std::span<const std::string> firstWordPieces(std::span<const std::string> pieces);

}  // namespace velomir::TokenPieceWords
