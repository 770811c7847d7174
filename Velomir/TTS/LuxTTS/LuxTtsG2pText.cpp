// From text to the phoneme line: punctuation clean-up, normalization, tokens, pieces and the
// walk over segments.
#include "Velomir/TTS/LuxTTS/LuxTtsG2p.hpp"

#include "Platform/Unicode/FirstCodePoint.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsEnglishNormalizer.hpp"

#include <array>
#include <utility>

namespace velomir {
namespace {

// Full-width and typographic marks as the plain marks the segment walk knows.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> luxPunctuationReplacements{{
    {"，", ","},  {"。", "."}, {"！", "!"}, {"？", "?"}, {"；", ";"},  {"：", ":"},  {"、", ","}, {"‘", "'"},
    {"“", "\""}, {"”", "\""}, {"’", "'"}, {"\u22EF", "…"}, {"···", "…"}, {"・・・", "…"}, {"...", "…"},
}};

// Phonemes put into a segment when the mark stands directly between two pieces, as the first dot
// of "e.g." does.
constexpr std::string_view dotLiteral = "dˈɑːt";
constexpr std::string_view exclamationLiteral = "ˈɛkskləmˌeɪʃən";

// The range test keeps accented letters out of word runs: in "42é" the "é" becomes a token of its
// own.
bool isAsciiLetter(char32_t c) { return c < 128 && unicode::isLetter(c); }

// The platform's letter set holds the combining marks as well.
bool beginsWithLetter(std::string_view text) {
    const char32_t c = unicode::firstCodePoint(text);
    return c != 0 && (unicode::isLetter(c) || unicode::isMark(c));
}

// The length is in bytes, so multi-byte marks such as "…" never match and callers test for them
// separately. It also keeps `mark[0]` away from an empty string.
bool isPunctuationMark(std::string_view mark) {
    return mark.size() == 1 && std::string_view(",.!?;:").find(mark[0]) != std::string_view::npos;
}

// Closing quotes and brackets count too, so a word after ")" is flagged just like one after "(".
bool opensQuote(std::string_view mark) {
    for (const std::string_view quote : {"\"", "'", "(", ")", "[", "]", "«", "»"})
        if (mark == quote) return true;
    return false;
}

}  // namespace

std::string LuxTtsG2p::normalizedText(std::string_view text) {
    std::string cleaned(text);
    // The pairs run in order over the whole text, with "..." last: "。。。" first becomes "..." and
    // then "…".
    for (const auto& [from, to] : luxPunctuationReplacements) cleaned = unicode::replacingOccurrences(cleaned, from, to);
    return LuxTtsEnglishNormalizer::normalize(LuxTtsEnglishNormalizer::expandAbbreviations(cleaned));
}

std::string LuxTtsG2p::phonemize(std::string_view text) const {
    return phonemizeNormalized(normalizedText(text));
}

// Offsets count code points, not bytes. Whitespace gives no token but leaves a gap between one
// token's end and the next one's start, which later steps read to tell "a-b" from "a - b".
std::vector<LuxTtsG2p::RawToken> LuxTtsG2p::rawTokens(std::string_view text) {
    const auto scalars = unicode::codePoints(text);
    const int count = static_cast<int>(scalars.size());
    std::vector<RawToken> tokens;
    for (int index = 0; index < count;) {
        const char32_t c = scalars[index];
        if (unicode::isWhitespace(c)) {
            ++index;
            continue;
        }
        int end = index + 1;
        // An apostrophe extends a word but cannot start one: "rock'n'roll" is one token, while
        // "'cat" gives "'" and "cat".
        if (isAsciiLetter(c)) {
            while (end < count && (isAsciiLetter(scalars[end]) || scalars[end] == U'\'')) ++end;
        } else if (unicode::isDigit(c)) {
            while (end < count && unicode::isDigit(scalars[end])) ++end;
        }
        tokens.push_back({unicode::utf8(std::u32string_view(scalars).substr(index, end - index)), index, end});
        index = end;
    }
    return tokens;
}

