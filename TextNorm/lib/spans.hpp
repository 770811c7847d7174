#pragma once
// The span search both rule-driven directions share: the text is cut into small tokens (words,
// and the marks split off them), and at each position the longest run of at most `limit` tokens
// that the direction's pass list rewrites is replaced by the answer; a token nobody rewrites is
// kept. Put back together, words are one space apart, and a space comes between a closing mark
// and a letter or digit that were joined ("ok!great" gives "ok! great").
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::lib {

struct Pretoken {
    std::string text;  // never empty, no white space
    std::string sep;   // written before the token: one space for the first token of a later word, else empty
};

// A direction's passes in their fixed order: the first answer for the span's text, or nothing.
using PassList = std::function<std::optional<std::string>(std::string_view span)>;
// The same, also shown the token before the span and the token after it (empty at the text's
// ends): a reading may depend on its neighbours ("five to ten" is no clock time before "percent",
// "ten sixty six" a year after "in").
using PassListSeeingNeighbours =
    std::function<std::optional<std::string>(std::string_view span, std::string_view before, std::string_view after)>;

// Whether a piece of a word is a number word of the direction ("one", "hundred"); none for a
// direction whose numbers are written in digits.
using NumberWordTest = std::function<bool(std::string_view piece)>;

// Words are split at Unicode white space; edge marks (! ( ) , . : ; ? [ ] { } " `) come off both
// ends of a word one token each, and inner marks (! ' ( ) ? [ ] { } §, the en dash, the right
// single quote, and a comma between two letters) are cut out of what is left. "(Hello), it's"
// gives ( Hello ) , it ' s. Hyphens and slashes are cut out of a word too where a number goes on
// through them: its first piece and the last piece of the word before are number words ("one
// hundred-car"), or its last piece and the first piece of the word after ("one-four hundred").
std::vector<Pretoken> tokenize_for_spans(std::string_view text, const NumberWordTest& numberWord = {});
// Tokens first to end - 1: the first one's text, then each later one's separator and text.
std::string span_text(const std::vector<Pretoken>& tokens, std::size_t first, std::size_t end);
// The text rebuilt span by span; a limit below 1 counts as 1, and with a number word test a span
// reaches past the limit over a run of number words (and "and"), so that a number said whole is
// read whole however long it is. An answer counts only when,
// trimmed, it is not empty and differs from its span. With a number word test, a span never ends
// on a number word a hyphen or slash cut off when the next word goes on with the number.
std::string search_spans(std::string_view text, std::size_t limit, const PassList& passes, const NumberWordTest& numberWord = {});
std::string search_spans(std::string_view text, std::size_t limit, const PassListSeeingNeighbours& passes,
                         const NumberWordTest& numberWord = {});
// Appends `piece` after `sep`; with no separator, a space still comes between a closing mark
// (! ) ? ] } and the en dash) ending `out` and a piece that begins with an ASCII letter or digit.
void append_piece(std::string& out, std::string_view sep, std::string_view piece);

}  // namespace textnorm::lib
