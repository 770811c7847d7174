#pragma once
// The span form shared by the rule-driven directions: the text is cut into small tokens (words,
// with punctuation at their edges and some marks inside them split off), and at each position the
// longest run of at most `limit` tokens that the direction's passes rewrite is replaced by the
// answer; a token no span covers is copied. Tokens are put back with single spaces between words
// and a space between a closing mark and a letter or digit that followed it ("ok!great" gives
// "ok! great").
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

struct Pretoken {
    std::string text;  // never empty, no white space
    std::string sep;   // written before the token: " " for the first token of every word but the first, else ""
};

// The direction's passes over the text of one span, in their order: the first answer, or nothing.
using SpanPasses = std::function<std::optional<std::string>(std::string_view span)>;

std::vector<Pretoken> tokenize_for_spans(std::string_view text);
// Tokens [first, end) put back together, without the first token's separator.
std::string span_text(const std::vector<Pretoken>& tokens, std::size_t first, std::size_t end);
std::string search_spans(std::string_view text, std::size_t limit, const SpanPasses& passes);
void append_piece(std::string& out, std::string_view sep, std::string_view piece);

}  // namespace textnorm
