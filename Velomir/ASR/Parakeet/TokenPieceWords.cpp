/*
 * Groups token pieces into words by looking at the mark or blank in front of a piece and at
 * whether its core is punctuation. startsWord finds where a word begins, and continuationEnd walks
 * on from there, two pieces at a time over a joiner and one at a time otherwise. timedWords and
 * firstWordPieces are built on these two, and normalizedWordKey makes the text used for comparing.
 * Nothing is stored between calls, and the returned views point into the caller's pieces.
 */
#include "Velomir/ASR/Parakeet/TokenPieceWords.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/ASRConstants.hpp"

#include <algorithm>

namespace velomir::TokenPieceWords {
namespace {

constexpr std::string_view wordMark = ASRConstants::wordBoundaryMarker;

bool isWordMarked(std::string_view piece) {
    return piece.starts_with(wordMark) || piece.starts_with(' ');
}

// Drops a single leading mark and then blanks, so "▁ ¿" becomes "¿" and a lone "▁" becomes empty.
// The result is a view into the argument and must not outlive it.
std::string_view core(std::string_view piece) {
    if (piece.starts_with(wordMark)) piece.remove_prefix(wordMark.size());
    return unicode::trimmingBlanks(piece);
}

bool isJoiner(std::string_view text) { return text == "'" || text == "\u2019" || text == "-"; }

// Not word-marked and either empty at its core or holding something besides punctuation.
bool isContinuationPiece(std::string_view piece) {
    if (isWordMarked(piece)) return false;
    const std::string_view rest = core(piece);
    return rest.empty() || containsNonPunctuation(rest);
}

// A joiner followed by a piece that continues the word: both belong to the word.
bool joinsNext(std::span<const std::string> pieces, std::size_t index, std::string_view joiner) {
    return isJoiner(joiner) && index + 1 < pieces.size() && isContinuationPiece(pieces[index + 1]);
}

}  // namespace

bool containsNonPunctuation(std::string_view text) {
    // Decoded to code points first, since the category belongs to a whole character and not to one
    // of its UTF-8 bytes.
    const std::u32string scalars = unicode::codePoints(text);
    return std::any_of(scalars.begin(), scalars.end(),
                       [](char32_t c) { return !unicode::isPunctuation(c); });
}

bool isPunctuationPiece(std::string_view piece) {
    const std::string_view rest = core(piece);
    return !rest.empty() && !containsNonPunctuation(rest);
}

bool startsWord(std::span<const std::string> pieces, std::size_t index) {
    const std::string& piece = pieces[index];
    if (!isWordMarked(piece)) return false;
    // A lone "▁" has an empty core and so is no punctuation piece: it starts a word. A marked
    // comma gets past this line but fails the joiner test below.
    if (!isPunctuationPiece(piece)) return true;
    const std::string unmarked = unicode::replacingOccurrences(piece, wordMark, "");
    return joinsNext(pieces, index, unicode::trimmingBlanks(unmarked));
}

// The piece at start is taken without a check, so the end is at least start + 1 and callers that
// move on to it make progress.
std::size_t wordEnd(std::span<const std::string> pieces, std::size_t start) {
    return continuationEnd(pieces, start + 1);
}

std::size_t continuationEnd(std::span<const std::string> pieces, std::size_t from) {
    std::size_t j = from;
    while (j < pieces.size()) {
        // Must come before the joiner test: core strips the mark, so "▁-" followed by "n" would
        // otherwise be taken for a hyphen inside the current word, though it begins a new one.
        if (isWordMarked(pieces[j])) return j;
        if (isContinuationPiece(pieces[j])) {
            j += 1;
        } else if (joinsNext(pieces, j, core(pieces[j]))) {
            // Takes the joiner and the piece after it, which joinsNext has found to exist, so j
            // can't pass the end of the list. For "▁rock", "-", "n", "▁roll" from index 1, j goes
            // to 3 and stops at the mark.
            j += 2;
        } else {
            return j;
        }
    }
    return j;
}

std::string normalizedWordKey(std::span<const std::string> pieces) {
    std::string text;
    // Pieces are joined before anything is replaced or trimmed, so punctuation between them stays:
    // "▁rock", "-", "n" gives "rock-n", while "▁'", "s" loses its outer apostrophe and gives "s".
    for (const auto& piece : pieces) text += piece;
    text = unicode::replacingOccurrences(text, wordMark, " ");
    text = unicode::replacingOccurrences(text, "\u2019", "'");
    text = unicode::lowercased(text);
    return std::string(unicode::trimmingBlanksAndPunctuation(text));
}

std::optional<std::size_t> lastWordStartIndex(std::span<const std::string> pieces) {
    // The comparison sees i before the decrement, so the last index visited is 1, and an empty
    // list never enters the loop.
    for (std::size_t i = pieces.size(); i-- > 1;)
        if (isWordMarked(pieces[i])) return i;
    return std::nullopt;
}

std::vector<TimedWord> timedWords(std::span<const std::string> pieces, std::span<const int> frames,
                                  std::size_t limit) {
    const std::size_t count = std::min({pieces.size(), frames.size(), limit});
    std::vector<TimedWord> words;
    // Word starts and ends look at the pieces beyond the limit too; only the word is cut there.
    for (std::size_t i = 0; i < count;) {
        if (!startsWord(pieces, i)) {
            ++i;
            continue;
        }
        // Cutting at count keeps the key to pieces that have a frame and lie within the limit:
        // "▁hel", "lo" with limit 1 gives "hel". The end still lies past i, so the loop advances.
        const std::size_t end = std::min(wordEnd(pieces, i), count);
        words.push_back({normalizedWordKey(pieces.subspan(i, end - i)), frames[i]});
        i = end;
    }
    return words;
}

std::span<const std::string> firstWordPieces(std::span<const std::string> pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (startsWord(pieces, i)) return pieces.subspan(i, wordEnd(pieces, i) - i);
    return {};
}

}  // namespace velomir::TokenPieceWords
