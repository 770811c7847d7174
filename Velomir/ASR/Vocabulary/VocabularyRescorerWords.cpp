// The rescorer's word list from the recognizer's token timings, the questions the strategies ask
// about spans of it, and each word found again in the transcript text for the evidence output.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace velomir {
namespace {

// The straight quote is in both quote sets, so it is cut from either end, whereas a curly or
// angled quote is cut only on its own side.
constexpr std::u32string_view openingQuotes = U"\u0022\u201C\u00AB\u2039\u300C\u300E";
constexpr std::u32string_view closingQuotes = U"\u0022\u201D\u00BB\u203A\u300D\u300F";
// The exclamation and question marks are absent here and among the joiners, so a word ending in
// one gets no core range.
constexpr std::u32string_view trailingPunctuation = U"\u002E\u002C\u003B\u2026\u3002\u3001\uFF1B";
// A dot is also trailing punctuation, and trimming runs before the word character test: "York."
// loses its dot, while ".net" keeps the leading one. "C#" stays whole.
constexpr std::u32string_view joiners = U"#.@%&*/\\_-`'\u2019^";

// Whether the character is exactly one of the code points of `set`.
bool isOneOf(std::string_view character, std::u32string_view set) {
    const auto points = unicode::codePoints(character);
    return points.size() == 1 && set.find(points.front()) != std::u32string_view::npos;
}

// The first code point decides, so a letter followed by a combining accent still counts as a
// letter.
bool isLetterOrNumber(std::string_view character) {
    const auto points = unicode::codePoints(character);
    return !points.empty() && (unicode::isLetter(points.front()) || unicode::hasNumericValue(points.front()));
}

// The text as characters with their byte offsets: character i is bytes [at[i], at[i + 1]).
struct ClusteredText {
    explicit ClusteredText(std::string_view text) : text(text), at(unicode::clusterBoundaries(text)) {
        // One boundary must exist even for an empty text, because count() subtracts one and would
        // wrap around on an empty list.
        if (at.empty()) at.push_back(0);
    }
    std::size_t count() const { return at.size() - 1; }
    std::string_view operator[](std::size_t i) const { return text.substr(at[i], at[i + 1] - at[i]); }
    // The character index of a byte offset on a boundary, else none.
    std::optional<std::size_t> index(std::size_t byte) const {
        const auto found = std::lower_bound(at.begin(), at.end(), byte);
        if (found == at.end() || *found != byte) return std::nullopt;
        return std::size_t(found - at.begin());
    }
    std::string_view text;
    std::vector<std::size_t> at;
};

// Takes character indices and returns byte offsets. The right-hand loop accepts quotes and
// punctuation in any mixture, so York." loses the quote and then the dot. If nothing remains there
// is no range.
std::optional<VocabularyRescorer::IndexRange> coreRange(const ClusteredText& chars, std::size_t lower,
                                                        std::size_t upper) {
    while (lower < upper && isOneOf(chars[lower], openingQuotes)) ++lower;
    if (lower >= upper) return std::nullopt;
    while (upper > lower &&
           (isOneOf(chars[upper - 1], closingQuotes) || isOneOf(chars[upper - 1], trailingPunctuation)))
        --upper;
    if (upper <= lower) return std::nullopt;
    // Only the two ends are tested, so a bracketed "(ab)" is refused while odd characters inside a
    // word are accepted.
    if (!VocabularyRescorer::isWordCharacter(chars[lower]) || !VocabularyRescorer::isWordCharacter(chars[upper - 1]))
        return std::nullopt;
    return VocabularyRescorer::IndexRange{std::int64_t(chars.at[lower]), std::int64_t(chars.at[upper])};
}

}  // namespace

