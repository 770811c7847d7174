/*
 * Corrects a finished transcript with the terms a keyword model heard in the same audio. create
 * loads the models and the tokenizer; apply fills in missing token ids, runs the spotter and hands
 * its detections to correct, which does the text work without a model. There bestDetections merges
 * spellings, the terms are sorted, and each in turn is skipped, written over its most similar
 * window or inserted by its start time. The terms share one word list that changes along the way,
 * so their order affects the result.
 */
#include "Velomir/ASR/Offline/Canary/CanaryKeywordBooster.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ASR/Vocabulary/CtcModels.hpp"
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace velomir {
namespace {

constexpr int kBlankId = 1024;
// Turns a sample count into seconds in correct. The spotter's sampleRate set in create has to
// agree, because its start times are divided by that duration.
constexpr double kSampleRate = 16000;
constexpr double kShortestDuration = 0.001;  // seconds; empty audio divides by this

// The best detection of one term (by its lower-cased text).
struct HeardTerm {
    CustomVocabularyTerm term;
    float score;
    // Seconds from the start of the audio, the same unit as the duration it is divided by.
    double startTime;
};

std::vector<std::string> wordsOf(std::string_view text) { return unicode::splitOmittingEmpty(text, ' '); }

// A word as the transcript and a term are compared: lower-cased, without punctuation.
std::string bareWord(std::string_view word) {
    return unicode::droppingAll(unicode::lowercased(word), unicode::isPunctuation);
}

// Whether the words hold the term's words in a row, whole ("cat" is not said in "concatenate").
bool alreadySaid(const std::vector<std::string>& words, const std::vector<std::string>& termWords) {
    std::vector<std::string> bare, term;
    std::transform(words.begin(), words.end(), std::back_inserter(bare), bareWord);
    std::transform(termWords.begin(), termWords.end(), std::back_inserter(term), bareWord);
    // Compares whole elements, so "new york" matches the neighbours "New" and "York," but never
    // part of a word.
    return std::search(bare.begin(), bare.end(), term.begin(), term.end()) != bare.end();
}

// The punctuation a word ends with ("wrld." gives "."), which a replacement keeps.
std::string trailingPunctuation(std::string_view word) {
    const auto characters = unicode::codePoints(word);
    // Counts code points, not bytes, so a multi-byte mark such as "…" is kept whole. A word made
    // only of punctuation is returned entire.
    std::size_t kept = characters.size();
    while (kept > 0 && unicode::isPunctuation(characters[kept - 1])) --kept;
    return unicode::utf8(std::u32string_view(characters).substr(kept));
}

// The best detection per lower-cased term text, at minScore or better, in the order the spotter
// first reported each; an equal score keeps the earlier detection.
std::vector<HeardTerm> bestDetections(const std::vector<KeywordDetection>& detections, float minScore) {
    std::vector<HeardTerm> heard;
    for (const auto& detection : detections) {
        // A score equal to minScore counts: at -10, -10.0 stays and -10.5 goes.
        if (detection.score < minScore) continue;
        const auto same = std::find_if(heard.begin(), heard.end(), [&](const HeardTerm& kept) {
            return kept.term.textLowercased == detection.term.textLowercased;
        });
        // A better detection overwrites the entry in place, so the term keeps its first-reported
        // position, which later breaks ties in the sort. Its spelling changes too: "Zephyr" at -6
        // followed by "zephyr" at -3 leaves "zephyr".
        if (same == heard.end())
            heard.push_back({detection.term, detection.score, detection.startTime});
        else if (detection.score > same->score)
            *same = {detection.term, detection.score, detection.startTime};
    }
    return heard;
}

// The window of `length` words most like the term: the first of the strictly highest similarity
// above 0, compared lower-cased and without punctuation.
struct BestWindow {
    std::size_t start = 0;
    float similarity = 0;
};
std::optional<BestWindow> mostSimilarWindow(const std::vector<std::string>& words, std::size_t length,
                                            const std::string& termLowercased) {
    if (words.size() < length) return std::nullopt;
    const auto term = VocabularyRescorer::similarityCharacters(termLowercased);
    std::optional<BestWindow> best;
    float bestSimilarity = 0;
    // Five words and a length of 2 give starts 0 to 3. The length is at least 1, because correct
    // skips terms without words.
    for (std::size_t start = 0; start + length <= words.size(); ++start) {
        const std::vector<std::string> window(words.begin() + std::ptrdiff_t(start),
                                              words.begin() + std::ptrdiff_t(start + length));
        // Blanks are not punctuation, so the words stay separated: "New, yrok" becomes "new yrok".
        const auto normalized = unicode::droppingAll(unicode::lowercased(unicode::joined(window, " ")),
                                                     unicode::isPunctuation);
        const float similarity =
            VocabularyRescorer::characterSimilarity(VocabularyRescorer::similarityCharacters(normalized), term);
        if (similarity > bestSimilarity) {
            bestSimilarity = similarity;
            best = BestWindow{start, similarity};
        }
    }
    return best;
}

// Where a term said at `startTime` of `duration` goes among `wordCount` words.
std::size_t insertionPosition(double startTime, double duration, std::size_t wordCount) {
    // The duration must be above zero, which correct ensures. Start times past the end are clamped
    // to 1 and land after the last word.
    const double ratio = std::clamp(startTime / duration, 0.0, 1.0);
    // Halves round up: 4.5 s of 10 s among 10 words gives 4.5, hence position 5, before the sixth
    // word.
    const auto position = std::size_t(std::round(ratio * double(wordCount)));
    return std::min(wordCount, position);
}

}  // namespace

CanaryKeywordBooster CanaryKeywordBooster::create(float minScore, float minSimilarity, bool insertOnMiss,
                                                  float insertScoreFloor) {
    // The download comes first because its folder is where both the models and the tokenizer are
    // read, so the token ids and the model come from one set.
    const auto folder = CtcModels::download(std::nullopt, CtcModelVariant::ctc110m);
    auto models = CtcModels::load(folder, CtcModelVariant::ctc110m);
    auto tokenizer = CtcTokenizer::load(folder);
    CtcKeywordSpotter spotter(std::move(models), kBlankId);
    spotter.sampleRate = 16000;
    // At 16 kHz, 240000 samples are 15 s and the 32000 below are 2 s.
    spotter.maxModelSamples = 240000;
    spotter.chunkOverlapSamples = 32000;
    spotter.debugMode = false;
    spotter.temperature = 1.0f;
    spotter.blankBias = 0.0f;
    // Filled by position in the header's field order, with 0.97 as maxSimilarity. Reordering the
    // float fields there would still compile but swap the thresholds.
    return {std::move(spotter), std::move(tokenizer), minScore, minSimilarity, 0.97f, insertOnMiss, insertScoreFloor};
}

CustomVocabularyContext CanaryKeywordBooster::preparedVocabulary(const CustomVocabularyContext& vocabulary) const {
    CustomVocabularyContext prepared = vocabulary;
    for (auto& term : prepared.terms) {
        // An empty id list counts as none, so the term is rebuilt just as if the list were absent.
        if ((term.ctcTokenIds && !term.ctcTokenIds->empty()) || !tokenizer) continue;
        term = CustomVocabularyTerm(term.text, term.weight, term.aliases, term.tokenIds,
                                    tokenizer->bpeTokenizer().encodeWord(term.text, true));
    }
    return prepared;
}

CanaryKeywordBooster::Result CanaryKeywordBooster::apply(const std::string& text, std::span<const float> audioSamples,
                                                         const CustomVocabularyContext& vocabulary) const {
    const auto spotted = spotter.spotKeywords(audioSamples, preparedVocabulary(vocabulary), minScore);
    // correct applies minScore again itself, so it gives the same rules to detections that did not
    // come through apply.
    return correct(text, audioSamples.size(), spotted.detections);
}

CanaryKeywordBooster::Result CanaryKeywordBooster::correct(const std::string& text, std::size_t sampleCount,
                                                           const std::vector<KeywordDetection>& detections) const {
    auto heard = bestDetections(detections, minScore);
    Result result;
    for (const auto& kept : heard) result.detected.push_back(kept.term.text);
    // Plain string order puts capitals before small ASCII letters, so "Zebra" comes before
    // "apple".
    std::sort(result.detected.begin(), result.detected.end());
    // Only this path returns the text exactly as given; beyond it the words are split and
    // rejoined, which reduces runs of blanks to one.
    if (heard.empty()) {
        result.text = text;
        return result;
    }
    // The sort must be stable, since ties fall back on the order of first report. Word count
    // outranks score: a two-word term at -4 goes before a one-word term at -1.
    std::stable_sort(heard.begin(), heard.end(), [](const HeardTerm& a, const HeardTerm& b) {
        const auto aWords = wordsOf(a.term.text).size(), bWords = wordsOf(b.term.text).size();
        if (aWords != bWords) return aWords > bWords;
        return a.score > b.score;
    });

    const double duration = std::max(double(sampleCount) / kSampleRate, kShortestDuration);
    auto words = wordsOf(text);
    for (const auto& kept : heard) {
        const auto termWords = wordsOf(kept.term.text);
        // A term of blanks alone has no words to put anywhere.
        if (termWords.empty()) continue;
        // A term already present is neither respelled nor inserted again, so "Cat," stays as it is
        // when "cat" is heard.
        if (alreadySaid(words, termWords)) continue;
        const auto window = mostSimilarWindow(words, termWords.size(), kept.term.textLowercased);
        // The upper bound is exclusive. A window at maxSimilarity or above is not replaced, and
        // the term then goes on to the insertion test like one without a window.
        if (window && window->similarity >= minSimilarity && window->similarity < maxSimilarity) {
            const auto first = words.begin() + std::ptrdiff_t(window->start);
            const auto last = first + std::ptrdiff_t(termWords.size());
            // Copied before the erase, which destroys this word and invalidates first and last;
            // the insert below therefore starts again from words.begin().
            const auto punctuation = trailingPunctuation(*(last - 1));
            words.erase(first, last);
            words.insert(words.begin() + std::ptrdiff_t(window->start), termWords.begin(), termWords.end());
            words[window->start + termWords.size() - 1] += punctuation;
            result.applied.push_back(kept.term.text);
        } else if (insertOnMiss && kept.score >= insertScoreFloor && !words.empty()) {
            // Counts the words as they are now, including those earlier terms inserted.
            const auto position = insertionPosition(kept.startTime, duration, words.size());
            words.insert(words.begin() + std::ptrdiff_t(position), termWords.begin(), termWords.end());
            result.applied.push_back(kept.term.text);
        }
    }
    result.text = unicode::joined(words, " ");
    return result;
}

}  // namespace velomir
