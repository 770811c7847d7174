#pragma once
// The token driver: a classify grammar tags a text as tokens, each token is verbalized in the
// first field order its language's verbalize grammar accepts, the spoken pieces are joined, an
// optional postprocess grammar adjusts the result, and the spacing around punctuation is made to
// follow the input.
//
// The tagged string: fields separated by white space; a text field is `name: "value"`, a group
// `name { fields }`, and `preserve_order: true` fixes the order of its own level. There is no
// escaping: a double quote ends a value only when a space or the end follows it.
#include "TextNorm/fst/mod.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace textnorm::fst {

struct PreserveOrderMarker {
    bool operator==(const PreserveOrderMarker&) const = default;
};

struct TokenField {
    std::string name;  // ASCII letters, digits and "_"; never empty
    // Text (UTF-8), a group of fields, or the preserve-order marker.
    std::variant<std::string, std::vector<TokenField>, PreserveOrderMarker> value;
    bool operator==(const TokenField&) const = default;
};

// The fields of one nesting level from `cursor`, which is left after what was consumed (before a
// closing "}" of an outer level). A malformed string is read as far as it goes.
std::vector<TokenField> parse_token_fields(std::u32string_view characters, std::size_t& cursor);
std::vector<TokenField> parse_token_fields(std::string_view tagged);

// Every order of the fields (all permutations, element i first for i in turn); one order when
// there are fewer than two.
std::vector<std::vector<TokenField>> field_orders(const std::vector<TokenField>& fields);
// The serialized candidates of a level, in the order they are tried.
std::vector<std::string> serialize_orders(const std::vector<TokenField>& fields);
// The first of serialize_orders(fields) for which `accept` gives a result, with that result; the
// candidates are made one at a time, so eight fields do not cost 40,320 strings up front.
std::optional<std::string> first_accepted(
    const std::vector<TokenField>& fields, const std::function<std::optional<std::string>(const std::string&)>& accept);

// The step after post-processing: " ." becomes ".", then " ,", " !", " ?", " ;" and " :" likewise,
// each over the whole text.
std::string detach_punctuation(std::string text);
// The spacing around each ASCII punctuation mark of `output` made to follow `input`; the marks of
// a markup tag ("<prosody rate=\"slow\">", "</prosody>") are left as the tokens spaced them.
std::string restore_punctuation_spacing(std::string_view input, std::string_view output);

// One token's spoken piece: the verbalizer's output for the first serialization of [token] it
// accepts; empty when it accepts none.
std::string verbalize_token(const Grammar& verbalize, const TokenField& token);

// The grammars of one run: the cells' for a language, or any others (tests).
struct LoadedGrammars {
    const Grammar& classify;
    const Grammar& verbalize;
    const Grammar* postprocess;  // null when the language has none
    std::string_view joiner;
};

// The spoken form of `text`; `text` itself, byte for byte, when the classify grammar has no
// reading of it. Never fails.
std::string normalize_with(const LoadedGrammars& grammars, std::string_view text);

// The longest text composed whole. A composition's memory and time grow with its text (with
// the English grammars some 13 MB and 0.1 s for one sentence of 2 KB), so a longer text is
// composed piece by piece: that much at most, whatever the text's length.
inline constexpr std::size_t maximumPieceBytes = 2048;

// normalize_with on each piece of a longer text (unicode::sentencePieces: its sentences, and a
// sentence longer than `maximumBytes` cut at spaces), the white space between pieces kept as
// written; a word longer than the bound is kept as written too. A text within the bound is
// normalized whole.
std::string normalize_in_pieces(const LoadedGrammars& grammars, std::string_view text,
                                std::size_t maximumBytes = maximumPieceBytes);

// One language's normalizer over its grammar cells.
// `text` with each full-width digit (U+FF10 to U+FF19) as its ASCII digit; every other byte as it is.
std::string with_ascii_digits(std::string_view text);

// normalize_in_pieces for a text written without spaces (Chinese, Japanese): its full-width digits
// read as ASCII ones, and a piece with no mark to cut at within the bound cut between two
// characters outside ASCII (never inside a number or a Latin word), so that no part of a long
// text is left unread.
std::string normalize_unspaced(const LoadedGrammars& grammars, std::string_view text,
                               std::size_t maximumBytes = maximumPieceBytes);

struct GrammarNormalizer {
    GrammarMember classify;
    GrammarMember verbalize;
    std::optional<GrammarMember> postprocess;
    std::string_view joiner;
    // Chinese and Japanese: no spaces between words (normalize_unspaced).
    bool writtenWithoutSpaces = false;

    // normalize_in_pieces with the language's grammars, all of them loaded first whatever the
    // text.
    std::string normalize(std::string_view text) const;
};

}  // namespace textnorm::fst
