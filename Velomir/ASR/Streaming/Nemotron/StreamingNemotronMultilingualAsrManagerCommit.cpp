// The bookkeeping of one emitted token, the same for every decode path: the chunk's and the
// stream's token lists, its timing on the stream's 80 ms grid, the decoder state that produced it,
// the vocabulary bias's history, and the stream's language from its first tag.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"

namespace velomir {
namespace {

constexpr double kEncoderFrameSeconds = 0.08;

}  // namespace

void StreamingNemotronMultilingualAsrManager::commitEmittedToken(std::int64_t id, std::int64_t frame, ArrayRef h,
                                                                 ArrayRef c, ChunkDecoding& chunk) {
    chunk.tokens.push_back(id);
    accumulatedTokenIds_.push_back(id);
    recordTokenTiming(id, frame);
    chunk.lastToken = std::int32_t(id);  // ids are vocabulary indices, far inside 32 bits
    chunk.h = std::move(h);
    chunk.c = std::move(c);
    if (!config_.langTagTokenIds.contains(id) || firstDetectedLanguage_) return;
    if (const auto text = languageTagText(id))
        firstDetectedLanguage_ = NemotronMultilingualTokenizer::stripAngleBrackets(*text);
}

void StreamingNemotronMultilingualAsrManager::recordTokenTiming(std::int64_t id, std::int64_t frame) {
    if (vocabularyBias_) vocabularyBias_->observe(id);
    if (config_.langTagTokenIds.contains(id)) return;
    const double start = double(frame + absoluteFrameBase_) * kEncoderFrameSeconds;
    const auto piece = tokenizer_ ? tokenizer_->piece(id) : std::nullopt;
    accumulatedTokenTimings_.push_back({piece.value_or(""), int(id), start, start + kEncoderFrameSeconds, 1.0f});
}

std::optional<std::string> StreamingNemotronMultilingualAsrManager::languageTagText(std::int64_t id) const {
    if (!tokenizer_) return std::nullopt;
    const auto decoded = tokenizer_->decode({id});
    if (decoded.detectedLanguage) return "<" + *decoded.detectedLanguage + ">";
    if (!decoded.text.empty()) return decoded.text;
    return std::nullopt;
}

}  // namespace velomir
