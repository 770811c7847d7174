/*
 * Rewrites text left to right by asking the caller's passes about shorter and shorter runs of
 * tokens at each position. search_spans trims and tokenizes the text once, joins each candidate
 * run with span_text and writes the result through append_piece. The separators stored in the
 * tokens carry the spacing from the first step to the last, so a token's text alone does not
 * rebuild the sentence.
 */
#include "TextNorm/lib/span_search.hpp"

#include "TextNorm/itn/en/spoken_text.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>

namespace textnorm {
namespace {

bool isEdgeMark(char32_t c) { return std::u32string_view(U"!(),.:;?[]{}\"`").find(c) != std::u32string_view::npos; }
bool isInnerMark(char32_t c) { return std::u32string_view(U"!'()?[]{}\u00A7\u2013").find(c) != std::u32string_view::npos; }
bool isGlueMark(char32_t c) { return std::u32string_view(U"!)?]}\u2013").find(c) != std::u32string_view::npos; }
// Takes a single byte, so a piece that begins with a non-ASCII letter gets no space after a
// closing mark.
bool isAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Works on code points, since § and the en dash take several bytes in UTF-8. The word falls into
// leading edge marks, a core and trailing edge marks: "(it's)," gives ( it ' s ) and a comma.
void tokenizeWord(std::string_view word, std::string_view lead, std::vector<Pretoken>& tokens) {
    const std::u32string chars = unicode::codePoints(word);
    bool first = true;
    const auto push = [&](std::size_t from, std::size_t to) {
        tokens.push_back({unicode::utf8(std::u32string_view(chars).substr(from, to - from)), first ? std::string(lead) : ""});
        first = false;
    };
    std::size_t g = 0;
    while (g < chars.size() && isEdgeMark(chars[g])) ++g;
    if (g == chars.size()) {
        for (std::size_t i = 0; i < chars.size(); ++i) push(i, i + 1);
        return;
    }
    std::size_t f = chars.size();
    while (f > g && isEdgeMark(chars[f - 1])) --f;
    for (std::size_t i = 0; i < g; ++i) push(i, i + 1);
    // Start of the core text not yet written. In "it's" the mark at 2 writes "it" and itself and
    // moves this to 3, leaving "s" for the end. The pending < i test keeps out empty tokens where
    // marks touch.
    std::size_t pending = g;
    for (std::size_t i = g; i < f; ++i) {
        if (!isInnerMark(chars[i])) continue;
        if (pending < i) push(pending, i);
        push(i, i + 1);
        pending = i + 1;
    }
    if (pending < f) push(pending, f);
    for (std::size_t i = f; i < chars.size(); ++i) push(i, i + 1);
}

}  // namespace

std::vector<Pretoken> tokenize_for_spans(std::string_view text) {
    std::vector<Pretoken> tokens;
    bool firstWord = true;
    for (const std::string& word : itn::en::wordsOf(text)) {
        tokenizeWord(word, firstWord ? "" : " ", tokens);
        firstWord = false;
    }
    return tokens;
}

// The first token is read before the loop, so `first` must be a valid index.
std::string span_text(const std::vector<Pretoken>& tokens, std::size_t first, std::size_t end) {
    std::string text = tokens[first].text;
    for (std::size_t i = first + 1; i < end; ++i) text += tokens[i].sep + tokens[i].text;
    return text;
}

void append_piece(std::string& out, std::string_view sep, std::string_view piece) {
    if (!sep.empty()) {
        out += sep;
    } else if (!out.empty() && !piece.empty() && isAsciiLetterOrDigit(piece.front())) {
        // A UTF-8 character has at most four bytes, so this tail holds the whole last one. It may
        // start inside an earlier character, but only the last is looked at.
        const std::u32string last = unicode::codePoints(out.substr(out.size() - std::min<std::size_t>(out.size(), 4)));
        if (!last.empty() && isGlueMark(last.back())) out += ' ';
    }
    out += piece;
}

std::string search_spans(std::string_view text, std::size_t limit, const SpanPasses& passes) {
    const std::vector<Pretoken> tokens = tokenize_for_spans(itn::en::trimmedText(text));
    const std::size_t n = tokens.size();
    // With a limit of 0 the inner loop would not run and no pass would be asked.
    limit = std::max<std::size_t>(limit, 1);
    std::string out;
    for (std::size_t f = 0; f < n;) {
        std::size_t end = std::min(f + limit, n);
        std::optional<std::string> best;
        for (; end > f; --end) {
            const std::string span = span_text(tokens, f, end);
            auto answer = passes(span);
            // A blank answer or one equal to the span does not end the search; the next shorter
            // span is tried.
            if (answer && !itn::en::trimmedText(*answer).empty() && *answer != span) {
                best = std::move(answer);
                break;
            }
        }
        if (best) {
            append_piece(out, tokens[f].sep, *best);
            // The break left `end` at the end of the rewritten span, so its tokens are not
            // searched again.
            f = end;
        } else {
            append_piece(out, tokens[f].sep, tokens[f].text);
            ++f;
        }
    }
    return out;
}

}  // namespace textnorm
