#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/CoreML/Loading/LargeIntermediates.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/ComputePool.hpp"
#include "Platform/Foundation/TaskGroup.hpp"
#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/Chunked/ChunkSignal.hpp"

#include <algorithm>
#include <deque>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velomir {

using chunked::floorToFrame;
using chunked::frameSamples;

namespace {

void returnFreedHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

bool trimsTrailingSilence(std::optional<AsrModelVersion> version) {
    return version && (isV3Family(*version) || *version == AsrModelVersion::tdtJa);
}

// Where one chunk reads and how its frames are numbered.
struct ChunkWindow {
    int64_t prefix = 0;
    int64_t nominalEnd = 0;
    int64_t clippedEnd = 0;
    int64_t readEnd = 0;
    int64_t leadingContext = 0;
    int64_t readStart = 0;
};

}  // namespace

ChunkProcessor::WorkerPool ChunkProcessor::makeWorkerPool(ChunkRecognizer& from, int size) const {
    const int n = std::max(1, size);
    WorkerPool pool;
    pool.workers.push_back(&from);
    if (n < 2 || !from.loadedVersion()) return pool;
    for (int k = 1; k < n; ++k) {
        pool.peers.push_back(from.makePeer());
        pool.workers.push_back(pool.peers.back().get());
    }
    logger.debug("ChunkProcessor using worker pool of size " + std::to_string(n));
    return pool;
}