// Pieces collect in a buffer until a token with an opening mark starts the next word. Each word
// takes its start time from its first piece and its end time from its last.
std::vector<VocabularyRescorer::WordTiming> VocabularyRescorer::makeWordTimings(
    const std::vector<TokenTiming>& tokenTimings) {
    std::vector<WordTiming> words;
    std::string buffer;
    std::size_t firstIndex = 0, lastIndex = 0;
    double startTime = 0, lastEnd = 0;
    bool contiguous = true, skipped = false;
    auto close = [&] {
        std::string word(unicode::trimmingBlanks(buffer));
        // A lone mark or a token of blanks leaves nothing after trimming and produces no word.
        if (!word.empty()) {
            std::optional<IndexRange> range;
            if (contiguous) range = IndexRange{std::int64_t(firstIndex), std::int64_t(lastIndex + 1)};
            words.push_back({std::move(word), startTime, lastEnd, range});
        }
        buffer.clear();
    };
    for (std::size_t i = 0; i < tokenTimings.size(); ++i) {
        const auto& token = tokenTimings[i];
        // A filler changes neither the last index nor the end time, so blanks after a word do not
        // stretch it.
        if (TokenTiming::isFillerPiece(token.token)) {
            skipped = true;
            continue;
        }
        const std::size_t mark = TokenTiming::openingMarkLength(token.token);
        // An unmarked token continues a word only if there is one to continue. At the start of the
        // list, or after a lone mark, it opens a word itself and supplies the start time.
        if (mark == 0 && !buffer.empty()) {
            buffer += token.token;
            // The range is given up only when a filler lies between two joined pieces, since a
            // half-open range would then cover a token that is not part of the word.
            if (skipped) contiguous = false;
        } else {
            close();
            buffer = token.token.substr(mark);
            firstIndex = i;
            startTime = token.startTime;
            contiguous = true;
        }
        skipped = false;
        lastIndex = i;
        lastEnd = token.endTime;
    }
    // No further token arrives to close the last word, so without this call it would be lost.
    close();
    return words;
}

std::vector<std::string> VocabularyRescorer::spanWords(const std::vector<WordTiming>& words,
                                                       const WordIndices& indices) {
    std::vector<std::string> texts;
    texts.reserve(indices.size());
    // The checked access throws for an index outside the list, a negative one included, as the
    // cast makes it huge.
    for (const auto index : indices) texts.push_back(words.at(std::size_t(index)).word);
    return texts;
}

std::optional<VocabularyRescorer::IndexRange> VocabularyRescorer::tokenRange(const std::vector<WordTiming>& words,
                                                                             const WordIndices& span) {
    const auto valid = [&](std::int64_t index) { return index >= 0 && std::size_t(index) < words.size(); };
    if (span.empty() || !valid(span.front())) return std::nullopt;
    // This is a copy, so extending its upper bound below leaves the word list untouched.
    auto range = words[std::size_t(span.front())].tokenRange;
    if (!range) return std::nullopt;
    for (std::size_t k = 1; k < span.size(); ++k) {
        if (span[k] != span[k - 1] + 1 || !valid(span[k])) return std::nullopt;
        const auto& next = words[std::size_t(span[k])].tokenRange;
        // Neighbouring words must also touch in the token list: 6 to 7 followed by 8 to 9 leaves
        // token 7 uncovered, so no single range fits.
        if (!next || next->lowerBound != range->upperBound) return std::nullopt;
        range->upperBound = next->upperBound;
    }
    return range;
}

std::optional<std::pair<std::int64_t, double>> VocabularyRescorer::nearestWordIndex(
    const std::vector<WordTiming>& words, double time) {
    std::optional<std::pair<std::int64_t, double>> best;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const double distance = std::abs((words[i].startTime + words[i].endTime) / 2 - time);
        // The strict comparison keeps the earlier word on a tie.
        if (!best || distance < best->second) best = {std::int64_t(i), distance};
    }
    return best;
}

bool VocabularyRescorer::isWordCharacter(std::string_view character) {
    if (isLetterOrNumber(character) || isOneOf(character, joiners)) return true;
    bool anySymbol = false;
    // Combining marks are skipped but do not count as symbols, so a currency sign with an accent
    // passes, while a cluster of marks alone or an empty text does not.
    for (const char32_t c : unicode::codePoints(character)) {
        if (unicode::isMark(c)) continue;
        if (!unicode::isMathOrCurrencySymbol(c)) return false;
        anySymbol = true;
    }
    return anySymbol;
}

std::optional<VocabularyRescorer::IndexRange> VocabularyRescorer::coreUTF8Range(std::size_t lower, std::size_t upper,
                                                                                std::string_view text) {
    const ClusteredText chars(text);
    const auto from = chars.index(lower), to = chars.index(upper);
    // Both offsets must lie on character boundaries and be in order; an offset inside a multi-byte
    // character gives no range.
    if (!from || !to || *from > *to) return std::nullopt;
    return coreRange(chars, *from, *to);
}

