// The chunk loop of the embedding stage: windows of samples through the filter-bank model in
// batches, one mask per local speaker, the embedding model per accepted mask, PLDA in batches.
#include "Velomir/Diarization/Offline/OfflineEmbeddingExtractor.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Channel.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Diarization/Offline/LinearInterpolationPlan.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/Offline/ProfilingLine.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <variant>

namespace velomir {
namespace {

using foundation::fixedDecimal;

using Clock = std::chrono::steady_clock;
using Array = OfflineEmbeddingExtractor::Array;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}


// What the speaker pass needs to know about a window while its filter-bank input waits for a full
// batch. The entry at position k belongs to the input at position k.
struct ChunkInfo {
    std::int64_t chunkIndex;
    double chunkOffsetSeconds;
    double frameDuration;
    std::vector<std::vector<float>> speakerWeights;
};


// The last mask of a local speaker that really went through the embedding model, at the
// segmentation's frame count, and the embedding it gave.
struct CachedSpeakerEmbedding {
    std::vector<float> mask;
    std::vector<float> embedding;
};

// Counters and clocks of one call, for the summary and timing lines.
struct Tally {
    std::int64_t windows = 0, evaluations = 0, emptyMasks = 0, fallbackMasks = 0, skipped = 0,
                 valid = 0, fbankBatches = 0, pldaBatches = 0, projected = 0;
    double activeFrames = 0;
    double fbankMs = 0, maskMs = 0, resampleMs = 0, embeddingMs = 0, pldaMs = 0;
};

// Cosine similarity of two masks against the threshold. {1, 1, 0, 0} and {1, 1, 1, 0} give 2 /
// sqrt(2 * 3), about 0.82, so they match at 0.8 but not at 0.9. Empty masks, masks of different
// length and all-zero masks have no similarity and match only when the threshold is 0 or less.
bool reusable(const std::vector<float>& used, const std::vector<float>& cached, float threshold) {
    if (used.size() == cached.size() && !used.empty()) {
        float dot = 0, a = 0, b = 0;
        for (std::size_t i = 0; i < used.size(); ++i) {
            dot += used[i] * cached[i];
            a += used[i] * used[i];
            b += cached[i] * cached[i];
        }
        const float na = std::sqrt(a), nb = std::sqrt(b);
        if (na > 0 && nb > 0) return dot / (na * nb) >= threshold;
    }
    return threshold <= 0;
}

// State of one extraction. Call take for each chunk in order, then finish once. Windows collect
// until a filter-bank batch is full, each batch yields speaker records in pending_, and these move
// to results_ once PLDA has filled in their second vector. The extractor and the audio source are
// held by reference and must outlive the run.
class ExtractionRun {
public:
    ExtractionRun(const OfflineEmbeddingExtractor& extractor, const AudioSampleSource& audio)
        : x_(extractor), audio_(audio), config_(extractor.config()),
          window_(static_cast<std::size_t>(std::max<std::int64_t>(config_.segmentation.windowSamples(), 0))),
          total_(audio.sampleCount()),
          chunkBatchSize_(static_cast<std::size_t>(std::min<std::int64_t>(extractor.modelBatchLimit(), 32))),
          pldaBatchSize_(static_cast<std::size_t>(std::max<std::int64_t>(
              1, std::min<std::int64_t>(extractor.modelBatchLimit(), config_.embedding.batchSize)))) {
        // The threshold is set only for this skip strategy; while it stays empty, no embedding is
        // cached or reused.
        if (const auto* similarity = std::get_if<OfflineDiarizerConfig::MaskSimilarity>(&config_.embedding.skipStrategy))
            similarityThreshold_ = similarity->threshold;
        results_.reserve(8 * static_cast<std::size_t>(std::max(config_.embedding.batchSize, 1)));
    }

