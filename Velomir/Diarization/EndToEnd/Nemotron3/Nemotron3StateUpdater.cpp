/*
 * Updates the speaker cache and FIFO after each model call and cuts out the chunk's 10 ms
 * probabilities. `streamingUpdate` checks the input sizes, joins the FIFO with the chunk's core
 * frames, and hands the oldest rows to `moveIntoSpeakerCache` when they no longer fit. That method
 * appends them or compresses the whole cache. All matrices are flat and row-major, and embeddings
 * and predictions must stay aligned row by row.
 */
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3StateUpdater.hpp"

#include "Velomir/Diarization/EndToEnd/SpeakerCacheCompression.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace velomir {
namespace {

using Rows = std::span<const float>;

// Positions are in rows of `width` values. `subspan` does no range check, so callers must know
// that the rows exist.
Rows rows(Rows values, std::size_t width, std::size_t first, std::size_t count) {
    return values.subspan(first * width, count * width);
}

void append(std::vector<float>& to, Rows values) { to.insert(to.end(), values.begin(), values.end()); }

// `values` written from the front of `buffer` (kept at `size` values), the rest cleared.
void fillFront(std::vector<float>& buffer, std::size_t size, Rows values) {
    // Overwrites the old contents first, so `values` must not be a view into `buffer`.
    buffer.assign(size, 0.0f);
    std::copy_n(values.begin(), std::min(values.size(), size), buffer.begin());
}

}  // namespace

Nemotron3StateUpdater::Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding)
    : config_(std::move(config)), silenceEmbedding_(std::move(silenceEmbedding)) {
    // Pads with zeros or cuts, so the embedding is exactly one row wide.
    silenceEmbedding_.resize(std::size_t(config_.preEncoderDims), 0.0f);
}

// Frames left after removing both contexts. With 36 chunk frames and contexts of 2 and 4 the bound
// is 30: a chunk of 36 gives 30, a short one of 10 gives 8, and one of 2 or fewer gives 0.
int Nemotron3StateUpdater::coreFrames(int chunkLength, int leftContext, int rightContext) const {
    const int bound = config_.chunkFrames() - leftContext - rightContext;
    return std::max(0, std::min(std::max(chunkLength - leftContext, 0), bound));
}

Nemotron3StateUpdater::InputNeeds Nemotron3StateUpdater::inputNeeds(const Nemotron3StreamingState& state, int chunkLength,
                                                                    int leftContext, int rightContext) const {
    // Uses the same `coreFrames` as the update, so the sizes checked and the rows read agree.
    const std::size_t k = std::size_t(coreFrames(chunkLength, leftContext, rightContext));
    const std::size_t predictionRows =
        std::size_t(state.spkcacheLength) + std::size_t(state.fifoLength) + std::size_t(std::max(leftContext, 0)) + k;
    const std::size_t s = std::size_t(config_.numSpeakers);
    return {predictionRows * s, predictionRows * std::size_t(config_.upsampleFactor) * s,
            (std::size_t(std::max(leftContext, 0)) + k) * std::size_t(config_.preEncoderDims)};
}

