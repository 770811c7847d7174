/*
 * Cuts a text into chunks meant to fit the cache beside the voice, falling back to finer cuts only
 * where needed: sentences, then clauses, then words. voiceCachePosition feeds textTokenBudget,
 * whose result becomes the token limit given to chunkText. The cutting steps share one test, fits,
 * which weighs the text as it will be prepared for the model. chunkText then joins neighbouring
 * pieces again up to a smaller target. Nothing is cut below a word, so a single word over the
 * limit still comes out as a chunk.
 */
#include "Velomir/TTS/Pocket/PocketTtsTextChunking.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"
#include "Velomir/TTS/Pocket/PocketTtsTextPreparation.hpp"

#include <algorithm>

namespace velomir::PocketTtsSynthesizer {

namespace {

constexpr std::int64_t cacheCapacity = PocketTtsConstants::kvCacheCapacity;
// The most positions a voice may take and still leave room for a text token.
constexpr std::int64_t largestVoicePosition = cacheCapacity - 2;

// Measures the prepared text, not the candidate itself, because preparation may change its length.
// Tokens and estimated frames share the cache with the voice: at a capacity of 512, a voice at 126
// with 40 tokens and 300 frames needs 466 and fits, while 347 frames would need 513 and fail.
bool fits(std::string_view candidate, bool isMidSentence, const ChunkLimits& limits) {
    const std::string prepared = prepareText(candidate, isMidSentence, limits.language).text;
    const std::int64_t tokens = tokenCount(limits.tokenizer, prepared);
    if (tokens > limits.maxTokens) return false;
    return limits.skipFrameCheck || limits.tokenOffset + tokens + estimatedFrames(prepared) <= cacheCapacity;
}

std::vector<std::string> words(std::string_view text) { return unicode::splitOmittingEmpty(text, ' '); }

// When the last pack is one word, the word before it moves over if both packs still fit.
void rebalanceTail(std::vector<std::string>& packs, const ChunkLimits& limits) {
    if (packs.size() < 2 || words(packs.back()).size() != 1) return;
    auto previous = words(packs[packs.size() - 2]);
    // A previous pack of one word would be left empty by the move. Otherwise "one two three" and
    // "four" become "one two" and "three four".
    if (previous.size() < 2) return;
    const std::string moved = previous.back();
    previous.pop_back();
    const std::string shorter = unicode::joined(previous, " ");
    const std::string longer = moved + " " + packs.back();
    if (fits(shorter, false, limits) && fits(longer, false, limits)) {
        packs[packs.size() - 2] = shorter;
        packs.back() = longer;
    }
}

}  // namespace

// Empty text counts as 0 without a call to the tokenizer.
std::int64_t tokenCount(const SentencePieceTokenizer& tokenizer, std::string_view text) {
    return text.empty() ? 0 : static_cast<std::int64_t>(tokenizer.encode(text).size());
}

// Greedy: each pack takes words until the next one no longer fits. Words are rejoined with single
// spaces, so runs of spaces collapse, except in a clause of fewer than two words, which is
// returned untouched and untested.
std::vector<std::string> packWords(std::string_view clause, const ChunkLimits& limits) {
    const auto all = words(clause);
    if (all.size() < 2) return {std::string(clause)};
    std::vector<std::string> packs, current;
    for (const auto& word : all) {
        auto candidate = current;
        candidate.push_back(word);
        // The second condition accepts a first word that is too long by itself, so no word is
        // dropped and no empty pack is pushed; the following word then starts a new pack.
        if (fits(unicode::joined(candidate, " "), false, limits) || current.empty()) {
            current = std::move(candidate);
        } else {
            packs.push_back(unicode::joined(current, " "));
            current = {word};
        }
    }
    if (!current.empty()) packs.push_back(unicode::joined(current, " "));
    rebalanceTail(packs, limits);
    return packs;
}

std::vector<std::string> packClauses(std::string_view sentence, const ChunkLimits& limits) {
    std::vector<std::string> packs;
    std::string current;
    for (const auto& clause : splitClauses(sentence)) {
        const std::string candidate = current.empty() ? clause : current + " " + clause;
        if (fits(candidate, false, limits)) {
            current = candidate;
            continue;
        }
        // The pending pack goes out before this clause is handled, which keeps the packs in text
        // order.
        if (!current.empty()) packs.push_back(current);
        current.clear();
        if (fits(clause, false, limits)) {
            current = clause;
        } else {
            // current stays empty after this, so the next clause opens a pack of its own and is
            // not joined to the last word pack.
            for (auto& pack : packWords(clause, limits)) packs.push_back(std::move(pack));
        }
    }
    if (!current.empty()) packs.push_back(current);
    if (packs.empty()) packs.emplace_back(sentence);
    return packs;
}

std::vector<TextChunk> chunkText(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                 std::int64_t maxTokensPerChunk, std::int64_t targetTokens,
                                 bool useFullBudget, std::int64_t tokenOffset, bool skipFrameCheck,
                                 PocketTtsLanguage language) {
    const ChunkLimits limits{tokenizer, maxTokensPerChunk, tokenOffset, skipFrameCheck, language};
    const std::int64_t target = useFullBudget ? maxTokensPerChunk : std::min(maxTokensPerChunk, targetTokens);
    const std::string normalized = normalizeText(text, language);
    // Both tests are needed: target limits the raw token count, while fits checks the prepared
    // text against the token limit and the cache.
    if (tokenCount(tokenizer, normalized) <= target && fits(normalized, false, limits))
        return {{normalized, false}};

    std::vector<TextChunk> pieces;
    for (const auto& sentence : splitSentences(normalized, language)) {
        if (fits(sentence, false, limits)) {
            pieces.push_back({sentence, false});
            continue;
        }
        const auto packs = packClauses(sentence, limits);
        // Only the packs after the first begin inside a sentence, so the first keeps false.
        for (std::size_t j = 0; j < packs.size(); ++j) pieces.push_back({packs[j], j > 0});
    }
    // Together with the early return above, this ensures the result holds at least one chunk.
    if (pieces.empty()) return {{normalized, false}};

    std::vector<TextChunk> chunks;
    TextChunk current = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const TextChunk& next = pieces[i];
        // Pieces join only when their flags match. If a sentence split into B1, B2 and B3 stands
        // between A and C, A may join B1 and B2 may join B3, but C cannot join B3, as the merged
        // chunk has one flag for its whole text.
        if (current.isMidSentence == next.isMidSentence) {
            std::string merged = current.text + " " + next.text;
            if (tokenCount(tokenizer, merged) <= target && fits(merged, current.isMidSentence, limits)) {
                current.text = std::move(merged);
                continue;
            }
        }
        chunks.push_back(std::move(current));
        current = next;
    }
    chunks.push_back(std::move(current));
    return chunks;
}

