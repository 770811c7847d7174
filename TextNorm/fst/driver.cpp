/*
 * Turns written text into spoken words with loaded grammars. The classify grammar tags the text,
 * the tags are parsed into a tree of fields, and each top-level token is written back out in one
 * field order after another until the verbalize grammar accepts one. The joined words pass through
 * an optional postprocess grammar, and the spacing around punctuation is then copied from the
 * input, so the original text is needed to the end. Long text is cut into pieces first, in one of
 * two ways depending on whether the language is written with spaces.
 */
#include "TextNorm/fst/driver.hpp"

#include "TextNorm/fst/engine.hpp"
#include "Platform/Unicode/TextPieces.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace textnorm::fst {
namespace {

// ASCII only. Besides field names this decides tag names, and which printable characters are not
// punctuation marks.
bool isNameCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

bool isAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

void skipWhitespace(std::u32string_view characters, std::size_t& cursor) {
    while (cursor < characters.size() && unicode::isWhitespace(characters[cursor])) ++cursor;
}

bool next(std::u32string_view characters, std::size_t cursor, char32_t c) {
    return cursor < characters.size() && characters[cursor] == c;
}

// Starts just after the opening quote and leaves the cursor after the closing one. A quote closes
// the value only before a space or at the end, so a"b" gives a"b, with the inner quote kept. With
// no closing quote, the value runs to the end of the text.
std::string textValue(std::u32string_view characters, std::size_t& cursor) {
    const std::size_t start = cursor;
    while (cursor < characters.size()) {
        if (characters[cursor] == U'"' && (cursor + 1 == characters.size() || characters[cursor + 1] == U' ')) {
            const auto value = characters.substr(start, cursor - start);
            ++cursor;
            return unicode::utf8(value);
        }
        ++cursor;
    }
    return unicode::utf8(characters.substr(start));
}

bool hasPreserveOrder(const std::vector<TokenField>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const TokenField& field) { return field.name == "preserve_order"; });
}

// A visitor returns true to stop; every walk below returns true when it was stopped.
using CandidateVisitor = std::function<bool(const std::string&)>;
using OrderVisitor = std::function<bool(std::span<const TokenField* const>)>;

// Depth first, taking the remaining fields from left to right: a, b, c gives abc, acb, bac, bca,
// cab, cba. The span handed to the visitor views `chosen`, which changes afterwards, so a visitor
// that keeps an order must copy it. The number of orders is the factorial of the field count,
// which is why visitors can stop early.
bool visitPermutations(const std::vector<const TokenField*>& rest, std::vector<const TokenField*>& chosen,
                       const OrderVisitor& visit) {
    if (rest.empty()) return visit(chosen);
    for (std::size_t index = 0; index < rest.size(); ++index) {
        std::vector<const TokenField*> others = rest;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(index));
        chosen.push_back(rest[index]);
        const bool stopped = visitPermutations(others, chosen, visit);
        chosen.pop_back();
        if (stopped) return true;
    }
    return false;
}

// Declared ahead because a group's serialization comes back here for the group's own fields.
bool visitCandidates(const std::vector<TokenField>& fields, const CandidateVisitor& visit);

// The strings of one order: the first field varies slowest, a group's own candidates in their
// order inside each.
bool visitSerializations(std::span<const TokenField* const> order, const std::string& prefix,
                         const CandidateVisitor& visit) {
    // With no field left the prefix is a whole candidate. An empty group therefore still gives one
    // candidate, the empty string.
    if (order.empty()) return visit(prefix);
    const TokenField& field = *order.front();
    const auto rest = order.subspan(1);
    if (const auto* text = std::get_if<std::string>(&field.value))
        return visitSerializations(rest, prefix + field.name + ": \"" + *text + "\" ", visit);
    if (std::holds_alternative<PreserveOrderMarker>(field.value))
        return visitSerializations(rest, prefix + field.name + ": true ", visit);
    const auto& group = std::get<std::vector<TokenField>>(field.value);
    // The rest of the order is written once for each candidate of the group, so counts multiply: a
    // two-field group beside one other field gives 2 x 2 = 4 strings. A stop inside passes out
    // through each level as true.
    return visitCandidates(group, [&](const std::string& inner) {
        return visitSerializations(rest, prefix + " " + field.name + " { " + inner + " } ", visit);
    });
}