Nemotron3ChunkResult Nemotron3StateUpdater::streamingUpdate(Nemotron3StreamingState& state, Rows chunkEmbeddings,
                                                            int chunkLength, Rows predictions, Rows highResPredictions,
                                                            int leftContext, int rightContext) const {
    const std::size_t S = std::size_t(config_.numSpeakers), D = std::size_t(config_.preEncoderDims),
                      U = std::size_t(config_.upsampleFactor);
    Nemotron3ChunkResult result;
    result.numSpeakers = config_.numSpeakers;
    const auto needs = inputNeeds(state, chunkLength, leftContext, rightContext);
    // Comes before any write to `state` and before `leftContext` is cast to unsigned, where a
    // negative value would become huge.
    if (leftContext < 0 || predictions.size() < needs.predictions || highResPredictions.size() < needs.highResPredictions ||
        chunkEmbeddings.size() < needs.chunkEmbeddings)
        return result;
    const std::size_t C = std::size_t(state.spkcacheLength), F = std::size_t(state.fifoLength);
    const std::size_t left = std::size_t(leftContext), k = std::size_t(coreFrames(chunkLength, leftContext, rightContext));
    // First core row in the model output. With 100 cache rows, 20 FIFO rows and a left context of
    // 2 it is row 122; at an upsampling factor of 8 its 10 ms rows start at 976.
    const std::size_t core = C + F + left;

    const auto highRes = rows(highResPredictions, S, U * core, U * k);
    result.probabilities.assign(highRes.begin(), highRes.end());
    result.frameCount = int(U * k);

    // The FIFO with the chunk's core appended, with the model's fresh predictions of its rows.
    std::vector<float> extended, extendedPreds;
    extended.reserve((F + k) * D);
    extendedPreds.reserve((F + k) * S);
    // A default-constructed state has empty buffers; sizing them here keeps the row view below in
    // range.
    state.fifo.resize(std::size_t(config_.fifoLen) * D, 0.0f);
    append(extended, rows(state.fifo, D, 0, std::min(F, std::size_t(config_.fifoLen))));
    // Embeddings cover the chunk alone, so the core starts at `left`, whereas in the predictions
    // it starts at `core`.
    append(extended, rows(chunkEmbeddings, D, left, k));
    append(extendedPreds, rows(predictions, S, C, F));
    append(extendedPreds, rows(predictions, S, core, k));
    const std::size_t I = extended.size() / D;

    std::size_t popped = 0;
    // On overflow at least the update period leaves at once, so the cache isn't updated for every
    // chunk. With a FIFO of 40, a period of 20 and 45 rows, the excess is 5 but 20 leave and 25
    // stay.
    if (k == 0) popped = F;
    else if (I > std::size_t(config_.fifoLen))
        popped = std::min(std::max(std::size_t(std::max(config_.spkcacheUpdatePeriod, 0)), I - std::size_t(config_.fifoLen)), I);
    // Views into the local vectors, so the popped rows remain readable after the FIFO buffers are
    // rewritten.
    const Rows kept{extended}, keptPreds{extendedPreds};
    fillFront(state.fifo, std::size_t(config_.fifoLen) * D, kept.subspan(popped * D));
    fillFront(state.fifoPreds, std::size_t(config_.fifoLen) * S, keptPreds.subspan(popped * S));
    state.fifoLength = int(I - popped);
    if (popped > 0)
        moveIntoSpeakerCache(state, rows(predictions, S, 0, C), kept.first(popped * D), keptPreds.first(popped * S));
    return result;
}

// Appends the popped rows while they fit; otherwise joins cache and popped rows and compresses
// them to capacity.
void Nemotron3StateUpdater::moveIntoSpeakerCache(Nemotron3StreamingState& state, Rows cachePredictions,
                                                 Rows poppedEmbeddings, Rows poppedPredictions) const {
    const std::size_t S = std::size_t(config_.numSpeakers), D = std::size_t(config_.preEncoderDims);
    const std::size_t capacity = std::size_t(std::max(config_.spkcacheLen, 0));
    const std::size_t C = std::size_t(state.spkcacheLength), popped = poppedEmbeddings.size() / D;
    state.spkcache.resize(capacity * D, 0.0f);
    state.spkcachePreds.resize(capacity * S, 0.0f);
    // An exact fit still counts as fitting and needs no compression.
    if (C + popped <= capacity) {
        std::copy(poppedEmbeddings.begin(), poppedEmbeddings.end(), state.spkcache.begin() + std::ptrdiff_t(C * D));
        std::copy(poppedPredictions.begin(), poppedPredictions.end(), state.spkcachePreds.begin() + std::ptrdiff_t(C * S));
        state.spkcacheLength = int(C + popped);
        return;
    }
    // Built in separate vectors, since the joined rows exceed what the cache buffers hold.
    std::vector<float> embeddings, predictions;
    embeddings.reserve((C + popped) * D);
    predictions.reserve((C + popped) * S);
    append(embeddings, rows(state.spkcache, D, 0, C));
    append(embeddings, poppedEmbeddings);
    // Once compressed, the cache keeps the predictions its frames were chosen by.
    append(predictions, state.spkcacheCompressed ? rows(state.spkcachePreds, S, 0, C) : cachePredictions);
    append(predictions, poppedPredictions);
    SpeakerCacheCompressionSettings settings;
    settings.numSpeakers = config_.numSpeakers;
    settings.embeddingDims = config_.preEncoderDims;
    settings.capacity = config_.spkcacheLen;
    settings.silenceFramesPerSpeaker = config_.spkcacheSilFramesPerSpk;
    settings.predScoreThreshold = config_.predScoreThreshold;
    settings.scoresBoostLatest = config_.scoresBoostLatest;
    settings.recencyBonusOnlyWhenPositive = true;
    settings.strongBoostRate = config_.strongBoostRate;
    settings.weakBoostRate = config_.weakBoostRate;
    settings.minPosScoresRate = config_.minPosScoresRate;
    settings.maxIndex = config_.maxIndex;
    auto compressed = compressSpeakerCache(settings, embeddings, predictions, int(C + popped), silenceEmbedding_);
    // Both buffers are replaced together, so each cached embedding keeps the predictions it was
    // chosen with.
    state.spkcache = std::move(compressed.embeddings);
    state.spkcachePreds = std::move(compressed.predictions);
    // The cache now counts as full, so the next popped row leads to compression again.
    state.spkcacheLength = config_.spkcacheLen;
    state.spkcacheCompressed = true;
}

}  // namespace velomir
