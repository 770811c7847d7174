/*
 * Splits one model run into confirmed and tentative probabilities and moves the frames through two
 * stores, the FIFO first and the speaker cache after it. Each update checks the array lengths
 * against the row layout before it queues the chunk. Frames leaving the FIFO pass through the
 * silence average on their way into the cache, and the cache is compressed only once it exceeds
 * its capacity. Embeddings and probabilities of a store must be appended and erased together,
 * since only their position links a frame to its row.
 */
#include "Velomir/Diarization/EndToEnd/SortformerStateUpdater.hpp"

#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

namespace velomir {
namespace {

// `need` and `have` count float values, not frames: two FIFO frames of four speakers against one
// row read "8 > 4".
std::string shortfall(const char* what, std::size_t need, std::size_t have) {
    return std::string(what) + std::to_string(need) + " > " + std::to_string(have);
}

}  // namespace

// The capacity is spkcacheLen alone, without the frames that pile up before a compression.
// recencyBonusOnlyWhenPositive is not set here, so the struct's own default decides it.
SpeakerCacheCompressionSettings compressionSettings(const SortformerConfig& config) {
    SpeakerCacheCompressionSettings settings;
    settings.numSpeakers = config.numSpeakers;
    settings.embeddingDims = config.preEncoderDims;
    settings.capacity = config.spkcacheLen;
    settings.silenceFramesPerSpeaker = config.spkcacheSilFramesPerSpk;
    settings.predScoreThreshold = config.predScoreThreshold;
    settings.scoresBoostLatest = config.scoresBoostLatest;
    settings.strongBoostRate = config.strongBoostRate;
    settings.weakBoostRate = config.weakBoostRate;
    settings.minPosScoresRate = config.minPosScoresRate;
    settings.maxIndex = config.maxIndex;
    return settings;
}

SortformerStateUpdater::SortformerStateUpdater(const SortformerConfig& config)
    : logger_("SortformerStateUpdater"), config_(config) {}

StreamingUpdateResult SortformerStateUpdater::streamingUpdate(SortformerStreamingState& state,
                                                              std::span<const float> chunkEmbeddings,
                                                              std::span<const float> predictions, int leftContext,
                                                              int rightContext) const {
    // `cached` and `queued` are read before anything moves, because the prediction rows follow the
    // lengths the state had when the model ran. Negative contexts count as zero; cast unclamped,
    // they would become huge sizes.
    const std::size_t n = std::size_t(config_.numSpeakers), dims = std::size_t(config_.preEncoderDims);
    const std::size_t predsCount = predictions.size(), embsCount = chunkEmbeddings.size();
    const std::size_t cached = std::size_t(state.spkcacheLength), queued = std::size_t(state.fifoLength);
    const std::size_t lc = std::size_t(std::max(leftContext, 0)), rc = std::size_t(std::max(rightContext, 0));

    // The model has judged the queued frames again, so its rows replace the stored ones entirely.
    // They start after the `cached` rows.
    if (queued > 0) {
        const std::size_t need = (cached + queued) * n;
        if (predsCount < need)
            throw SortformerError::insufficientPredsLength(
                shortfall("Not enough predictions for FIFO in streaming update: ", need, predsCount));
        state.fifoPreds.emplace(predictions.begin() + std::ptrdiff_t(cached * n), predictions.begin() + std::ptrdiff_t(need));
    }

    // A trailing partial frame is dropped by the division. A window of 13 frames with contexts 0
    // and 7 leaves 6 frames of its own.
    const std::size_t windowFrames = embsCount / dims;
    // A window shorter than its two contexts has no chunk frames of its own.
    const std::size_t frames = windowFrames > lc + rc ? windowFrames - lc - rc : 0;
    // Since `frames` is derived from the window, this can fail only when the window does not even
    // cover its left context.
    if (embsCount < (lc + frames) * dims)
        throw SortformerError::insufficientChunkLength(
            shortfall("Not enough chunk embeddings for streaming update: ", (lc + frames) * dims, embsCount));
    const auto chunk = chunkEmbeddings.subspan(lc * dims, frames * dims);

    // First prediction row of the chunk's own frames: cache, FIFO and left context lie before it.
    const std::size_t base = cached + queued + lc;
    // One test covers both slices taken below; the inner one only picks the message, telling a
    // missing look-ahead from missing chunk rows.
    if (predsCount < (base + frames + rc) * n) {
        if (predsCount >= (base + frames) * n)
            throw SortformerError::insufficientPredsLength(shortfall(
                "Not enough predictions for tentative predictions in streaming update: ", (base + frames + rc) * n, predsCount));
        throw SortformerError::insufficientPredsLength(
            shortfall("Not enough predictions for chunk in streaming update: ", (base + frames) * n, predsCount));
    }
    StreamingUpdateResult result;
    result.numSpeakers = config_.numSpeakers;
    result.confirmed.assign(predictions.begin() + std::ptrdiff_t(base * n), predictions.begin() + std::ptrdiff_t((base + frames) * n));
    result.tentative.assign(predictions.begin() + std::ptrdiff_t((base + frames) * n),
                            predictions.begin() + std::ptrdiff_t((base + frames + rc) * n));

    // Only the chunk's own frames are queued. The right context stays out, because its
    // probabilities are still tentative.
    state.fifo.insert(state.fifo.end(), chunk.begin(), chunk.end());
    state.fifoLength += int(frames);
    if (!state.fifoPreds) state.fifoPreds.emplace();
    state.fifoPreds->insert(state.fifoPreds->end(), result.confirmed.begin(), result.confirmed.end());

    if (state.fifoLength > config_.fifoLen) {
        if (!state.fifoPreds) {
            logger_.error("FIFO predictions are nil immediately after updating them during streaming update. THIS SHOULD NEVER HAPPEN!");
            return result;
        }
        // Frames leave in blocks of at least the update period, at least the excess, and never
        // more than are queued. With fifoLen 40 and a period of 31, 42 queued frames lose max(31,
        // 2) = 31 and 11 stay, so several chunks pass before the next move.
        const int popped = std::min(state.fifoLength, std::max(config_.spkcacheUpdatePeriod, state.fifoLength - config_.fifoLen));
        const std::size_t k = std::size_t(popped);
        // Must run before the erase below, while the leaving frames are still at the front.
        // Averaging here rather than on arrival counts a frame once, with its latest
        // probabilities.
        updateSilenceProfile(state, std::span<const float>(state.fifo).first(k * dims),
                             std::span<const float>(*state.fifoPreds).first(k * n), popped);
        state.spkcache.insert(state.spkcache.end(), state.fifo.begin(), state.fifo.begin() + std::ptrdiff_t(k * dims));
        // Copied out because the erase would lose them and they may be needed at either of two
        // places below.
        std::vector<float> poppedPreds(state.fifoPreds->begin(), state.fifoPreds->begin() + std::ptrdiff_t(k * n));
        state.fifo.erase(state.fifo.begin(), state.fifo.begin() + std::ptrdiff_t(k * dims));
        state.fifoPreds->erase(state.fifoPreds->begin(), state.fifoPreds->begin() + std::ptrdiff_t(k * n));
        state.fifoLength -= popped;
        state.spkcacheLength += popped;
        // Until the first overflow there is nothing to extend; the rows are then built from the
        // current predictions.
        if (state.spkcachePreds)
            state.spkcachePreds->insert(state.spkcachePreds->end(), poppedPreds.begin(), poppedPreds.end());
        if (state.spkcacheLength > config_.spkcacheLen) {
            // `cached` still holds the count from before this update, so these rows plus the
            // popped ones match the new spkcacheLength. From then on the stored rows are kept and
            // extended, not refreshed by later runs.
            if (!state.spkcachePreds) {
                // The model's current view of the frames cached before this update.
                state.spkcachePreds.emplace(predictions.begin(), predictions.begin() + std::ptrdiff_t(cached * n));
                state.spkcachePreds->insert(state.spkcachePreds->end(), poppedPreds.begin(), poppedPreds.end());
            }
            compressSpeakerCache(state);
        }
    }
    return result;
}

// Keeps a running mean without storing the frames: the old mean is weighted by its count and the
// new frame by one. Values 6 and then 9 give 6, then (6 * 1 + 9) / 2 = 7.5.
void SortformerStateUpdater::updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
                                                  std::span<const float> predictions, int frameCount) const {
    const std::size_t n = std::size_t(config_.numSpeakers), dims = std::size_t(config_.preEncoderDims);
    // Limits the writes to the mean's actual size, which is zero after clear().
    const std::size_t width = std::min(dims, state.meanSilenceEmbedding.size());
    for (std::size_t t = 0; t < std::size_t(frameCount); ++t) {
        float sum = 0;
        for (std::size_t s = 0; s < n; ++s) sum += predictions[t * n + s];
        // The comparison is strict, so a sum equal to the threshold is not silence, and neither is
        // a NaN sum.
        if (!(config_.silenceThreshold > sum)) continue;
        const float count = float(state.silenceFrameCount);
        for (std::size_t j = 0; j < width; ++j)
            state.meanSilenceEmbedding[j] = (state.meanSilenceEmbedding[j] * count + embeddings[t * dims + j]) / (count + 1);
        ++state.silenceFrameCount;
    }
}

void SortformerStateUpdater::compressSpeakerCache(SortformerStreamingState& state) const {
    if (!state.spkcachePreds) return;
    std::vector<float> silence = state.meanSilenceEmbedding;
    // Compression copies preEncoderDims values from this vector for each silent slot, so a shorter
    // mean is padded with zeros.
    silence.resize(std::size_t(config_.preEncoderDims), 0.0f);
    // The qualification is needed: inside the class the plain name finds this method, not the free
    // function.
    auto compressed = velomir::compressSpeakerCache(compressionSettings(config_), state.spkcache, *state.spkcachePreds,
                                                    state.spkcacheLength, silence);
    state.spkcache = std::move(compressed.embeddings);
    state.spkcachePreds = std::move(compressed.predictions);
    // Compression fills unused slots with silence, so the result has exactly this many frames,
    // even when few were worth keeping.
    state.spkcacheLength = config_.spkcacheLen;
}

}  // namespace velomir
