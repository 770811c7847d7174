/*
 * Gives the evidence records their equality and builds a rescorer from its parts. The two equality
 * operators treat texts as equal when they are canonically equivalent in Unicode, so composed and
 * decomposed accents match, while ids, ranges, times and scores must match exactly, without
 * tolerance. The output's operator reaches the record's operator through the comparison of the
 * candidate lists.
 */
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {
namespace rescoring {
namespace {

bool sameText(const std::string& a, const std::string& b) { return unicode::canonicallyEqual(a, b); }
// Once the presence flags agree, a present `a` means `b` is present too, so both can be
// dereferenced; two absent texts are equal.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

}  // namespace

bool CandidateEvidence::operator==(const CandidateEvidence& other) const {
    return candidateID == other.candidateID && origin == other.origin && sameText(basePhrase, other.basePhrase) &&
           sameText(canonicalTerm, other.canonicalTerm) && sameText(matchedAlias, other.matchedAlias) &&
           similarity == other.similarity && rawVocabularyCTCScore == other.rawVocabularyCTCScore &&
           rawOriginalCTCScore == other.rawOriginalCTCScore && effectiveBoost == other.effectiveBoost &&
           wordRange == other.wordRange && tokenRange == other.tokenRange &&
           baseTextUTF8Range == other.baseTextUTF8Range && startTime == other.startTime &&
           endTime == other.endTime && comparisonPassed == other.comparisonPassed &&
           legacyOutcome == other.legacyOutcome && sameText(reason, other.reason);
}

bool CandidateEvidenceOutput::operator==(const CandidateEvidenceOutput& other) const {
    // The sizes must agree before the loop, which uses one index for both lists.
    if (!sameText(baseText, other.baseText) || baseWords.size() != other.baseWords.size() ||
        candidates != other.candidates)
        return false;
    for (std::size_t i = 0; i < baseWords.size(); ++i)
        if (!sameText(baseWords[i], other.baseWords[i])) return false;
    return true;
}

}  // namespace rescoring

VocabularyRescorer VocabularyRescorer::create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                                              Config config,
                                              const std::optional<std::filesystem::path>& ctcModelDirectory) {
    // Reads the spotter's variant while the spotter is still intact; the return below moves it
    // away.
    const auto folder = ctcModelDirectory ? *ctcModelDirectory : CtcModels::defaultCacheDirectory(spotter.models.variant);
    auto tokenizer = CtcTokenizer::load(folder);
    return VocabularyRescorer(std::move(spotter), std::move(vocabulary), std::move(tokenizer), config);
}

}  // namespace velomir
