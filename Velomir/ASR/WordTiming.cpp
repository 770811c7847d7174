/*
 * Joins recognizer pieces into timed words: a piece that opens with the boundary marker or a space
 * starts a word, and the others extend the current one and move its end time.
 */
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/ASRResult.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {
bool TokenTiming::isFillerPiece(std::string_view piece) {
    return piece.empty() || piece == "<blank>" || piece == "<pad>";
}

std::size_t TokenTiming::openingMarkLength(std::string_view piece) {
    if (piece.starts_with(ASRConstants::wordBoundaryMarker))
        return ASRConstants::wordBoundaryMarker.size();
    return piece.starts_with(' ') ? 1 : 0;
}

std::vector<WordTiming> WordTiming::fromTokenTimings(const std::vector<TokenTiming>& tokens) {
    std::vector<WordTiming> words;
    WordTiming current;
    auto flush = [&] {
        if (current.word.empty()) return;
        std::string text = unicode::trimmedSpaces(current.word);
        if (!text.empty()) words.push_back({std::move(text), current.startTime, current.endTime});
        current.word.clear();
    };
    for (const auto& token : tokens) {
        if (TokenTiming::isFillerPiece(token.token)) continue;
        const std::size_t mark = TokenTiming::openingMarkLength(token.token);
        // After a piece that is only a mark, `current.word` is still empty, so the next piece
        // opens the word and gives it its start time.
        if (mark == 0 && !current.word.empty()) {
            current.word += token.token;
            current.endTime = token.endTime;
            continue;
        }
        flush();
        current = {token.token.substr(mark), token.startTime, token.endTime};
    }
    // The last word has no following mark to close it.
    flush();
    return words;
}

}  // namespace velomir