bool visitOrders(const std::vector<TokenField>& fields, const OrderVisitor& visit) {
    std::vector<const TokenField*> all;
    for (const auto& field : fields) all.push_back(&field);
    // The marker fixes the order of its own list only; groups nested in it are permuted unless
    // they hold a marker too.
    if (hasPreserveOrder(fields)) return visit(all);
    std::vector<const TokenField*> chosen;
    return visitPermutations(all, chosen, visit);
}

bool visitCandidates(const std::vector<TokenField>& fields, const CandidateVisitor& visit) {
    return visitOrders(fields, [&](std::span<const TokenField* const> order) {
        return visitSerializations(order, "", visit);
    });
}

// Runs of spaces become one, but a space at either end stays: two spaces before "a" leave one.
// Other white space is untouched.
std::string collapsingSpaces(std::string_view text) {
    std::string result;
    for (const char c : text)
        if (c != ' ' || result.empty() || result.back() != ' ') result.push_back(c);
    return result;
}

// `from` must not be empty: an empty match would never move `start` on. Replaced text is not
// searched again.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string_view::npos; start = found + from.size())
        result.append(text.substr(start, found - start)).append(to);
    result.append(text.substr(start));
    return result;
}

}  // namespace

// Reads fields until the end, a closing brace or a character that cannot begin a name. The brace
// is left under the cursor for the caller that opened the group. Each round consumes at least one
// name character, so malformed input ends the list instead of looping.
std::vector<TokenField> parse_token_fields(std::u32string_view characters, std::size_t& cursor) {
    std::vector<TokenField> fields;
    while (true) {
        skipWhitespace(characters, cursor);
        if (cursor >= characters.size() || characters[cursor] == U'}') return fields;
        const std::size_t nameStart = cursor;
        while (cursor < characters.size() && isNameCharacter(characters[cursor])) ++cursor;
        if (cursor == nameStart) return fields;
        std::string name = unicode::utf8(characters.substr(nameStart, cursor - nameStart));
        skipWhitespace(characters, cursor);
        if (name == "preserve_order") {
            // The word after the colon is passed over without being looked at; the marker alone
            // carries the meaning.
            if (next(characters, cursor, U':')) ++cursor;
            skipWhitespace(characters, cursor);
            while (cursor < characters.size() && isAsciiLetter(characters[cursor])) ++cursor;
            fields.push_back({std::move(name), PreserveOrderMarker{}});
        } else if (next(characters, cursor, U':')) {
            ++cursor;
            skipWhitespace(characters, cursor);
            if (next(characters, cursor, U'"')) ++cursor;
            fields.push_back({std::move(name), textValue(characters, cursor)});
        } else {
            // Without a colon the name opens a group. Both braces are optional here, so a cut-off
            // tag string still gives the fields read so far.
            if (next(characters, cursor, U'{')) ++cursor;
            auto inner = parse_token_fields(characters, cursor);
            skipWhitespace(characters, cursor);
            if (next(characters, cursor, U'}')) ++cursor;
            fields.push_back({std::move(name), std::move(inner)});
        }
    }
}

std::vector<TokenField> parse_token_fields(std::string_view tagged) {
    const std::u32string characters = unicode::codePoints(tagged);
    std::size_t cursor = 0;
    return parse_token_fields(characters, cursor);
}

// Permutes this one level, even when the list holds a preserve_order marker, and copies the fields
// because the visited pointers refer to the caller's list.
std::vector<std::vector<TokenField>> field_orders(const std::vector<TokenField>& fields) {
    std::vector<std::vector<TokenField>> orders;
    std::vector<const TokenField*> all;
    for (const auto& field : fields) all.push_back(&field);
    std::vector<const TokenField*> chosen;
    visitPermutations(all, chosen, [&](std::span<const TokenField* const> order) {
        auto& copy = orders.emplace_back();
        for (const auto* field : order) copy.push_back(*field);
        return false;
    });
    return orders;
}

