#include "TextNorm/lib/spans.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <span>

namespace textnorm::lib {
namespace {

constexpr std::u32string_view EDGE_MARKS = U"!(),.:;?[]{}\"`";
constexpr std::u32string_view INNER_MARKS = U"!'()?[]{}\u00A7\u2013\u2019";
// Hyphens and slashes, which cut a word only where a number goes on through them.
constexpr std::u32string_view JOINTS = U"-/";
constexpr std::string_view EN_DASH = "\u2013";
constexpr std::size_t LONGEST_NUMBER_WORDS = 36;

bool isIn(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// An inner mark, a joint when `joints` cut, or a comma between two letters ("AM,two"); a comma
// between digits groups them.
bool cutsWord(std::u32string_view word, std::size_t at, bool joints) {
    if (isIn(INNER_MARKS, word[at]) || (joints && isIn(JOINTS, word[at]))) return true;
    return word[at] == U',' && at > 0 && at + 1 < word.size() && isAsciiLetter(word[at - 1]) && isAsciiLetter(word[at + 1]);
}

// The tokens of one word; the first one takes `lead` as its separator.
void tokenizeWord(std::u32string_view word, std::string_view lead, bool joints, std::vector<Pretoken>& tokens) {
    auto push = [&](std::u32string_view piece) {
        tokens.push_back({unicode::utf8(piece), std::string(lead)});
        lead = {};  // only the word's first token carries it
    };
    std::size_t leading = 0;
    while (leading < word.size() && isIn(EDGE_MARKS, word[leading])) ++leading;
    if (leading == word.size()) {
        for (std::size_t i = 0; i < word.size(); ++i) push(word.substr(i, 1));
        return;
    }
    std::size_t coreEnd = word.size();
    while (coreEnd > leading && isIn(EDGE_MARKS, word[coreEnd - 1])) --coreEnd;
    for (std::size_t i = 0; i < leading; ++i) push(word.substr(i, 1));
    std::size_t pending = leading;
    for (std::size_t i = leading; i < coreEnd; ++i) {
        if (!cutsWord(word, i, joints)) continue;
        if (pending < i) push(word.substr(pending, i - pending));
        push(word.substr(i, 1));
        pending = i + 1;
    }
    if (pending < coreEnd) push(word.substr(pending, coreEnd - pending));
    for (std::size_t i = coreEnd; i < word.size(); ++i) push(word.substr(i, 1));
}

bool endsWithGlueMark(std::string_view out) {
    if (out.empty()) return false;
    const char last = out.back();
    return last == '!' || last == ')' || last == '?' || last == ']' || last == '}' || out.ends_with(EN_DASH);
}

}  // namespace

namespace {

std::u32string_view withoutEdgeMarks(std::u32string_view word) {
    while (!word.empty() && isIn(EDGE_MARKS, word.front())) word.remove_prefix(1);
    while (!word.empty() && isIn(EDGE_MARKS, word.back())) word.remove_suffix(1);
    return word;
}

std::string firstPiece(std::u32string_view word) {
    word = withoutEdgeMarks(word);
    return unicode::utf8(word.substr(0, word.find_first_of(JOINTS)));
}

std::string lastPiece(std::u32string_view word) {
    word = withoutEdgeMarks(word);
    const auto joint = word.find_last_of(JOINTS);
    return unicode::utf8(joint == std::u32string_view::npos ? word : word.substr(joint + 1));
}

// Whether a word's hyphens and slashes cut it: where a number of the word before goes on in its
// first piece ("one hundred-car", "fifty five-millimeters") or its last piece goes on in the word
// after ("one-four hundred"). A word on its own keeps them ("one-on-one", "twenty-one").
bool jointsCut(std::span<const std::u32string_view> words, std::size_t index, const NumberWordTest& numberWord) {
    const auto word = words[index];
    if (!numberWord || word.find_first_of(JOINTS) == std::u32string_view::npos) return false;
    if (index > 0 && numberWord(lastPiece(words[index - 1])) && numberWord(firstPiece(word))) return true;
    return index + 1 < words.size() && numberWord(lastPiece(word)) && numberWord(firstPiece(words[index + 1]));
}

}  // namespace

std::vector<Pretoken> tokenize_for_spans(std::string_view text, const NumberWordTest& numberWord) {
    const std::u32string points = unicode::codePoints(text);
    const std::u32string_view all = points;
    std::vector<std::u32string_view> words;
    for (std::size_t i = 0; i < all.size();) {
        if (unicode::isWhitespace(all[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < all.size() && !unicode::isWhitespace(all[end])) ++end;
        words.push_back(all.substr(i, end - i));
        i = end;
    }
    std::vector<Pretoken> tokens;
    for (std::size_t index = 0; index < words.size(); ++index)
        tokenizeWord(words[index], tokens.empty() ? "" : " ", jointsCut(words, index, numberWord), tokens);
    return tokens;
}

std::string span_text(const std::vector<Pretoken>& tokens, std::size_t first, std::size_t end) {
    std::string text;
    for (std::size_t i = first; i < end; ++i) {
        if (i != first) text += tokens[i].sep;
        text += tokens[i].text;
    }
    return text;
}

void append_piece(std::string& out, std::string_view sep, std::string_view piece) {
    if (!sep.empty()) {
        out += sep;
    } else if (endsWithGlueMark(out) && !piece.empty() && foundation::isAsciiAlphanumeric(piece.front())) {
        out += ' ';
    }
    out += piece;
}

std::string search_spans(std::string_view text, std::size_t limit, const PassList& passes, const NumberWordTest& numberWord) {
    return search_spans(
        text, limit, PassListSeeingNeighbours([&](std::string_view span, std::string_view, std::string_view) { return passes(span); }),
        numberWord);
}

std::string search_spans(std::string_view text, std::size_t limit, const PassListSeeingNeighbours& passes,
                         const NumberWordTest& numberWord) {
    const auto tokens = tokenize_for_spans(unicode::trimmedWhitespace(text), numberWord);
    const std::size_t n = tokens.size();
    limit = std::max<std::size_t>(limit, 1);
    std::string out;
    for (std::size_t first = 0; first < n;) {
        std::size_t taken = 0;
        std::optional<std::string> best;
        // A run of number words goes on past the limit, up to the longest number said whole (six
        // groups of "nine hundred and ninety nine" and their scale words), so that it is one span.
        const auto inNumber = [&](std::size_t at) {
            return numberWord(tokens[at].text) || (tokens[at].text == "and" && at + 1 < n && numberWord(tokens[at + 1].text));
        };
        std::size_t reach = std::min(first + limit, n);
        bool numberRun = numberWord && reach < n;
        for (std::size_t at = first; numberRun && at < reach; ++at) numberRun = inNumber(at);
        if (numberRun)
            while (reach < n && reach - first < LONGEST_NUMBER_WORDS && inNumber(reach)) ++reach;
        const std::string_view before = first > 0 ? std::string_view(tokens[first - 1].text) : std::string_view();
        for (std::size_t end = reach; end > first; --end) {
            // A span does not end on a number word cut off by a joint when the number goes on in the
            // next word ("MIG-twenty" of "MIG-twenty five").
            if (numberWord && end - first > 2 && end < n && tokens[end - 1].sep.empty() && (tokens[end - 2].text == "-" || tokens[end - 2].text == "/") &&
                numberWord(tokens[end - 1].text) && numberWord(tokens[end].text))
                continue;
            const auto span = span_text(tokens, first, end);
            auto answer = passes(span, before, end < n ? std::string_view(tokens[end].text) : std::string_view());
            if (!answer) continue;
            const auto trimmed = unicode::trimmedWhitespace(*answer);
            if (trimmed.empty() || trimmed == span) continue;
            best = std::move(answer);
            taken = end - first;
            break;
        }
        if (best) {
            append_piece(out, tokens[first].sep, *best);
            first += taken;
            // A lone full stop against an answer that ends in one ("ten ten PM." as "10:10 P.M.")
            // is that answer's: English writes the abbreviation's stop once at a sentence's end.
            const bool loneStop = first < n && tokens[first].text == "." && tokens[first].sep.empty() &&
                                  (first + 1 == n || tokens[first + 1].text != ".");
            if (loneStop && out.ends_with('.')) ++first;
        } else {
            append_piece(out, tokens[first].sep, tokens[first].text);
            ++first;
        }
    }
    return out;
}

}  // namespace textnorm::lib
