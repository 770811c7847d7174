#include "Platform/Unicode/TextPieces.hpp"

#include <algorithm>
#include <initializer_list>

namespace unicode {
namespace {

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isClosing(char c) { return c == ')' || c == ']' || c == '}' || c == '"' || c == '\''; }

bool isLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool startsWithAny(std::string_view text, std::size_t at, std::initializer_list<std::string_view> marks) {
    for (const auto mark : marks)
        if (text.substr(at, mark.size()) == mark) return true;
    return false;
}

// Sentence ends written without a space after them (Chinese and Japanese full stops, question and
// exclamation marks), the closing brackets and quotes that follow them, and the pauses a sentence
// without spaces can be cut at when it is too long (the ideographic and full-width commas). All
// are three bytes of UTF-8.
constexpr std::size_t wideMarkBytes = 3;
bool isWideSentenceEnd(std::string_view text, std::size_t at) { return startsWithAny(text, at, {"。", "！", "？"}); }
bool isWideClosing(std::string_view text, std::size_t at) { return startsWithAny(text, at, {"」", "』", "）", "”"}); }
bool isWidePause(std::string_view text, std::size_t at) { return startsWithAny(text, at, {"，", "、", "；"}); }

// Whether the run of white space at `run` (whose first byte follows a non-space) ends a sentence.
// A point before a lower-case word or a digit is taken for an abbreviation's ("Jan. 5").
bool endsSentence(std::string_view text, std::size_t run, std::size_t runEnd) {
    if (std::find(text.begin() + static_cast<std::ptrdiff_t>(run), text.begin() + static_cast<std::ptrdiff_t>(runEnd), '\n') !=
        text.begin() + static_cast<std::ptrdiff_t>(runEnd))
        return true;
    std::size_t at = run;
    while (at > 0 && isClosing(text[at - 1])) --at;
    if (at == 0) return false;
    if (text[at - 1] == '.') return runEnd == text.size() || !isLowerOrDigit(text[runEnd]);
    // The Devanagari danda and double danda end a sentence as a point does.
    if (at >= wideMarkBytes && startsWithAny(text, at - wideMarkBytes, {"।", "॥"})) return true;
    return text[at - 1] == '!' || text[at - 1] == '?';
}

}  // namespace

std::vector<TextPiece> sentencePieces(std::string_view text, std::size_t maximumBytes) {
    maximumBytes = std::max<std::size_t>(maximumBytes, 1);
    if (text.size() <= maximumBytes) return {TextPiece{{}, text, false}};
    // White space at the very end is no piece's: it becomes a last, empty one.
    std::size_t textEnd = text.size();
    while (textEnd > 0 && isAsciiSpace(text[textEnd - 1])) --textEnd;
    std::vector<TextPiece> pieces;
    std::size_t position = 0;
    while (position < textEnd) {
        std::size_t start = position;
        while (isAsciiSpace(text[start])) ++start;
        const auto leading = text.substr(position, start - position);
        // The piece runs to the first sentence end, or to the last space before the bound.
        std::size_t end = textEnd;
        std::size_t lastRun = std::string_view::npos;
        std::size_t at = start;
        while (at < textEnd) {
            if (isWideSentenceEnd(text, at)) {
                std::size_t after = at + wideMarkBytes;
                while (after < textEnd && (isClosing(text[after]) || isWideClosing(text, after)))
                    after += isClosing(text[after]) ? 1 : wideMarkBytes;
                end = after - start > maximumBytes && lastRun != std::string_view::npos ? lastRun : after;
                break;
            }
            if (isWidePause(text, at)) {
                if (at + wideMarkBytes - start > maximumBytes && lastRun != std::string_view::npos) {
                    end = lastRun;
                    break;
                }
                at += wideMarkBytes;
                lastRun = at;
                continue;
            }
            if (!isAsciiSpace(text[at])) {
                ++at;
                continue;
            }
            std::size_t runEnd = at;
            while (runEnd < text.size() && isAsciiSpace(text[runEnd])) ++runEnd;
            if (at - start > maximumBytes) {
                end = lastRun != std::string_view::npos ? lastRun : at;
                break;
            }
            if (endsSentence(text, at, runEnd)) {
                end = at;
                break;
            }
            lastRun = at;
            at = runEnd;
        }
        if (at >= textEnd && end - start > maximumBytes && lastRun != std::string_view::npos) end = lastRun;
        const auto piece = text.substr(start, end - start);
        pieces.push_back({leading, piece, piece.size() > maximumBytes});
        position = end;
    }
    if (textEnd < text.size()) pieces.push_back({text.substr(textEnd), text.substr(text.size()), false});
    return pieces;
}

std::string transformingPieces(std::string_view text, std::size_t maximumBytes,
                               const std::function<std::string(std::string_view)>& transform) {
    // Only a text within the bound goes whole: one piece of a longer text is a sentence with a
    // long run of white space around it, and the white space is never handed over.
    if (text.size() <= std::max<std::size_t>(maximumBytes, 1)) return transform(text);
    const auto pieces = sentencePieces(text, maximumBytes);
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const auto& piece : pieces) {
        out.append(piece.leading);
        if (piece.overlong) out.append(piece.text);
        else if (!piece.text.empty()) out.append(transform(piece.text));
    }
    return out;
}

}  // namespace unicode