// Looks for a way to write all words into the text in order, with only characters that are neither
// letters nor numbers between and around them. Exactly one such way must exist, otherwise no word
// gets a range. The result has one entry per word.
std::vector<std::optional<VocabularyRescorer::IndexRange>> VocabularyRescorer::alignWordsToBaseText(
    std::string_view text, const std::vector<std::string>& words) {
    std::vector<std::optional<IndexRange>> none(words.size());
    if (words.empty()) return {};
    // An empty word would fit at any position, so it makes the whole alignment meaningless.
    if (std::any_of(words.begin(), words.end(), [](const std::string& word) { return word.empty(); })) return none;

    const ClusteredText chars(text);
    const std::size_t end = chars.count();
    // Yields the last position where the next word may start: the first letter or number at or
    // after the given one, since skipping that would leave text unaccounted for.
    const auto limitAfter = [&](std::size_t position) {
        while (position < end && !isLetterOrNumber(chars[position])) ++position;
        return position;
    };
    // The character index just past `word` written at `position`, else none.
    const auto matchAt = [&](const std::string& word, std::size_t position) -> std::optional<std::size_t> {
        const std::size_t byte = chars.at[position];
        if (text.size() - byte < word.size() || text.compare(byte, word.size(), word) != 0) return std::nullopt;
        // The end must be a character boundary as well, so "cafe" does not match in front of a
        // combining accent.
        return chars.index(byte + word.size());
    };

    // One level of a depth-first search: the word to place, where the previous one ended, the last
    // allowed start and the next start to try, which is empty once the limit has been tried. The
    // explicit stack keeps long transcripts from recursing deeply.
    struct Frame {
        std::size_t wordIndex, cursor, limit;
        std::optional<std::size_t> next;
        int alignmentsAtEntry;
    };
    // The cursor runs from 0 to end, so multiplying by end + 1 keeps keys distinct: with end 9,
    // word 2 at cursor 3 gives 23.
    const auto stateKey = [&](std::size_t wordIndex, std::size_t cursor) { return wordIndex * (end + 1) + cursor; };
    std::unordered_set<std::size_t> failed;
    std::vector<Frame> stack{{0, 0, limitAfter(0), std::size_t(0), 0}};
    std::vector<std::pair<std::size_t, std::size_t>> matched, saved;
    int alignments = 0;
    const auto pop = [&] {
        stack.pop_back();
        // Each frame but the first has one entry in matched, so the guard matters only when the
        // root itself is removed.
        if (!matched.empty()) matched.pop_back();
    };
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.wordIndex < words.size()) {
            if (top.next && *top.next < end) {
                const std::size_t position = *top.next;
                // The next start is stored before a child is pushed, because the push may move the
                // stack's storage and leave top dangling.
                if (position < top.limit) top.next = position + 1;
                else top.next.reset();
                const auto matchEnd = matchAt(words[top.wordIndex], position);
                if (matchEnd && !failed.count(stateKey(top.wordIndex + 1, *matchEnd))) {
                    matched.emplace_back(position, *matchEnd);
                    const Frame child{top.wordIndex + 1, *matchEnd, limitAfter(*matchEnd), *matchEnd, alignments};
                    stack.push_back(child);
                }
                continue;
            }
            // A state is marked as failed only if no alignment was found beneath it. Marking a
            // successful one would hide a second route through it and make an ambiguous text look
            // unique.
            if (top.alignmentsAtEntry == alignments) failed.insert(stateKey(top.wordIndex, top.cursor));
            pop();
            continue;
        }
        // All words are placed, but the attempt counts only if no letter or number follows the
        // last one, which rejects "Go" in "Go on".
        if (top.limit == end) {
            if (++alignments == 1) saved = matched;
        }
        pop();
        // Two alignments already prove the text ambiguous, as with "..." in "Go ... ...", so the
        // search can stop.
        if (alignments >= 2) break;
    }
    if (alignments != 1) return none;
    std::vector<std::optional<IndexRange>> ranges;
    ranges.reserve(words.size());
    // The matches are in word order, and a word without a usable core gets an empty entry while
    // the others keep theirs.
    for (const auto& [lower, upper] : saved) ranges.push_back(coreRange(chars, lower, upper));
    return ranges;
}

}  // namespace velomir