ASRResult ChunkProcessor::process(ChunkRecognizer& recognizer,
                                  std::chrono::system_clock::time_point startTime,
                                  const ProgressHandler& progressHandler,
                                  std::optional<Language> language) const {
    const ASRConfig& config = recognizer.config();
    WorkerPool pool = makeWorkerPool(recognizer, config.parallelChunkConcurrency);
    const std::optional<AsrModelVersion> version = recognizer.loadedVersion();
    const bool usesMel = recognizer.usesMelChunkContext();
    const bool v3Family = version && isV3Family(*version);
    const int decoderLayers = recognizer.decoderLayerCount();

    if (config.dualDecodeArbitration && !usesMel && v3Family)
        return transcribeWithArbitration(pool, recognizer, decoderLayers, windowSamples, startTime,
                                         progressHandler, language);

    const ChunkGeometry geometry = chunkGeometry(usesMel, version);
    const int64_t chunk = geometry.chunkSamples, stride = geometry.strideSamples;
    const std::vector<ChunkStartDecision> decisions =
        (!usesMel && v3Family)
            ? quietChunkStarts(chunk, stride, geometry.warmupPrefixSamples > 0)
            : regularChunkStarts(stride);
    const bool trim = trimsTrailingSilence(version);
    const int64_t total = totalSamples;
    const int64_t effectiveEnd = trim ? lastSoundEnd() : total;

    const auto windowOf = [&](size_t i, const ChunkStartDecision& decision) {
        const int64_t n = decision.start;
        ChunkWindow w;
        w.prefix = (i > 0 && decision.useWarmupPrefix)
                       ? std::min(n, geometry.warmupPrefixSamples) : 0;
        if (trim && n >= 1 && n + std::max(chunk - w.prefix, frameSamples) >= total) {
            const int64_t remaining = std::min(total, effectiveEnd) - n;
            if (remaining >= 1) {
                const int64_t shortfall = floorToFrame(chunk - remaining);
                if (shortfall >= 1) w.prefix = std::max(w.prefix, std::min(shortfall, floorToFrame(n)));
            }
        }
        w.nominalEnd = n + std::max(chunk - w.prefix, frameSamples);
        w.clippedEnd = std::min(w.nominalEnd, total);
        w.readEnd = (trim && w.nominalEnd >= total) ? std::min(effectiveEnd, w.clippedEnd)
                                                    : w.clippedEnd;
        w.leadingContext = (w.prefix < 1 && i > 0) ? geometry.melContextSamples : 0;
        w.readStart = n - std::max(w.prefix, w.leadingContext);
        return w;
    };

    std::vector<std::optional<std::vector<ChunkToken>>> results;
    std::deque<int> freeWorkers;
    for (int k = 0; k < int(pool.workers.size()); ++k) freeWorkers.push_back(k);
    foundation::TaskGroup<TaskResult> group;
    const auto collectOne = [&] {
        TaskResult finished = group.next();
        results[size_t(finished.index)] = std::move(finished.tokens);
        freeWorkers.push_back(finished.workerIndex);
        // What the window freed in the workers' heaps goes back to the system, or the heaps keep
        // growing towards the most each worker has ever held at once.
        returnFreedHeap();
    };

    // What loading the models freed goes back before the first windows take their most at once.
    returnFreedHeap();
    ChunkStartDecision decision = decisions.front();
    for (size_t i = 0;; ++i) {
        foundation::checkCancellation();
        const ChunkWindow w = windowOf(i, decision);
        if (decision.start >= w.readEnd) break;  // only silence is left
        ChunkTask task;
        task.decoderLayers = decoderLayers;
        task.samples = readSamples(w.readStart, w.readEnd - w.readStart);
        task.leadingContextSamples = w.leadingContext;
        task.globalStartSample = w.prefix < 1 ? decision.start : decision.start - w.prefix;
        // A chunk that reaches the end of the sound is the last one to decode it: the silence
        // after it is never scheduled, so its decoder must flush its final frames too.
        task.isLastChunk = w.nominalEnd >= std::min(total, effectiveEnd);
        task.language = language;
        if (w.prefix >= 1) task.emitFromFrame = int(decision.start / frameSamples);
        task.index = int(i);

        if (freeWorkers.empty()) collectOne();
        task.workerIndex = freeWorkers.front();
        freeWorkers.pop_front();
        results.emplace_back();
        ChunkRecognizer* worker = pool.workers[size_t(task.workerIndex)];
        group.spawn([task = std::move(task), worker] {
            // A chunk worker computes all the time: it takes one of the compute pool's places. The
            // workers hold their windows' largest intermediates (an encoder front's) in turn.
            foundation::ComputePool::Participant computing;
            const coreml::LargeIntermediatesInTurn turns;
            return transcribeChunkTask(task, *worker);
        });

        if (progressHandler && w.nominalEnd < total)
            progressHandler(std::clamp(double(w.clippedEnd) / double(total), 0.0, 1.0));
        if (w.nominalEnd >= total) break;
        decision = i + 1 < decisions.size() ? decisions[i + 1]
                                            : ChunkStartDecision{decision.start + stride, false};
        if (freeWorkers.empty() && group.inFlight() > 0) collectOne();
        if (decision.start >= total) break;
    }
    while (group.inFlight() > 0) {
        foundation::checkCancellation();
        collectOne();
    }

    std::vector<std::vector<ChunkToken>> lists;
    for (auto& slot : results) lists.push_back(std::move(slot).value_or(std::vector<ChunkToken>{}));
    std::vector<ChunkToken> tokens;
    if (lists.size() == 1) {
        tokens = enforceMonotonicTimestamps(std::move(lists.front()));
    } else if (lists.size() > 1) {
        const TokenVocabulary& vocabulary = recognizer.vocabulary();
        const WordBoundaryTokenIds boundaries = wordBoundaryTokenIds(vocabulary);
        const CaseFoldMap caseFold = caseFoldTokenMap(vocabulary);
        tokens = dropRepeatedSeamWords(
            enforceMonotonicTimestamps(mergeChunkLists(std::move(lists), boundaries, caseFold)),
            vocabulary);
        if (tokens.size() > 1 && config.seamGapRepair) {
            const float level = speechLevelThreshold();
            tokens = seamRepair(std::move(tokens), *pool.workers.front(), decoderLayers,
                                windowSamples, boundaries, vocabulary, language,
                                config.seamGapRepairMinGapSeconds, level);
        }
    }
    return assembleResult(recognizer, tokens, startTime);
}

}  // namespace velomir
