// The steps every candidate search shares: a term's tokens, the best of its forms, a candidate
// over a span of words, and the comparison that makes it pending.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {

// The pointer leads into `term` itself, so the term must outlive its use. Presence alone picks the
// list: a present but empty ctcTokenIds gives null without a look at tokenIds.
const std::vector<int>* VocabularyRescorer::termTokens(const CustomVocabularyTerm& term) {
    const auto& ids = term.ctcTokenIds ? term.ctcTokenIds : term.tokenIds;
    if (!ids || ids->empty()) return nullptr;
    return &*ids;
}

VocabularyRescorer::BestForm VocabularyRescorer::bestForm(const std::string& normalizedPhrase,
                                                          const std::vector<NormalizedForm>& forms) {
    BestForm best;
    for (const auto& form : forms) {
        const float similarity = stringSimilarity(normalizedPhrase, form.normalized);
        // The strict comparison against a start of 0 settles both ties and misses: similarities
        // 0.5, 0.8, 0.8 keep the second form, and forms that all score 0 leave the default without
        // an alias.
        if (similarity > best.similarity) best = {similarity, form.matchedAlias};
    }
    return best;
}

VocabularyRescorer::CTCMatchCandidate VocabularyRescorer::spanCandidate(CandidateOrigin origin,
                                                                        const std::vector<WordTiming>& words,
                                                                        std::int64_t first, std::int64_t count,
                                                                        const CustomVocabularyTerm& term,
                                                                        std::optional<std::string> alias,
                                                                        const std::vector<int>& tokens,
                                                                        float similarity) {
    // Needs a `count` of at least 1 and a span that lies inside `words`, because the times are
    // read by index unchecked. With first 2 and count 3 the indices are 2, 3 and 4, the start time
    // comes from word 2 and the end time from word 4.
    CTCMatchCandidate candidate;
    candidate.origin = origin;
    for (std::int64_t i = first; i < first + count; ++i) candidate.spanIndices.push_back(i);
    candidate.originalPhrase = unicode::joined(spanWords(words, candidate.spanIndices), " ");
    candidate.vocabTerm = term.text;
    candidate.matchedAlias = std::move(alias);
    candidate.vocabTokens = tokens;
    candidate.similarity = similarity;
    candidate.spanLength = count;
    candidate.tokenRange = tokenRange(words, candidate.spanIndices);
    candidate.spanStartTime = words[std::size_t(first)].startTime;
    candidate.spanEndTime = words[std::size_t(first + count - 1)].endTime;
    return candidate;
}

void VocabularyRescorer::propose(const CTCMatchCandidate& candidate, const CtcDPAlgorithm::Matrix& logProbs,
                                 double frameDuration, float cbw, double marginSeconds,
                                 std::vector<PendingReplacement>& pending, EvidenceCollector* evidence) const {
    // Evidence is recorded before the outcome is tested, so losing candidates leave a record too.
    // It must also precede the push, which moves `result` away. The identifier ties the pending
    // replacement to its record.
    auto result = compareWithCTC(candidate, logProbs, frameDuration, cbw, marginSeconds);
    const auto id = recordEvidence(candidate, result, evidence);
    if (result.shouldReplace) pending.push_back({id, candidate, std::move(result), candidate.similarity});
}

}  // namespace velomir
