/*
 * Writes one model call as text: a heading with the sent text and the figures, the failure if
 * there was one, then the answer's lines and the verdicts indented below. The heading says "model
 * answer" or "model call" depending on whether a response came.
 */
#include "Sources/Quendra/Finishing/ModelCallTrace.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra {
namespace {

// The sent text on one line, its start and end when it is long.
std::string shortened(const std::string& text) {
    std::string line = unicode::replacingOccurrences(text, "\n", " ");
    auto characters = unicode::characters(line);
    // Counted in characters, not bytes, so a multi-byte letter is never split. A text of 72 stays
    // whole; a longer one keeps its first 40 and last 28.
    if (characters.size() <= 72) return line;
    std::string head, tail;
    for (size_t i = 0; i < 40; ++i) head += characters[i];
    for (size_t i = characters.size() - 28; i < characters.size(); ++i) tail += characters[i];
    return head + " ... " + tail;
}

}  // namespace

std::string ModelCallTrace::lines() const {
    std::string figures = foundation::fixedDecimal(seconds, 2) + " s";
    if (response) {
        // A response without a token count shows "?", as in "0.62 s, ? tokens of 91, ended".
        figures += ", " + (response->tokenCount ? std::to_string(*response->tokenCount) : std::string("?")) + " tokens";
        if (bound) figures += " of " + std::to_string(*bound);
        figures += response->reachedMaximumTokens ? ", cut at the bound" : ", ended";
    }
    std::string out = (response ? "model answer for \"" : "model call for \"") + shortened(sent) + "\" (" + figures + ")";
    if (failure) out += ": " + *failure;
    if (response) {
        out += ":";
        for (const auto& line : unicode::splitOmittingEmpty(response->content, '\n')) out += "\n  | " + line;
        if (response->content.empty()) out += "\n  | (nothing)";
    }
    for (const auto& verdict : verdicts) out += "\n  " + verdict;
    return out;
}

}  // namespace quendra
