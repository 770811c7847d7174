/*
 * Cuts a text so that its pieces fit a weight budget: pieces takes the sentences in order, and cut
 * splits a heavy one ever finer into units, then packs neighbouring units greedily back together.
 * Splitting and packing use the same per-character measure, so a unit that was judged to fit still
 * fits when it is packed. No state is kept between calls, and the order of the text is kept
 * throughout.
 */
#include "Sources/Quendra/ReadAloud/PocketPieces.hpp"

#include "Platform/Unicode/FirstCodePoint.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"

#include <array>

namespace quendra::PocketRead {
namespace {

constexpr std::u32string_view kPlainPunctuation = U".,;:!?'\"()-\u2013\u2014";
constexpr std::u32string_view kClauseMarks = U",;:)\u2014\u2013";

// A character here may hold several code points. A mark with a combining accent on it has two, so
// it doesn't count as the plain mark it starts with.
bool isSingle(std::string_view character, std::u32string_view set) {
    const auto points = unicode::codePoints(character);
    return points.size() == 1 && set.find(points.front()) != std::u32string_view::npos;
}

int characterWeight(std::string_view character) {
    const char32_t first = unicode::firstCodePoint(character);
    // The number test comes first, so a character that is both a number and a letter weighs 3, not
    // 1. Only the first code point is asked, so an e with a combining accent weighs 1 like a bare
    // e.
    if (unicode::hasNumericValue(first)) return 3;
    if (unicode::isLetter(first) || unicode::isWhitespace(first)) return 1;
    if (isSingle(character, kPlainPunctuation)) return 1;
    return 3;
}

std::vector<std::string> clauses(const std::string& sentence) {
    const auto characters = unicode::characters(sentence);
    std::vector<std::string> found;
    std::string buffer;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        buffer += characters[index];
        if (!isSingle(characters[index], kClauseMarks)) continue;
        // A mark inside a number or a time doesn't end a clause: the comma in 1,000 and the colon
        // in 09:41 have a digit after them. A mark at the very end has no next character and does
        // cut.
        if (index + 1 < characters.size() && !unicode::isWhitespace(unicode::firstCodePoint(characters[index + 1]))) continue;
        found.push_back(unicode::trimmedSpaces(buffer));
        buffer.clear();
    }
    if (auto last = unicode::trimmedSpaces(buffer); !last.empty()) found.push_back(std::move(last));
    return found;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> found;
    std::string word;
    for (const auto& character : unicode::characters(text)) {
        if (unicode::isWhitespace(unicode::firstCodePoint(character))) {
            if (!word.empty()) found.push_back(std::move(word));
            // The string may just have been moved from, which leaves its content unspecified until
            // it is cleared.
            word.clear();
        } else {
            word += character;
        }
    }
    if (!word.empty()) found.push_back(std::move(word));
    return found;
}

// A word in chunks of at most `limit`, cut between characters.
void appendChunks(const std::string& word, int limit, std::vector<std::string>& units) {
    std::string chunk;
    int chunkWeight = 0;
    for (const auto& character : unicode::characters(word)) {
        const int added = characterWeight(character);
        // A chunk is closed only when the next character would go over the limit, so two
        // neighbouring chunks and a blank never fit together, and cut can't pack a split word back
        // with a blank in it. The empty check lets a character heavier than the limit stand alone
        // instead of adding an empty chunk.
        if (!chunk.empty() && chunkWeight + added > limit) {
            units.push_back(std::move(chunk));
            chunk.clear();
            chunkWeight = 0;
        }
        chunk += character;
        chunkWeight += added;
    }
    if (!chunk.empty()) units.push_back(std::move(chunk));
}

}  // namespace

int weight(std::string_view text) {
    int total = 0;
    for (const auto& character : unicode::characters(text)) total += characterWeight(character);
    return total;
}

std::vector<std::string> cut(std::string_view sentence, int maxWeight) {
    const std::string trimmed = unicode::trimmedWhitespace(sentence);
    // Text that fits is returned in one piece with its inner blanks untouched; blank text gives no
    // piece rather than an empty one.
    if (weight(trimmed) <= maxWeight) return trimmed.empty() ? std::vector<std::string>{} : std::vector{trimmed};
    std::vector<std::string> units;
    for (const auto& clause : clauses(trimmed)) {
        if (weight(clause) <= maxWeight) {
            units.push_back(clause);
            continue;
        }
        for (const auto& word : words(clause)) appendChunks(word, maxWeight, units);
    }
    std::vector<std::string> packed;
    std::string current;
    for (const auto& unit : units) {
        // The joining blank counts too: at a limit of 49, clauses of 39, 41 and 17 stay apart,
        // since 39 + 1 + 41 is 81 and 41 + 1 + 17 is 59.
        std::string candidate = current.empty() ? unit : current + " " + unit;
        if (weight(candidate) <= maxWeight) {
            current = std::move(candidate);
            continue;
        }
        if (!current.empty()) packed.push_back(std::move(current));
        current = unit;
    }
    if (!current.empty()) packed.push_back(std::move(current));
    return packed;
}

std::vector<std::string> pieces(std::string_view text, int maxWeight) {
    std::vector<std::string> all;
    for (const auto& sentence : ReadAloud::sentences(text))
        for (auto& piece : cut(sentence, maxWeight))
            if (!piece.empty()) all.push_back(std::move(piece));
    return all;
}

std::string sampleText() {
    std::string text =
        "Mira Lindqvist #5123 09:41:27 CET replying to #5120 @mira_l\n"
        "Here is where the nightly build stands after this morning's review. The candidate is still build "
        "202610281151 (the one from last night). Build 202610281152 waits in the queue. The signing check passed on "
        "both of them this morning. "
        "The first run on build 202610281151 finished at 09:41:27, but the second run, the one that was started again "
        "after the cache was cleared, stopped at the packaging step, and the log shows that the signing key was read, "
        "that the archive was written, that the checksum file was made, that the upload began, that it went on again, "
        "that it reached the mirror, that the mirror answered, that ticket #5120 was updated, that ticket #5121 was "
        "closed, that the reader asked about build 202610281152, that nobody had an answer yet, and that the thread "
        "was left open for the evening shift: so please check it before the next run starts. ";
    static constexpr std::array<const char*, 6> kShort = {
        "The tests passed again.", "The mirror is fast today.", "Nothing else is waiting.",
        "The next run starts at six.", "Ask if anything looks wrong.", "Thanks for checking."};
    // Sentences are added until the count reaches 1300, so a change to the fixed text above also
    // changes how many follow.
    for (std::size_t index = 0; unicode::characterCount(text) < 1300; ++index)
        text += std::string(kShort[index % kShort.size()]) + " ";
    return unicode::trimmedSpaces(text);
}

}  // namespace quendra::PocketRead