std::vector<LuxTtsG2p::Piece> LuxTtsG2p::pieces(const std::vector<RawToken>& tokens) {
    std::vector<Piece> result;
    const std::size_t count = tokens.size();
    for (std::size_t b = 0; b < count;) {
        const auto& token = tokens[b];
        // A hyphen touching a letter-word on both sides joins them.
        const auto joinsNext = [&](std::size_t last) {
            // The bound is written as a sum because `count - 2` would wrap for short lists. Equal
            // offsets mean that no space lies between the tokens.
            return last + 2 < count && tokens[last + 1].text == "-" && tokens[last + 1].start == tokens[last].end &&
                   tokens[last + 2].start == tokens[last + 1].end && beginsWithLetter(tokens[last + 2].text);
        };
        if (beginsWithLetter(token.text) && joinsNext(b)) {
            Item item{Item::Kind::hyph, {}, {token.text}};
            std::size_t last = b;
            // For "a-b-c", `last` goes from 0 to 2 to 4, giving the parts a, b and c and a piece
            // covering offsets 0 to 5.
            while (joinsNext(last)) {
                last += 2;
                item.parts.push_back(tokens[last].text);
            }
            result.push_back({std::move(item), {}, token.start, tokens[last].end});
            b = last + 1;
            continue;
        }
        if (beginsWithLetter(token.text) || unicode::isDigit(unicode::firstCodePoint(token.text)))
            result.push_back({Item{Item::Kind::word, token.text, {}}, {}, token.start, token.end});
        else
            result.push_back({std::nullopt, token.text, token.start, token.end});
        ++b;
    }
    return result;
}

std::string LuxTtsG2p::phonemizeNormalized(std::string_view text) const {
    const auto walk = pieces(rawTokens(text));
    std::vector<Item> segment;
    // Holds one flag per item of `segment`; the two must be filled and cleared together, because
    // pronounceSegment receives them side by side.
    std::vector<bool> quoteFlags;
    bool pendingQuote = false;
    std::string output;
    const auto closeSegment = [&] {
        if (!segment.empty()) {
            std::vector<std::string> spoken;
            // Items without a pronunciation are dropped before joining, so they leave no stray
            // spaces.
            for (auto& pronunciation : pronounceSegment(segment, true, quoteFlags))
                if (!pronunciation.empty()) spoken.push_back(std::move(pronunciation));
            output += unicode::joined(spoken, " ");
        }
        segment.clear();
        quoteFlags.clear();
    };
    // A spoken mark never takes the pending quote, which waits for the next real item.
    const auto append = [&](std::string_view literal) {
        segment.push_back({Item::Kind::literal, std::string(literal), {}});
        quoteFlags.push_back(false);
    };
    for (std::size_t i = 0; i < walk.size(); ++i) {
        const auto& piece = walk[i];
        if (piece.item) {
            segment.push_back(*piece.item);
            quoteFlags.push_back(pendingQuote);
            pendingQuote = false;
            continue;
        }
        // Dashes act as semicolons: "x — y" gives "ˈɛks; wˈaɪ". A lone hyphen is not mapped and
        // ends up silent.
        std::string mark = piece.mark == "—" || piece.mark == "–" ? ";" : piece.mark;
        // True when pieces touch the mark on both sides. In "e.g." the first dot qualifies; the
        // last has no follower and so closes the segment.
        const bool glued =
            i > 0 && piece.start == walk[i - 1].end && i + 1 < walk.size() && walk[i + 1].start == piece.end;
        if (isPunctuationMark(mark) || mark == "…") {
            // Glued marks differ: "." and "!" are spoken, "," is skipped and the segment runs on,
            // and "?" closes the segment without being written, so "a?b" gives "ˈeɪbˈiː".
            if (glued && mark == ".") {
                append(dotLiteral);
            } else if (glued && mark == "!") {
                append(exclamationLiteral);
            } else if (glued && mark == ",") {
            } else if (glued && mark == "?") {
                closeSegment();
                pendingQuote = false;
            } else {
                closeSegment();
                if (mark != "…") {
                    output += mark;
                    // Other marks get no space, so the next segment follows them directly: "Hi.
                    // Bye." gives "hˈaɪ.bˈaɪ.".
                    if (mark == "," || mark == ";" || mark == ":") output += " ";
                }
                pendingQuote = false;
            }
        } else if (opensQuote(mark) && !segment.empty()) {
            // A quote before the segment's first item changes nothing. The flag lasts until the
            // next item takes it or a mark closes the segment.
            pendingQuote = true;
        }
    }
    // Text that does not end in a mark still has an open segment here.
    closeSegment();
    while (output.find("  ") != std::string::npos) output = unicode::replacingOccurrences(output, "  ", " ");
    return unicode::trimmed(output, U" \t");
}

}  // namespace velomir
