/*
 * Walks the pieces once, holding back punctuation that follows a sentence end until the next other
 * piece shows whether it stands alone.
 */
#include "Velomir/ASR/StrayPunctuation.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <string_view>

namespace velomir {
namespace {

struct PieceForm {
    bool opensWord = false;    // begins with the word mark or a blank
    bool punctuation = false;  // the rest is punctuation alone
    bool endsSentence = false;
};

// Removes at most one leading mark or blank before judging the rest.
PieceForm formOf(std::string_view piece) {
    PieceForm form;
    for (const std::string_view mark : {ASRConstants::wordBoundaryMarker, std::string_view(" ")})
        if (piece.starts_with(mark)) {
            piece.remove_prefix(mark.size());
            form.opensWord = true;
            break;
        }
    const std::u32string points = unicode::codePoints(piece);
    // A bare word mark leaves nothing and must not count as punctuation.
    form.punctuation = !points.empty();
    for (const char32_t c : points) form.punctuation = form.punctuation && unicode::isPunctuation(c);
    for (const std::string& mark : ASRConstants::punctuationMarks())
        form.endsSentence = form.endsSentence || piece.ends_with(mark);
    return form;
}

}  // namespace

std::vector<bool> strayPunctuationTokens(const std::vector<int>& ids, const TokenVocabulary& vocabulary) {
    std::vector<bool> stray(ids.size(), false);
    std::vector<std::size_t> run;  // punctuation alone since the last sentence end
    // The text's start counts as a sentence end.
    bool betweenSentences = true;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const auto found = vocabulary.find(std::int64_t(ids[k]));
        if (found == vocabulary.end()) continue;
        const PieceForm form = formOf(found->second);
        if (betweenSentences && form.punctuation) {
            // The state stays between sentences, so further marks join the run.
            run.push_back(k);
            continue;
        }
        // Only the last mark can belong to this piece: in ". ' ¿ Qu" the "¿" stays and the "'" is
        // marked.
        if (!run.empty() && !form.opensWord) run.pop_back();  // written onto this piece
        for (const std::size_t r : run) stray[r] = true;
        run.clear();
        betweenSentences = form.endsSentence;
    }
    // Nothing follows to claim the last mark, so the whole run goes.
    for (const std::size_t r : run) stray[r] = true;
    return stray;
}

}  // namespace velomir
