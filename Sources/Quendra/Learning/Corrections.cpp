/*
 * Compares a field's text before and after an edit and returns the changes that look like
 * corrections of a pasted text. findCorrections locates the paste by the characters around it or,
 * failing that, by words; diff then gives the changed blocks, collect filters them and adds their
 * neighbours, and correction judges a single block by length, punctuation and sound. The caller's
 * word test only decides whether a correction counts as everyday. Nothing is remembered between
 * calls.
 */
#include "Sources/Quendra/Learning/Corrections.hpp"

#include "Platform/Unicode/FirstCodePoint.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"

#include <algorithm>

namespace quendra::Learner {

namespace {

using Characters = std::vector<std::string>;

// Characters kept on each side of the paste as anchors for finding it again in the new text.
constexpr size_t contextCharacters = 40;
// diff fills a table of old words times new words, so these limits bound its size: 400 by 1000
// when the paste is found by its surroundings, 1500 by 1500 when it is found by words.
constexpr size_t mostPastedWords = 400;
constexpr size_t mostEditedWords = 1000;
constexpr size_t mostFieldWords = 1500;
constexpr size_t mostReplacedWords = 4;
constexpr size_t mostTypedWords = 3;
constexpr size_t mostChangedPlaces = 3;

std::string textOf(const Characters& characters, size_t start, size_t end) {
    std::string text;
    for (size_t i = start; i < end && i < characters.size(); ++i) text += characters[i];
    return text;
}

bool matchesAt(const Characters& text, const Characters& needle, size_t at) {
    if (at + needle.size() > text.size()) return false;
    return std::equal(needle.begin(), needle.end(), text.begin() + static_cast<std::ptrdiff_t>(at));
}

// Forward occurrences of `needle` within [from, to), each search starting one character after
// the previous occurrence's start.
std::vector<size_t> occurrences(const Characters& text, const Characters& needle, size_t from, size_t to) {
    std::vector<size_t> found;
    // An empty needle would otherwise match at every offset.
    if (needle.empty()) return found;
    to = std::min(to, text.size());
    // The whole needle has to end by `to`, and overlapping matches count: "aa" in "aaa" is found
    // at 0 and 1.
    for (size_t at = from; at + needle.size() <= to; ++at)
        if (matchesAt(text, needle, at)) found.push_back(at);
    return found;
}

std::optional<size_t> lastOccurrence(const Characters& text, const Characters& needle) {
    if (needle.size() > text.size()) return std::nullopt;
    // The condition tests before it decrements, so the unsigned index reaches 0 without wrapping
    // inside the loop. With 10 characters and a needle of 4 the body runs for 6 down to 0.
    for (size_t at = text.size() - needle.size() + 1; at-- > 0;)
        if (matchesAt(text, needle, at)) return at;
    return std::nullopt;
}

char32_t lastCodePoint(std::string_view text) {
    // The null character stands for an empty text; it is neither a sentence mark nor a line feed,
    // so the callers' tests simply fail on it.
    auto points = unicode::codePoints(text);
    return points.empty() ? U'\0' : points.back();
}

bool endsSentenceMark(char32_t c) { return c == U'.' || c == U'!' || c == U'?'; }

bool hasInnerCapital(const std::string& word) {
    auto characters = unicode::characters(word);
    for (size_t i = 1; i < characters.size(); ++i)
        if (unicode::isUppercase(unicode::firstCodePoint(characters[i]))) return true;
    return false;
}

std::vector<std::string> texts(const std::vector<Word>& words, size_t start, size_t end) {
    std::vector<std::string> out;
    for (size_t i = start; i < end; ++i) out.push_back(words[i].text);
    return out;
}

std::optional<size_t> nearestOccurrence(const Characters& text, const Characters& needle, size_t near) {
    // Offsets are unsigned, so the smaller is taken from the larger; a plain difference would wrap
    // for occurrences before `near`.
    auto distance = [near](size_t at) { return at > near ? at - near : near - at; };
    // Occurrences come in rising order and only a strictly smaller distance replaces the best,
    // which is what keeps the earlier one on a tie.
    std::optional<size_t> best;
    for (size_t at : occurrences(text, needle, 0, text.size()))
        if (!best || distance(at) < distance(*best)) best = at;
    return best;
}

// Whether the block's typed text only adds to the paste's first or last word: text typed right
// before or after the dictation, not a change of its words ("again." followed by "x" is the
// word "again.x").
bool typedAgainstThePaste(const Block& block, const std::vector<Word>& oldWords, const std::vector<Word>& newWords,
                          size_t pasteStart, size_t pasteEnd) {
    const std::string oldText = unicode::joined(texts(oldWords, block.oldStart, block.oldEnd), " ");
    const std::string newText = unicode::joined(texts(newWords, block.newStart, block.newEnd), " ");
    // Growth alone is not enough; the old text must also survive unchanged at the paste's edge.
    // With kwendra as the last pasted word, kwendras is text typed against it, while the same
    // change in the middle of the paste goes on to be judged as a correction.
    if (newText.size() <= oldText.size()) return false;
    return (block.oldEnd == pasteEnd && newText.starts_with(oldText)) ||
           (block.oldStart == pasteStart && newText.ends_with(oldText));
}

// Steps 9 and 10: the corrections of the blocks, unless the whole change is a rewrite. The pasted
// words are oldWords[pasteStart, pasteStart + pastedCount).
std::vector<Correction> collect(const std::vector<Block>& blocks, const std::vector<Word>& oldWords,
                                const std::vector<Word>& newWords, bool startsSentence, size_t pasteStart,
                                size_t pastedCount, bool includeEveryday, const WordTest& test) {
    std::vector<Correction> found;
    // Counts the pasted words of replaced blocks, including blocks turned down further on, so a
    // large edit weighs against the small ones beside it. Pure insertions and deletions add
    // nothing here, yet they do count as changed places below.
    size_t changed = 0;
    for (const auto& block : blocks) {
        const size_t oldCount = block.oldEnd - block.oldStart, newCount = block.newEnd - block.newStart;
        if (oldCount == 0 || newCount == 0) continue;
        if (typedAgainstThePaste(block, oldWords, newWords, pasteStart, pasteStart + pastedCount)) continue;
        changed += oldCount;
        // Skipped only after its words were counted: too long to learn from, but still evidence of
        // a rewrite.
        if (oldCount > mostReplacedWords || newCount > mostTypedWords) continue;
        const bool atSentenceStart = block.newStart == 0 ? startsSentence : newWords[block.newStart - 1].endsSentence;
        auto made = correction(texts(oldWords, block.oldStart, block.oldEnd),
                               texts(newWords, block.newStart, block.newEnd), atSentenceStart, test);
        if (!made || (made->everyday && !includeEveryday)) continue;
        // Neighbours come from the new text and stay within the sentence; otherwise the default
        // markers remain. In "Wow. Great it works" the word before Great ends a sentence, so left
        // stays "<s>" while right becomes "it".
        if (block.newStart > 0 && !newWords[block.newStart - 1].endsSentence)
            made->left = newWords[block.newStart - 1].key;
        if (block.newEnd < newWords.size() && !newWords[block.newEnd - 1].endsSentence)
            made->right = newWords[block.newEnd].key;
        found.push_back(std::move(*made));
    }
    if (blocks.size() > mostChangedPlaces) return {};
    // Under 8 pasted words 3 may change, from 8 on two fifths rounded down: 8 words allow 3, 10
    // allow 4. Going over discards every correction found, not just the surplus.
    const size_t allowed = pastedCount < 8 ? 3 : (2 * pastedCount) / 5;
    if (changed > allowed) return {};
    return found;
}

}  // namespace

std::string Correction::text() const { return heard + " \u2192 " + term; }

std::vector<Word> words(std::string_view text) {
    std::vector<Word> out;
    for (const auto& token : unicode::splitAtWhitespace(text)) {
        std::u32string points = unicode::codePoints(token);
        // "#" counts as punctuation and needs the exception; "+" is a symbol in Unicode and stays
        // anyway, so C++ and #tags keep their marks.
        auto trims = [](char32_t c) { return unicode::isPunctuation(c) && c != U'#'; };
        size_t start = 0, end = points.size();
        while (start < end && trims(points[start])) ++start;
        while (end > start && trims(points[end - 1])) --end;
        Word word;
        word.text = unicode::utf8(std::u32string_view(points).substr(start, end - start));
        word.key = key(word.text);
        // A token without letters or numbers, such as "--", gives no word, so indexes into the
        // result count words and not tokens.
        if (word.key.empty()) continue;
        // Read from the untrimmed token, because trimming has already taken the mark off
        // word.text.
        word.endsSentence = endsSentenceMark(points.empty() ? U'\0' : points.back());
        out.push_back(std::move(word));
    }
    return out;
}

// Spaces go as well as punctuation, so "kwen dra" and "KwenDra" share the key kwendra. correction
// relies on this to recognise a change of capitals or punctuation alone.
std::string key(std::string_view text) {
    std::string out;
    for (char32_t c : unicode::codePoints(unicode::lowercased(text)))
        if (unicode::isLetter(c) || unicode::isNumber(c)) unicode::appendUTF8(out, c);
    return out;
}

std::vector<Block> diff(const std::vector<std::string>& older, const std::vector<std::string>& newer) {
    const size_t n = older.size(), m = newer.size();
    // lcs[i][j] is the length of the longest common subsequence of older from i on and newer from
    // j on. The extra row and column of zeros stand for an exhausted list, and filling from the
    // end lets the walk below run forwards.
    std::vector<std::vector<size_t>> lcs(n + 1, std::vector<size_t>(m + 1, 0));
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            lcs[i][j] = older[i] == newer[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::vector<Block> blocks;
    // i and j are the walk's positions; a and b mark where the current change began, just after
    // the last matching pair.
    size_t i = 0, j = 0, a = 0, b = 0;
    auto emit = [&] {
        // Two matches in a row leave nothing between them, and no block is made for that.
        if (i > a || j > b) blocks.push_back(Block{a, i, b, j});
    };
    while (true) {
        if (i >= n && j >= m) {
            emit();
            break;
        }
        if (i < n && j < m && older[i] == newer[j]) {
            // The pending change must be recorded before the indexes step over the match, or its
            // ranges would include the matching word.
            emit();
            a = ++i;
            b = ++j;
        } else if (i >= n) {
            ++j;
        } else if (j >= m) {
            ++i;
        } else if (lcs[i][j + 1] < lcs[i + 1][j]) {
            ++i;
        } else {
            // A tie also moves on in the new list. Turning a b into b a therefore keeps a and
            // reports b as inserted before it and deleted after it.
            ++j;
        }
    }
    return blocks;
}

std::optional<size_t> nearestRange(std::string_view needle, std::string_view text, size_t near) {
    return nearestOccurrence(unicode::characters(text), unicode::characters(needle), near);
}

std::string phoneticKey(std::string_view text) {
    std::string letters;
    for (char32_t c : unicode::codePoints(unicode::lowercased(text)))
        if (unicode::isLetter(c)) unicode::appendUTF8(letters, c);
    // The pairs run in this order over the whole text, so the two-letter ones must come before
    // their single letters: quick becomes kwik, but with "q" ahead of "qu" it would become kuik.
    static const std::pair<const char*, const char*> replacements[] = {
        {"ph", "f"}, {"ck", "k"}, {"qu", "kw"}, {"c", "k"}, {"q", "k"}, {"z", "s"}, {"x", "ks"}};
    for (const auto& [from, to] : replacements) letters = unicode::replacingOccurrences(letters, from, to);
    // Doubles are collapsed last because the replacements can create them: sz first turns into ss,
    // then into s.
    std::string collapsed;
    std::string previous;
    for (auto& character : unicode::characters(letters)) {
        if (character != previous) collapsed += character;
        previous = character;
    }
    return collapsed;
}

size_t editDistance(std::string_view a, std::string_view b) {
    const auto left = unicode::characters(a), right = unicode::characters(b);
    if (left.empty()) return right.size();
    if (right.empty()) return left.size();
    // One row is enough: it holds the distances from the left characters handled so far to each
    // prefix of right.
    std::vector<size_t> row(right.size() + 1);
    for (size_t j = 0; j <= right.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= left.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= right.size(); ++j) {
            // Saved before it is overwritten, since the next column needs the previous row's value
            // as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (left[i - 1] == right[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[right.size()];
}

bool soundsAlike(std::string_view a, std::string_view b) {
    const std::string p = phoneticKey(a), q = phoneticKey(b);
    // Phonetic keys hold letters only, so a bare number has an empty key and sounds like nothing.
    // The check also keeps the division below from meeting a zero length.
    if (p.empty() || q.empty()) return false;
    const size_t pLength = unicode::characterCount(p), qLength = unicode::characterCount(q);
    const double shorter = static_cast<double>(std::min(pLength, qLength));
    const double longer = static_cast<double>(std::max(pLength, qLength));
    if (shorter / longer < 0.5) return false;
    // One minus the edits per character of the longer key. fryday and friday differ in 1 of 6,
    // about 0.83, and pass; red and blue pass the length test with 3 to 4 but need 4 edits, which
    // gives 0.
    return 1.0 - static_cast<double>(editDistance(p, q)) / longer >= 0.6;
}

bool isSpecialWord(size_t index, const std::string& word, bool atSentenceStart, const KnownWord& isKnown) {
    for (char32_t c : unicode::codePoints(word))
        if (unicode::isNumber(c)) return true;
    if (hasInnerCapital(word)) return true;
    auto characters = unicode::characters(word);
    // The exception covers only the first typed word of a sentence, and it does not make that word
    // ordinary: it still has to pass the known-word test below.
    if (!characters.empty() && unicode::isUppercase(unicode::firstCodePoint(characters.front())) &&
        !(atSentenceStart && index == 0))
        return true;
    return !isKnown(unicode::lowercased(word));
}

WordTest specialWordTest(KnownWord isKnown) {
    // The returned function owns the predicate, but whatever the predicate itself refers to must
    // live as long as that function does.
    return [isKnown = std::move(isKnown)](size_t index, const std::string& word, bool atSentenceStart) {
        return isSpecialWord(index, word, atSentenceStart, isKnown);
    };
}

std::optional<Correction> correction(const std::vector<std::string>& older, const std::vector<std::string>& newer,
                                     bool atSentenceStart, const WordTest& test) {
    const std::string newText = unicode::joined(newer, " "), oldText = unicode::joined(older, " ");
    const size_t length = unicode::characterCount(newText);
    // The length counts characters, including the joining spaces. A typed time such as 12:30 stops
    // here at its colon, before any comparison of sounds.
    if (length < 2 || length > 40 || newText.find_first_of("@/\\:") != std::string::npos) return std::nullopt;
    // Sentence punctuation inside a typed word: a word typed against the next one ("again.x").
    if (holdsSentencePunctuation(newText)) return std::nullopt;
    const std::string newKey = key(newText), oldKey = key(oldText);
    if (newKey.empty()) return std::nullopt;
    Correction made;
    made.term = newText;
    if (newKey == oldKey) {
        // Only capitals or punctuation differ: inner capitals are learned, a first capital never.
        const bool innerCapital = std::any_of(newer.begin(), newer.end(), hasInnerCapital);
        if (!innerCapital || newText == oldText) return std::nullopt;
        // heard stays empty and everyday false, so a change of capitals is reported even when
        // everyday corrections are left out.
        return made;
    }
    // Keys carry no spaces, so a changed word count does not matter: "kwen dra" is compared as
    // kwendra with quendra, and both have the phonetic key kwendra.
    if (!soundsAlike(oldKey, newKey)) return std::nullopt;
    made.heard = unicode::lowercased(oldText);
    // Assumed until one special word among those typed clears it.
    made.everyday = true;
    for (size_t i = 0; i < newer.size(); ++i)
        if (test(i, newer[i], atSentenceStart)) made.everyday = false;
    return made;
}

std::vector<Correction> findCorrections(std::string_view inserted, std::string_view before, std::string_view now,
                                        bool includeEveryday, const WordTest& test) {
    const Characters beforeText = unicode::characters(before), pastedText = unicode::characters(inserted);
    if (pastedText.empty()) return {};
    // The last occurrence is taken as the paste: for "kwen dra" in "kwen dra and kwen dra" that is
    // offset 13.
    auto found = lastOccurrence(beforeText, pastedText);
    if (!found) return {};
    const size_t p = *found, pastedEnd = p + pastedText.size();
    const Characters leftContext(beforeText.begin() + static_cast<std::ptrdiff_t>(p - std::min(p, contextCharacters)),
                                 beforeText.begin() + static_cast<std::ptrdiff_t>(p));
    const Characters rightContext(
        beforeText.begin() + static_cast<std::ptrdiff_t>(pastedEnd),
        beforeText.begin() + static_cast<std::ptrdiff_t>(std::min(beforeText.size(), pastedEnd + contextCharacters)));
    const std::string left = textOf(leftContext, 0, leftContext.size());
    const std::string right = textOf(rightContext, 0, rightContext.size());

    const auto pasted = words(inserted);
    if (pasted.empty() || pasted.size() > mostPastedWords) return {};

    const Characters nowText = unicode::characters(now);
    std::optional<size_t> start;
    // No text before the paste means it opened the field, so the search starts at 0. Otherwise the
    // context is looked for near its old offset, and start stays empty when it is gone.
    if (leftContext.empty()) {
        start = 0;
    } else {
        if (auto at = nearestOccurrence(nowText, leftContext, p - leftContext.size())) start = *at + leftContext.size();
    }

    if (start) {
        // Bounds how far the edited paste may reach: 20 pasted characters give a window of at most
        // 240.
        const size_t windowEnd = std::min(nowText.size(), *start + 2 * pastedText.size() + 200);
        size_t end = windowEnd;
        // Whitespace alone would match at almost any gap and cut the text short, so it is no
        // anchor. Without a usable one the words run to the window's end, and text added there
        // appears as an insertion.
        if (!unicode::trimmedWhitespace(right).empty()) {
            auto ends = occurrences(nowText, rightContext, *start, windowEnd);
            if (!ends.empty()) end = ends.front();
        }
        const auto edited = words(textOf(nowText, *start, end));
        if (edited.size() > mostEditedWords) return {};
        bool startsSentence = true;
        if (!unicode::trimmedWhitespace(left).empty()) {
            const char32_t last = lastCodePoint(unicode::trimmedSpaces(left));
            startsSentence = endsSentenceMark(last) || last == U'\n';
        }
        // Compares text and not key, since a change of capitals alone must produce a block for
        // correction to see it.
        auto blocks = diff(texts(pasted, 0, pasted.size()), texts(edited, 0, edited.size()));
        return collect(blocks, pasted, edited, startsSentence, 0, pasted.size(), includeEveryday, test);
    }

    // The text before the paste changed too: find the paste by words.
    const auto beforeWords = words(before), nowWords = words(now);
    if (beforeWords.size() > mostFieldWords || nowWords.size() > mostFieldWords) return {};
    // k counts the words before the paste. If the paste was glued to the word before, as "dra
    // meet" in "Hello kwendra meet", the counts do not fit: k is 2 and n is 2, but the field has 3
    // words, and nothing is learned.
    const size_t k = words(textOf(beforeText, 0, p)).size(), n = pasted.size();
    if (beforeWords.size() < k + n) return {};
    for (size_t i = 0; i < n; ++i)
        if (beforeWords[k + i].text != pasted[i].text) return {};
    std::vector<Block> inside;
    for (const auto& block : diff(texts(beforeWords, 0, beforeWords.size()), texts(nowWords, 0, nowWords.size()))) {
        // A replacement must lie wholly in the paste, an insertion strictly between its words. For
        // "Hello there, see you at the kwen dra meet" with k 2 and n 7, the block [0, 2) for the
        // greeting is outside and [6, 8) for kwen dra is inside.
        const bool within = block.oldStart < block.oldEnd ? block.oldStart >= k && block.oldEnd <= k + n
                                                          : block.oldStart > k && block.oldStart < k + n;
        if (within) inside.push_back(block);
    }
    // The `true` matters only for a block at the very first word of the field; elsewhere the word
    // before it decides.
    return collect(inside, beforeWords, nowWords, true, k, n, includeEveryday, test);
}

}  // namespace quendra::Learner
