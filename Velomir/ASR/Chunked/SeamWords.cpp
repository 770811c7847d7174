/*
 * Removes one of two neighbouring words that differ in letter case alone and begin close together,
 * as the two sides of a seam can produce. Tokens are first grouped into words with their
 * punctuation trimmed, then compared, and the kept words are written out again in order. Words are
 * kept or dropped whole, so no piece of a dropped word stays behind.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Chunked/ChunkVocabulary.hpp"

#include <cmath>

namespace velomir {

namespace {

using Word = ChunkProcessor::Word;

bool isCoreEdge(char32_t c) { return unicode::isPunctuation(c) || c == U' ' || c == U'\t'; }

// Punctuation inside the word stays, as in "don't". Text that is punctuation throughout gives an
// empty core, which the comparison treats as unrelated to any word.
std::string coreOf(const std::string& text) {
    std::u32string points = unicode::codePoints(text);
    size_t begin = 0, end = points.size();
    while (begin < end && isCoreEdge(points[begin])) ++begin;
    while (end > begin && isCoreEdge(points[end - 1])) --end;
    return unicode::utf8(std::u32string_view(points).substr(begin, end - begin));
}

std::vector<Word> wordsOf(const std::vector<ChunkToken>& tokens, const TokenVocabulary& vocabulary) {
    std::vector<Word> words;
    // Runs parallel to `words`, because core and endsSentence can be worked out only once a word
    // has all its pieces.
    std::vector<std::string> texts;
    for (const ChunkToken& token : tokens) {
        const std::string* piece = chunked::pieceOf(vocabulary, token.token);
        const std::string_view text = piece ? std::string_view(*piece) : std::string_view();
        if (words.empty() || chunked::opensWord(text)) {
            words.push_back({{}, {}, token.timestamp, false});
            texts.emplace_back();
        }
        words.back().tokens.push_back(token);
        texts.back() += chunked::withoutWordMark(text);
    }
    for (size_t k = 0; k < words.size(); ++k) {
        words[k].core = coreOf(texts[k]);
        const std::string& text = texts[k];
        // Read from the untrimmed text, since the core has lost its punctuation: "cat." has the
        // core "cat" and ends a sentence.
        words[k].endsSentence = !text.empty() && std::string_view(".?!:").find(text.back()) !=
                                                     std::string_view::npos;
    }
    return words;
}

bool beginsWithLetter(const std::string& text) {
    const std::u32string points = unicode::codePoints(text);
    return !points.empty() && unicode::isLetter(points.front());
}

bool isAllLowercase(const std::string& text) { return unicode::lowercased(text) == text; }

}  // namespace

std::vector<ChunkToken> ChunkProcessor::dropRepeatedSeamWords(
    const std::vector<ChunkToken>& tokens, const TokenVocabulary& vocabulary) const {
    if (vocabulary.empty() || tokens.size() < 2) return tokens;
    // The overlap in frames; two seconds would give 25.
    const long window = std::lround(overlapSeconds / 0.08);
    std::vector<Word> words = wordsOf(tokens, vocabulary);
    std::vector<bool> kept(words.size(), true);

    // A seam can repeat a word in another letter case ("the" then "The"): keep the form that
    // reads on, unless the capital is a sentence start.
    std::optional<size_t> reference;
    for (size_t q = 0; q < words.size(); ++q) {
        if (!reference) {
            reference = q;
            continue;
        }
        const Word& p = words[*reference];
        const Word& word = words[q];
        // Equal cores such as "the the" are left alone, and a word exactly `window` frames after
        // the reference can still be a repeat.
        const bool unrelated =
            p.core.empty() || word.core.empty() || p.core == word.core ||
            unicode::lowercased(p.core) != unicode::lowercased(word.core) ||
            !beginsWithLetter(word.core) || p.endsSentence ||
            word.startTimestamp - p.startTimestamp > window;
        if (unrelated) {
            reference = q;
        } else if (!isAllLowercase(word.core) || isAllLowercase(p.core)) {
            // "the" then "The": the later word goes and the reference stays, so a third form is
            // compared with the word that was kept.
            kept[q] = false;
        } else {
            // "The" then "the": the earlier word goes, and the lowercase one becomes the
            // reference.
            kept[*reference] = false;
            reference = q;
        }
    }

    std::vector<ChunkToken> out;
    for (size_t k = 0; k < words.size(); ++k)
        if (kept[k]) out.insert(out.end(), words[k].tokens.begin(), words[k].tokens.end());
    return out;
}

}  // namespace velomir