    void take(const SegmentationChunk& chunk) {
        foundation::checkCancellation();
        const auto& weights = chunk.speakerWeights;
        if (weights.empty()) return;
        const auto frames = static_cast<double>(weights.size());
        // Without a usable frame duration the window is divided evenly: 10 s over 500 frames gives
        // 0.02 s each.
        const double frameDuration = chunk.frameDuration > 0 ? chunk.frameDuration
                                                             : config_.segmentation.windowDurationSeconds / frames;
        // A non-finite offset is replaced by the position the chunk would have if windows followed
        // each other without overlap.
        const double chunkStart = std::isfinite(chunk.chunkOffsetSeconds)
                                      ? chunk.chunkOffsetSeconds
                                      : chunk.chunkIndex * config_.segmentation.windowDurationSeconds;
        const auto W = static_cast<std::int64_t>(window_.size());
        // Clamped to the recording, so an offset before the start reads from sample 0 and one past
        // the end leaves nothing to read.
        const std::int64_t start = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(std::round(chunkStart * config_.segmentation.sampleRate)), 0, total_);
        const std::int64_t end = std::min(total_, start + W);
        // Such a chunk is dropped before it is counted, and produces no record.
        if (end - start <= 0) return;
        // The buffer is reused for every chunk. Clearing it first keeps samples of the previous
        // window out of any part the copy does not fill, and end - start tells the model input how
        // many samples are real.
        std::fill(window_.begin(), window_.end(), 0.0f);
        audio_.copySamples(window_.data(), start, W);
        fbankInputs_.push_back(x_.makeFbankInput(window_.data(), end - start));
        ++tally_.windows;
        // The weights are copied, since the chunk may be gone by the time the batch runs. This
        // must stay paired with the push to fbankInputs_ above.
        infos_.push_back({chunk.chunkIndex, chunkStart, frameDuration, weights});
        if (fbankInputs_.size() >= chunkBatchSize_) processFbankBatch();
    }

    std::vector<TimedEmbedding> finish() {
        // The order matters: the last filter-bank batch can still add records to pending_, which
        // the PLDA call after it then picks up.
        if (!fbankInputs_.empty()) processFbankBatch();
        if (!pending_.empty()) runPldaBatch();
        const auto& logger = x_.logger();
        if (tally_.valid < 1) {
            logger.debug("Embedding extractor produced no valid speaker masks");
        } else {
            logger.debug("Embedding masks generated: " + std::to_string(results_.size()) + " (meanActiveFrames=" +
                         fixedDecimal(tally_.activeFrames / tally_.valid, 2) + ", fallbackMasks=" +
                         std::to_string(tally_.fallbackMasks) + ", emptyMasks=" +
                         std::to_string(tally_.emptyMasks) + ")");
        }
        if (tally_.windows >= 1 || tally_.evaluations >= 1 || tally_.projected >= 1) {
            // The average prints as 0.000 when nothing was counted, which avoids a division by
            // zero.
            auto per = [](double total, std::int64_t count) {
                return fixedDecimal(count < 1 ? 0.0 : total / static_cast<double>(count), 3);
            };
            std::string line = "Embedding timings: fbankTotal=" + fixedDecimal(tally_.fbankMs, 2) +
                               "ms (perWindow=" + per(tally_.fbankMs, tally_.windows) + "ms), maskPrepTotal=" +
                               fixedDecimal(tally_.maskMs, 2) + "ms (perEval=" + per(tally_.maskMs, tally_.evaluations) +
                               "ms), resampleTotal=" + fixedDecimal(tally_.resampleMs, 2) + "ms (perValid=" +
                               per(tally_.resampleMs, tally_.valid) + "ms), embeddingTotal=" +
                               fixedDecimal(tally_.embeddingMs, 2) + "ms (perValid=" +
                               per(tally_.embeddingMs, tally_.valid) + "ms), pldaTotal=" +
                               fixedDecimal(tally_.pldaMs, 2) + "ms (perValid=" + per(tally_.pldaMs, tally_.valid) +
                               "ms), batches(fbank=" + std::to_string(tally_.fbankBatches) +
                               ", plda=" + std::to_string(tally_.pldaBatches) + ")";
            if (tally_.skipped >= 1)
                line += ", skipped=" + std::to_string(tally_.skipped) + "/" + std::to_string(tally_.valid);
            logger.debug(line);
            static const AppLogger profilingLogger("OfflineEmbedding");
            writeProfilingLine(line, profilingLogger);
        }
        // Moves the records out, so the run has nothing left to give afterwards.
        return std::move(results_);
    }

private:
    void processFbankBatch() {
        const auto started = Clock::now();
        const auto outputs = x_.runFbankBatch(fbankInputs_);
        tally_.fbankMs += millisecondsSince(started);
        ++tally_.fbankBatches;
        // Outputs are matched to windows by position alone, so a different count would attach
        // features to the wrong chunk.
        if (outputs.size() != infos_.size())
            throw OfflineDiarizationError::processingFailed("FBANK batch produced mismatched output count (" +
                                                            std::to_string(outputs.size()) + " vs " +
                                                            std::to_string(infos_.size()) + ")");
        for (std::size_t k = 0; k < infos_.size(); ++k) speakerPass(infos_[k], outputs[k]);
        // Embeddings are reused only between windows of the same filter-bank batch; the next batch
        // starts with an empty cache.
        if (similarityThreshold_) cache_.clear();
        fbankInputs_.clear();
        infos_.clear();
    }

