#pragma once
// An utterance cut into chunks that each fit, with the voice, into the 512-position key/value
// cache, counted in the pack tokenizer's tokens; and the budget arithmetic the sessions share.
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"
#include "Velomir/TTS/Pocket/PocketTtsVoiceData.hpp"
#include "Velomir/Foundation/SentencePieceTokenizer.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::PocketTtsSynthesizer {

struct TextChunk {
    std::string text;  // as cut from the normalized utterance, not yet prepared
    bool isMidSentence = false;
    bool operator==(const TextChunk&) const = default;
};

// The limits a candidate chunk must keep.
struct ChunkLimits {
    const SentencePieceTokenizer& tokenizer;
    std::int64_t maxTokens = 0;     // hard token limit of one chunk
    std::int64_t tokenOffset = 0;   // cache positions the voice already takes
    bool skipFrameCheck = false;    // leave out the room for the generated frames
    PocketTtsLanguage language = PocketTtsLanguage::english;
};

// Tokens of a text: 0 when empty, else the ids of its marked form.
std::int64_t tokenCount(const SentencePieceTokenizer& tokenizer, std::string_view text);

// Never empty: a text that needs no cut, or the sentences and the clause or word packs of the
// long ones, merged left to right while they stay within the target. The target is maxTokens
// when useFullBudget is set, else the smaller of both.
std::vector<TextChunk> chunkText(std::string_view text, const SentencePieceTokenizer& tokenizer,
                                 std::int64_t maxTokensPerChunk, std::int64_t targetTokens,
                                 bool useFullBudget, std::int64_t tokenOffset, bool skipFrameCheck,
                                 PocketTtsLanguage language);

// A sentence too long for one chunk, packed by clauses (and the clauses too long by words).
std::vector<std::string> packClauses(std::string_view sentence, const ChunkLimits& limits);
// A clause packed by words; a single word is never split.
std::vector<std::string> packWords(std::string_view clause, const ChunkLimits& limits);

// min(511 − voice position, request); throws PocketTTSError.processingFailed for a request
// under 1, a negative position, or a position past 510.
std::int64_t textTokenBudget(std::int64_t maxTokensPerChunk, std::int64_t voiceCachePosition);

// The cache positions a voice takes: its snapshot's largest offset (cacheSeqLen without layers),
// or for a cloned voice its prompt rows and the row before them.
std::int64_t voiceCachePosition(std::int64_t promptLength,
                                const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>* snapshotLayers,
                                std::int64_t cacheSeqLen);
std::int64_t voiceCachePosition(const PocketTtsVoiceData& voice);

}  // namespace velomir::PocketTtsSynthesizer