std::vector<std::string> serialize_orders(const std::vector<TokenField>& fields) {
    std::vector<std::string> candidates;
    visitCandidates(fields, [&](const std::string& candidate) {
        candidates.push_back(candidate);
        return false;
    });
    return candidates;
}

// Candidates are built one at a time, so none is made after the first accepted one. When all are
// refused, the last refusal leaves the result empty.
std::optional<std::string> first_accepted(
    const std::vector<TokenField>& fields, const std::function<std::optional<std::string>(const std::string&)>& accept) {
    std::optional<std::string> accepted;
    visitCandidates(fields, [&](const std::string& candidate) {
        accepted = accept(candidate);
        return accepted.has_value();
    });
    return accepted;
}

// Removes one space before each mark, so "yes ." becomes "yes."; a run of spaces must be collapsed
// beforehand to close up fully.
std::string detach_punctuation(std::string text) {
    for (const std::string_view mark : {".", ",", "!", "?", ";", ":"})
        text = replacingAll(text, std::string(" ").append(mark), mark);
    return text;
}

namespace {

// The characters with each markup tag ("<prosody rate=\"slow\">", "</prosody>") put out of the
// marks' reach: the spacing around and inside a tag is the tokens', not the text's.
std::u32string withTagsMasked(std::u32string characters) {
    // The length never changes, which lets the caller match masked and unmasked characters by
    // index: "<b>" becomes "xxx".
    for (std::size_t open = characters.find(U'<'); open != std::u32string::npos; open = characters.find(U'<', open + 1)) {
        const std::size_t first = open + 1 < characters.size() && characters[open + 1] == U'/' ? open + 2 : open + 1;
        // "a < b" and "<5" are comparisons or plain text, not tags, and stay visible as marks.
        if (first >= characters.size() || !isAsciiLetter(characters[first])) continue;
        // A name ("pitch", "say-as"), then ">", "/>", or attributes after a space or "=".
        std::size_t close = first;
        while (close < characters.size() && (isNameCharacter(characters[close]) || characters[close] == U':' || characters[close] == U'-'))
            ++close;
        // Attributes may hold anything up to the next angle bracket, tab or line break; meeting
        // anything but ">" there means this was no tag.
        if (close < characters.size() && (characters[close] == U' ' || characters[close] == U'='))
            close = characters.find_first_of(U"<>\t\n\r", close);
        else if (close < characters.size() && characters[close] == U'/')
            ++close;
        if (close >= characters.size() || characters[close] != U'>') continue;
        std::fill(characters.begin() + static_cast<std::ptrdiff_t>(open), characters.begin() + static_cast<std::ptrdiff_t>(close) + 1, U'x');
        open = close;
    }
    return characters;
}

}  // namespace

