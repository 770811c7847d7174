/*
 * Prepares a vocabulary for spotting and then corrects transcripts with it. create fills in
 * missing CTC ids, drops terms that get none, and builds the spotter and the rescorer over what is
 * left. apply guards the entry and turns exceptions into a warning, while rescore does the work:
 * the spotter yields log probabilities and detections, the rescorer weighs the words against them,
 * and the result carries the terms heard. The blank id is fixed at creation from the model
 * vocabulary's size, so that vocabulary and the spotter belong together.
 */
#include "Velomir/ASR/Vocabulary/VocabularyBoostingSession.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <algorithm>
#include <exception>
#include <set>

namespace velomir {
namespace {

// An empty id list counts as no ids, so such a term is tokenized like one that never had any.
bool hasCtcTokens(const CustomVocabularyTerm& term) { return term.ctcTokenIds && !term.ctcTokenIds->empty(); }

// The term texts the spotter heard, earliest first, each lower-cased text once.
std::vector<std::string> detectedTerms(std::vector<KeywordDetection> detections) {
    // A stable sort keeps the spotter's order for detections that start at the same time, so the
    // choice of spelling below is repeatable.
    std::stable_sort(detections.begin(), detections.end(),
                     [](const KeywordDetection& a, const KeywordDetection& b) { return a.startTime < b.startTime; });
    std::vector<std::string> terms;
    std::set<std::string> seen;
    // The lower-cased text is only the key for spotting duplicates; the spelling reported is that
    // of the earliest detection. "Kube" followed by "kube" gives just "Kube".
    for (const auto& detection : detections)
        if (seen.insert(unicode::lowercased(detection.term.text)).second) terms.push_back(detection.term.text);
    return terms;
}

}  // namespace

VocabularyBoostingSession::TokenizerSource VocabularyBoostingSession::TokenizerSource::standard() {
    return {[](const std::filesystem::path& folder) { return CtcTokenizer::load(folder); },
            [](const CtcTokenizer& tokenizer, std::string_view text) {
                return tokenizer.bpeTokenizer().encodeWord(text, true);
            }};
}

VocabularyBoostingSession VocabularyBoostingSession::create(CustomVocabularyContext vocabulary, CtcModels models,
                                                            std::optional<VocabularyRescorer::Config> config,
                                                            const TokenizerSource& tokenizers) {
    // The session and its logger member do not exist yet, so creation logs through its own logger
    // of the same name.
    const AppLogger logger("VocabBoosting");
    const auto folder = CtcModels::defaultCacheDirectory(models.variant);
    // When each term already has ids, this whole block is skipped, which saves one tokenizer load
    // and logs nothing.
    if (!std::all_of(vocabulary.terms.begin(), vocabulary.terms.end(), hasCtcTokens)) {
        const auto tokenizer = tokenizers.load(folder);
        std::vector<CustomVocabularyTerm> kept;
        std::vector<std::string> dropped;
        std::size_t tokenized = 0;
        for (auto& term : vocabulary.terms) {
            if (hasCtcTokens(term)) {
                kept.push_back(std::move(term));
                continue;
            }
            auto ids = tokenizers.encodeTerm(*tokenizer, term.text);
            if (ids.empty()) {
                dropped.push_back(term.text);
                continue;
            }
            // Rebuilding through the constructor derives the lower-case key again and keeps the
            // caller's tokenIds beside the new CTC ids.
            kept.emplace_back(term.text, term.weight, term.aliases, term.tokenIds, std::move(ids), term.minSimilarity);
            ++tokenized;
        }
        vocabulary.terms = std::move(kept);
        logger.info("Tokenized " + std::to_string(tokenized) + " vocabulary term(s) with the CTC tokenizer");
        for (const auto& text : dropped) logger.warning("Vocabulary term '" + text + "' produced no CTC tokens; dropped");
    }
    if (vocabulary.terms.empty())
        logger.warning("Vocabulary boosting configured with no usable terms; rescoring will be a no-op");
    if (models.vocabulary.empty())
        logger.warning("The CTC model set has an empty vocabulary; vocabulary rescoring is disabled");

    // Token ids run from 0 to size - 1, so the blank takes the next one: 1024 entries give blank
    // 1024. The size has to be read before models is moved into the spotter.
    const int blankId = int(models.vocabulary.size());
    CtcKeywordSpotter spotter(std::move(models), blankId);
    // Counted after the dropping above, so only usable terms decide the size class.
    const auto sizeConfig = ContextBiasingConstants::vocabSizeConfig(vocabulary.terms.size());
    // Built from the spotter and the vocabulary before both are moved into the session below.
    VocabularyRescorer rescorer(spotter, vocabulary, tokenizers.load(folder),
                                config.value_or(VocabularyRescorer::Config::defaults()));
    return VocabularyBoostingSession(std::move(vocabulary), std::move(spotter), std::move(rescorer), sizeConfig);
}

float VocabularyBoostingSession::similarityFloor() const {
    // The stricter of the two wins: a vocabulary asking for 0.52 in a size class of 0.6 gets 0.6.
    return std::max(vocabulary.minSimilarity, vocabSizeConfig.minSimilarity);
}

std::optional<VocabularyRescorer::RescoreOutput> VocabularyBoostingSession::apply(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> audioSamples) const {
    if (tokenTimings.empty() || audioSamples.empty()) return std::nullopt;
    // Without a vocabulary the blank would take column 0 and a real token be scored as blank.
    if (spotter.models.vocabulary.empty()) return std::nullopt;
    try {
        return rescore(transcript, tokenTimings, audioSamples);
    } catch (const std::exception& failure) {
        logger.warning(std::string("Vocabulary rescoring failed: ") + failure.what());
    } catch (...) {
        logger.warning("Vocabulary rescoring failed: an unknown error");
    }
    return std::nullopt;
}

std::optional<VocabularyRescorer::RescoreOutput> VocabularyBoostingSession::rescore(
    const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> audioSamples) const {
    const auto spotted = spotter.spotKeywords(audioSamples, vocabulary);
    // No frames means there is nothing to score against, so this ends quietly with a debug line
    // and not a warning.
    if (spotted.logProbs.empty()) {
        logger.debug("Vocabulary rescoring skipped: no log probs from CTC");
        return std::nullopt;
    }
    const auto words = VocabularyRescorer::makeWordTimings(tokenTimings);
    constexpr double marginSeconds = 0.5;
    auto output = rescorer.useBKTree
                      ? rescorer.rescoreWordCentric(transcript, words, spotted.logProbs, nullptr, spotted.frameDuration,
                                                    vocabSizeConfig.cbw, marginSeconds, similarityFloor())
                      : rescorer.rescoreTermCentric(transcript, words, spotted.logProbs, nullptr, spotted.frameDuration,
                                                    vocabSizeConfig.cbw, marginSeconds, similarityFloor());
    // Taken from the spotter and not from the replacements, so a term that was heard but changed
    // nothing is still listed.
    auto detected = detectedTerms(spotted.detections);
    if (output.wasModified) {
        logger.info("Vocabulary rescoring applied " + std::to_string(output.replacements.size()) + " replacement(s)");
        for (const auto& replacement : output.replacements)
            if (replacement.shouldReplace)
                logger.debug("  '" + replacement.originalWord + "' \u2192 '" + replacement.replacementWord.value_or("") +
                             "'");
        output.detectedTerms = std::move(detected);
        return output;
    }
    // Hands back the caller's transcript untouched, spacing included, and not the rescorer's text,
    // since nothing was modified.
    if (!detected.empty()) return VocabularyRescorer::RescoreOutput{transcript, output.replacements, false, detected};
    return std::nullopt;
}

}  // namespace velomir