// The result is at least 1, since the checks stop positions above capacity - 2. At a capacity of
// 512, a voice at 126 leaves 385 tokens, so a request for 50 stays 50; a voice at 510 leaves 1.
// The extra 1 subtracted keeps a position free beyond the text.
std::int64_t textTokenBudget(std::int64_t maxTokensPerChunk, std::int64_t voiceCachePosition) {
    if (maxTokensPerChunk < 1)
        throw PocketTTSError::processingFailed("PocketTTS maxTokensPerChunk must be greater than zero");
    if (voiceCachePosition < 0)
        throw PocketTTSError::processingFailed("PocketTTS voice cache position cannot be negative");
    if (voiceCachePosition > largestVoicePosition)
        throw PocketTTSError::processingFailed(
            "PocketTTS voice conditioning uses " + std::to_string(voiceCachePosition) + " of " +
            std::to_string(cacheCapacity) + " cache positions, leaving too little room for generation");
    return std::min(cacheCapacity - 1 - voiceCachePosition, maxTokensPerChunk);
}

// A snapshot takes precedence over the prompt length. Its layers may differ in offset, so the
// furthest one counts, which keeps the budget within the room of the fullest layer. Without a
// snapshot, a prompt of 125 gives 126 and a prompt of 0 gives 0.
std::int64_t voiceCachePosition(std::int64_t promptLength,
                                const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>* snapshotLayers,
                                std::int64_t cacheSeqLen) {
    if (snapshotLayers) {
        if (snapshotLayers->empty()) return cacheSeqLen;
        std::int64_t largest = snapshotLayers->front().offset;
        for (const auto& layer : *snapshotLayers) largest = std::max(largest, layer.offset);
        return largest;
    }
    return promptLength >= 1 ? promptLength + 1 : 0;
}

std::int64_t voiceCachePosition(const PocketTtsVoiceData& voice) {
    // A null pointer stands for "no snapshot"; the 0 passed with it is then not read.
    return voiceCachePosition(voice.promptLength, voice.cacheSnapshot ? &voice.cacheSnapshot->layers : nullptr,
                              voice.cacheSnapshot ? voice.cacheSnapshot->cacheSeqLen : 0);
}

}  // namespace velomir::PocketTtsSynthesizer