std::string restore_punctuation_spacing(std::string_view input, std::string_view output) {
    std::string reference(input);
    // A reading that has lost the doubled backquotes is compared as if the input had a plain
    // quotation mark there.
    if (input.find("``") != std::string_view::npos && output.find("``") == std::string_view::npos)
        reference = replacingAll(input, "``", "\"");
    const std::u32string in = withTagsMasked(unicode::codePoints(reference));
    const std::u32string outCharacters = unicode::codePoints(output);
    const std::u32string outMasked = withTagsMasked(outCharacters);
    std::vector<std::string> out;
    // One string per character, so that clearing a space or appending one leaves the other indices
    // as they are.
    for (const char32_t c : outMasked) out.push_back(unicode::utf8(std::u32string(1, c)));

    const auto equalsCharacter = [](const std::string& element, char32_t c) {
        return element == unicode::utf8(std::u32string(1, c));
    };
    for (char32_t mark = U'!'; mark <= U'~'; ++mark) {
        if (isNameCharacter(mark) && mark != U'_') continue;  // letters and digits are not marks
        const std::string markText(1, static_cast<char>(mark));
        const auto inCount = static_cast<std::size_t>(std::count(in.begin(), in.end(), mark));
        if (inCount == 0) continue;
        const auto outCount = static_cast<std::size_t>(std::count(out.begin(), out.end(), markText));
        // Equal counts pair the marks in order, whatever stands beside them. With unequal counts a
        // pair also needs an equal neighbour on one side: for "4.5 cats." read as "four point five
        // cats.", the first point matches neither neighbour and is skipped, while the second
        // matches on "s".
        const bool sameCount = inCount == outCount;
        std::size_t i = 0;
        std::size_t o = 0;
        while (in.find(mark, i) != std::u32string::npos) {
            const auto o2Found = std::find(out.begin() + static_cast<std::ptrdiff_t>(std::min(o, out.size())), out.end(), markText);
            if (o2Found == out.end()) break;
            const auto o2 = static_cast<std::size_t>(o2Found - out.begin());
            const std::size_t i2 = in.find(mark, i);
            const bool neighbourMatch = (o2 > 0 && i2 > 0 && equalsCharacter(out[o2 - 1], in[i2 - 1])) ||
                                        (o2 + 1 < out.size() && i2 + 1 < in.size() && equalsCharacter(out[o2 + 1], in[i2 + 1]));
            if (!sameCount && !neighbourMatch) {
                // Only the input side moves on; the output mark stays available for the next input
                // mark.
                i = i2 + 1;
                continue;
            }
            if (o2 > 0 && i2 > 0) {
                // The input decides: a space it lacks is cleared, one it has is added. An element
                // that already ends in an added space does not equal " " and may get a second,
                // which normalize_with collapses.
                if (out[o2 - 1] == " " && in[i2 - 1] != U' ')
                    out[o2 - 1].clear();
                else if (out[o2 - 1] != " " && in[i2 - 1] == U' ')
                    out[o2 - 1].push_back(' ');
            }
            // A comma written between two digits that the reading kept as a comma (no group
            // comma: "4,7", "8,16,32") parts two numbers, as a list's comma does: a space
            // follows it in the words.
            const bool betweenDigits = mark == U',' && i2 > 0 && i2 + 1 < in.size() && isAsciiDigit(in[i2 - 1]) &&
                                       isAsciiDigit(in[i2 + 1]);
            // "4,7" read as "four,seven" becomes "four, seven", though the input has no space
            // there. A space already present is kept, since the branch below would clear it.
            if (betweenDigits && o2 + 1 < out.size() && out[o2 + 1] != " ") out[o2].push_back(' ');
            else if (i2 + 1 < in.size() && o2 + 1 < out.size() && !betweenDigits) {
                if (out[o2 + 1] == " " && in[i2 + 1] != U' ')
                    out[o2 + 1].clear();
                else if (out[o2 + 1] != " " && in[i2 + 1] == U' ')
                    out[o2].push_back(' ');
            }
            i = i2 + 1;
            o = o2 + 1;
        }
    }
    // A masked character is never a mark nor a space: its element is the mask's byte and at most a
    // space after it.
    std::string result;
    for (std::size_t index = 0; index < out.size(); ++index) {
        if (outMasked[index] == outCharacters[index]) result += out[index];
        else result += unicode::utf8(std::u32string(1, outCharacters[index])) + out[index].substr(1);
    }
    return result;
}

// A token whose serializations are all refused gives an empty string.
std::string verbalize_token(const Grammar& verbalize, const TokenField& token) {
    return first_accepted({token}, [&](const std::string& candidate) { return apply_grammar_remembering(verbalize, candidate); })
        .value_or(std::string());
}

std::string normalize_with(const LoadedGrammars& grammars, std::string_view text) {
    const auto tagged = apply_grammar(grammars.classify, text);
    // Text the classifier does not accept comes back exactly as written.
    if (!tagged) return std::string(text);
    std::string joined;
    bool first = true;
    for (const auto& token : parse_token_fields(*tagged)) {
        if (!first) joined.append(grammars.joiner);
        first = false;
        joined += verbalize_token(grammars.verbalize, token);
    }
    // Collapsing comes before trimming and postprocessing, so that grammar sees single spaces and
    // none at the ends.
    std::string spoken = unicode::trimmedWhitespace(collapsingSpaces(joined));
    if (grammars.postprocess)
        if (auto adjusted = apply_grammar(*grammars.postprocess, spoken)) spoken = std::move(*adjusted);
    // Detaching runs first, then the input's own spacing has the last word: a space the writer put
    // before a mark is restored.
    spoken = detach_punctuation(std::move(spoken));
    return collapsingSpaces(restore_punctuation_spacing(text, spoken));
}