    // Builds a mask for each local speaker of one window, rejects those with too little speech,
    // and turns the rest into pending records with an embedding, a frame range and times. The
    // first row of weights decides how many speakers there are.
    void speakerPass(const ChunkInfo& info, const Array& fbank) {
        const auto& weights = info.speakerWeights;
        const std::size_t frames = weights.size();
        const std::size_t speakers = weights.front().size();
        if (frames * speakers < 1) return;
        // The fewest active frames that satisfy the minimum segment length, and at least one. A
        // minimum of 1 s at 0.02 s per frame gives 50.
        const double minActive = info.frameDuration > 0
                                     ? std::max(1.0, std::ceil(config_.embedding.minSegmentDurationSeconds / info.frameDuration))
                                     : 1.0;
        // A frame counts as overlapped when two or more speakers have a weight above 0.001 in it.
        std::vector<bool> overlapped(frames, false);
        if (config_.embedding.excludeOverlap)
            for (std::size_t f = 0; f < frames; ++f)
                overlapped[f] = std::count_if(weights[f].begin(), weights[f].end(), [](float w) { return w > 0.001f; }) >= 2;

        // Frame-major rows transposed so that each speaker's mask is one run of values.
        auto& pool = x_.memoryOptimizer();
        const auto f64 = static_cast<std::int64_t>(frames), s64 = static_cast<std::int64_t>(speakers);
        // The shape is part of each buffer's name, so windows with other frame or speaker counts
        // ask for a different buffer.
        auto rowMajor = pool.getPooledBuffer("offline_embedding_row_major_" + std::to_string(frames) + "_" +
                                                 std::to_string(speakers), {f64, s64}, coreml::MLMultiArrayDataType::float32);
        auto transposed = pool.getPooledBuffer("offline_embedding_transposed_" + std::to_string(speakers) + "_" +
                                                   std::to_string(frames), {s64, f64}, coreml::MLMultiArrayDataType::float32);
        float* rows = rowMajor->data<float>();
        float* masks = transposed->data<float>();
        // Rows shorter than the first leave their missing speakers at 0. The transposed buffer
        // needs no clearing because every cell of it is overwritten below.
        std::fill_n(rows, frames * speakers, 0.0f);
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t j = 0; j < speakers && j < weights[f].size(); ++j) rows[f * speakers + j] = weights[f][j];
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t j = 0; j < speakers; ++j) masks[j * frames + f] = rows[f * speakers + j];

        for (std::size_t j = 0; j < speakers; ++j) {
            auto clock = Clock::now();
            // Reads clock by reference, so it measures from the latest restart and charges the
            // time to whichever phase rejected the mask.
            auto emptyMask = [&](double& total) {
                total += millisecondsSince(clock);
                ++tally_.emptyMasks;
            };
            std::vector<float> mask(masks + j * frames, masks + (j + 1) * frames);
            float sum = 0;
            for (float w : mask) sum += w;
            if (sum <= 0) { emptyMask(tally_.maskMs); continue; }
            std::vector<float> clean = mask;
            if (config_.embedding.excludeOverlap)
                for (std::size_t f = 0; f < frames; ++f)
                    if (overlapped[f]) clean[f] = 0;
            float cleanSum = 0;
            for (float w : clean) cleanSum += w;
            // After overlap is removed, the weights must still add up to a fifth of the window: 40
            // for 200 frames. Otherwise the speaker is dropped, even if the full mask was long
            // enough.
            if (cleanSum < 0.2f * static_cast<float>(frames)) { emptyMask(tally_.maskMs); continue; }
            std::vector<float> used = clean;
            float usedSum = cleanSum;
            // Enough non-overlapped speech for the check above but less than the minimum length:
            // the full mask is used, overlap included. With 200 frames and a minimum of 50, a sum
            // of 45 passes 40 and lands here. The negated comparison also sends a NaN sum this
            // way.
            if (!(cleanSum >= minActive)) {
                ++tally_.fallbackMasks;
                used = mask;
                usedSum = sum;
            }
            tally_.maskMs += millisecondsSince(clock);
            if (usedSum <= 0) { ++tally_.emptyMasks; continue; }

            clock = Clock::now();
            // The embedding model takes a fixed number of weights, so the mask is stretched or
            // shrunk to it. The mask in its own length is kept, as the cache comparison and the
            // frame range below are based on it.
            std::vector<float> resampled = used;
            if (static_cast<std::int64_t>(used.size()) != x_.weightFrameCount())
                resampled = applyLinearInterpolationPlan(
                    used, makeLinearInterpolationPlan(static_cast<std::int64_t>(used.size()), x_.weightFrameCount()));
            float resampledSum = 0;
            for (float w : resampled) resampledSum += w;
            if (resampled.empty() || resampledSum <= 0) { emptyMask(tally_.resampleMs); continue; }
            tally_.resampleMs += millisecondsSince(clock);

            std::vector<float> embedding;
            const auto cached = cache_.find(j);
            // A reused embedding does not replace the cached entry. Later masks are thus compared
            // with the one the model really saw, and small differences cannot add up from window
            // to window.
            if (similarityThreshold_ && cached != cache_.end() && reusable(used, cached->second.mask, *similarityThreshold_)) {
                ++tally_.skipped;
                embedding = cached->second.embedding;
            } else {
                clock = Clock::now();
                embedding = x_.runEmbedding(fbank, x_.makeWeightsInput(resampled));
                tally_.embeddingMs += millisecondsSince(clock);
                if (similarityThreshold_) cache_[j] = {used, embedding};
            }

            // First and last frame above 0.001, so pauses in between belong to the range: {0, 0.5,
            // 0, 0.9} gives 1 to 3. If no frame passes, both stay 0.
            int startFrame = 0, endFrame = 0;
            bool seen = false;
            for (std::size_t f = 0; f < used.size(); ++f)
                if (used[f] > 0.001f) {
                    if (!seen) startFrame = static_cast<int>(f);
                    endFrame = static_cast<int>(f);
                    seen = true;
                }
            ++tally_.valid;
            tally_.activeFrames += usedSum;
            TimedEmbedding record;
            record.chunkIndex = static_cast<int>(info.chunkIndex);
            record.speakerIndex = static_cast<int>(j);
            record.startFrame = startFrame;
            record.endFrame = endFrame;
            record.frameWeights = used;
            // endFrame is inclusive, hence the + 1 for the end time. At offset 5 s with 0.02 s
            // frames, frames 10 to 19 run from 5.2 s to 5.4 s.
            record.startTime = info.chunkOffsetSeconds + info.frameDuration * startFrame;
            record.endTime = info.chunkOffsetSeconds + info.frameDuration * (endFrame + 1);
            record.embedding256 = std::move(embedding);
            pending_.push_back(std::move(record));
            // Checked after every record, so a batch can fill up in the middle of a window and
            // hold speakers of several windows.
            if (pending_.size() >= pldaBatchSize_) runPldaBatch();
        }
        // Counts every speaker of the window, rejected masks included, unlike valid, which counts
        // the records made.
        tally_.evaluations += static_cast<std::int64_t>(speakers);
    }

    // Projects the waiting embeddings together and passes the finished records on in the order
    // they came in. The embeddings are copied for the call because the records keep theirs.
    void runPldaBatch() {
        std::vector<std::vector<float>> raw;
        raw.reserve(pending_.size());
        for (const auto& record : pending_) raw.push_back(record.embedding256);
        const auto started = Clock::now();
        auto rhos = x_.pldaTransform().transformBatch(raw);
        tally_.pldaMs += millisecondsSince(started);
        ++tally_.pldaBatches;
        tally_.projected += static_cast<std::int64_t>(rhos.size());
        // Checked before any record moves, since each result is assigned to a record by its
        // position.
        if (rhos.size() != pending_.size())
            throw OfflineDiarizationError::processingFailed("PldaRho batch size mismatch (expected " +
                                                            std::to_string(pending_.size()) + ", got " +
                                                            std::to_string(rhos.size()) + ")");
        for (std::size_t i = 0; i < pending_.size(); ++i) {
            pending_[i].rho128 = std::move(rhos[i]);
            results_.push_back(std::move(pending_[i]));
        }
        pending_.clear();
    }

    const OfflineEmbeddingExtractor& x_;
    const AudioSampleSource& audio_;
    const OfflineDiarizerConfig& config_;
    std::vector<float> window_;
    std::int64_t total_;
    std::size_t chunkBatchSize_, pldaBatchSize_;
    std::optional<float> similarityThreshold_;
    std::vector<Array> fbankInputs_;
    std::vector<ChunkInfo> infos_;
    std::vector<TimedEmbedding> pending_;
    // Keyed by the speaker's index within its window.
    std::map<std::size_t, CachedSpeakerEmbedding> cache_;
    std::vector<TimedEmbedding> results_;
    Tally tally_;
};

}  // namespace