std::string normalize_in_pieces(const LoadedGrammars& grammars, std::string_view text, std::size_t maximumBytes) {
    return unicode::transformingPieces(text, maximumBytes, [&](std::string_view piece) { return normalize_with(grammars, piece); });
}

std::string with_ascii_digits(std::string_view text) {
    // U+FF10 to U+FF19 are EF BC 90 to EF BC 99 in UTF-8.
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The third byte carries the digit: EF BC 97 gives 0x97 - 0x90 = 7. The casts matter
        // because plain char may be signed, which would make these bytes negative.
        if (i + 2 < text.size() && text[i] == '\xef' && text[i + 1] == '\xbc' && static_cast<unsigned char>(text[i + 2]) >= 0x90 &&
            static_cast<unsigned char>(text[i + 2]) <= 0x99) {
            folded.push_back(static_cast<char>('0' + (static_cast<unsigned char>(text[i + 2]) - 0x90)));
            i += 2;
        } else {
            folded.push_back(text[i]);
        }
    }
    return folded;
}

namespace {

// Everything but a continuation byte (binary 10xxxxxx), so ASCII counts as well.
bool isUtf8Lead(char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }
bool isOutsideAscii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The last place at most `maximumBytes` into `text` where a character outside ASCII follows
// another one; 0 when there is none.
std::size_t lastCutBetweenCharacters(std::string_view text, std::size_t maximumBytes) {
    // `text` must not be empty, or the size less one wraps round. With three-byte characters and a
    // bound of 7, place 7 is inside a character and the cut falls at 6. ASCII words and numbers
    // are never split, as both sides must lie outside ASCII.
    for (std::size_t at = std::min(maximumBytes, text.size() - 1); at > 0; --at)
        if (isUtf8Lead(text[at]) && isOutsideAscii(text[at]) && isOutsideAscii(text[at - 1])) return at;
    return 0;
}

}  // namespace

// For text without spaces between words, where a sentence may exceed the bound with no white space
// to cut at. Full-width digits are folded first, so sizes and cuts refer to the folded text.
std::string normalize_unspaced(const LoadedGrammars& grammars, std::string_view text, std::size_t maximumBytes) {
    const std::string folded = with_ascii_digits(text);
    // As in unicode::transformingPieces: only a text within the bound goes whole, and the white
    // space between pieces is never handed over.
    if (folded.size() <= std::max<std::size_t>(maximumBytes, 1)) return normalize_with(grammars, folded);
    const auto pieces = unicode::sentencePieces(folded, maximumBytes);
    std::string out;
    out.reserve(folded.size() + folded.size() / 2);
    for (const auto& piece : pieces) {
        out.append(piece.leading);
        auto rest = piece.text;
        while (rest.size() > maximumBytes) {
            const auto cut = lastCutBetweenCharacters(rest, maximumBytes);
            // No place to cut within the bound: what remains of the piece is appended below
            // without going through the grammars.
            if (cut == 0) break;
            out += normalize_with(grammars, rest.substr(0, cut));
            rest.remove_prefix(cut);
        }
        if (rest.size() > maximumBytes) out.append(rest);
        else if (!rest.empty()) out += normalize_with(grammars, rest);
    }
    return out;
}

std::string GrammarNormalizer::normalize(std::string_view text) const {
    // A null postprocess pointer makes normalize_with skip that step.
    const LoadedGrammars grammars{grammar(classify), grammar(verbalize), postprocess ? &grammar(*postprocess) : nullptr, joiner};
    return writtenWithoutSpaces ? normalize_unspaced(grammars, text) : normalize_in_pieces(grammars, text);
}

}  // namespace textnorm::fst