std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(
    const AudioSampleSource& audio, foundation::Channel<SegmentationChunk>& chunks) const {
    ExtractionRun run(*this, audio);
    // Warming up is optional: an error there is logged and extraction goes on. Errors from the
    // chunk loop itself are not caught and reach the caller.
    try {
        warmUp();
    } catch (const std::exception& error) {
        logger().debug(std::string("Embedding warmup skipped due to error: ") + error.what());
    }
    while (auto chunk = chunks.next()) run.take(*chunk);
    return run.finish();
}

// Feeds a finished segmentation through the streaming form. All chunks are queued before the first
// one is read, so the channel holds them all at once.
std::vector<TimedEmbedding> OfflineEmbeddingExtractor::extractEmbeddings(
    const std::vector<float>& audio, const SegmentationOutput& segmentation) const {
    const ArrayAudioSampleSource source(audio);
    foundation::Channel<SegmentationChunk> chunks;
    for (int i = 0; i < segmentation.numChunks; ++i) {
        // Chunks without weights are left out, but the others keep their own index, so chunkIndex
        // in the records still points into the segmentation.
        if (static_cast<std::size_t>(i) >= segmentation.speakerWeights.size() || segmentation.speakerWeights[i].empty())
            continue;
        SegmentationChunk chunk;
        chunk.chunkIndex = i;
        // A missing offset is filled in as index times window length, the same rule that take
        // applies to a non-finite one.
        chunk.chunkOffsetSeconds = static_cast<std::size_t>(i) < segmentation.chunkOffsets.size()
                                       ? segmentation.chunkOffsets[i]
                                       : i * config_.segmentation.windowDurationSeconds;
        chunk.frameDuration = segmentation.frameDuration;
        if (static_cast<std::size_t>(i) < segmentation.logProbs.size()) chunk.logProbs = segmentation.logProbs[i];
        chunk.speakerWeights = segmentation.speakerWeights[i];
        chunks.send(std::move(chunk));
    }
    // Marks the end of the input, which the reading loop needs in order to stop after the last
    // chunk.
    chunks.finish();
    return extractEmbeddings(source, chunks);
}

}  // namespace velomir
