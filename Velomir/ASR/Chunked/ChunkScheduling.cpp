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


namespace {

void returnFreedHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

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
    const int decoderLayers = recognizer.decoderLayerCount();

    if (!plansChunks(recognizer))
        return transcribeWithArbitration(makeWorkerPool(recognizer, config.parallelChunkConcurrency), recognizer,
                                         decoderLayers, windowSamples, startTime, progressHandler, language);

    const std::vector<PlannedChunk> plan = plannedChunks(recognizer);
    // The chunks decoded ahead that the plan takes, and a worker for each of the others at most:
    // after a recording's stop often one chunk is left, which needs no peer made.
    std::vector<const DecodedChunk*> ahead(plan.size(), nullptr);
    int toDecode = int(plan.size());
    if (decodedAhead)
        for (size_t i = 0; i < plan.size(); ++i) {
            const ChunkTask task = taskOf(plan[i], int(i), decoderLayers, language);
            for (const DecodedChunk& decoded : *decodedAhead)
                if (sameWork(decoded.task, task)) ahead[i] = &decoded;
            if (ahead[i]) --toDecode;
        }
    WorkerPool pool = makeWorkerPool(recognizer, std::min(config.parallelChunkConcurrency, std::max(toDecode, 1)));
    const int64_t total = totalSamples;
    std::vector<std::optional<std::vector<ChunkToken>>> results(plan.size());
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
    for (size_t i = 0; i < plan.size(); ++i) {
        foundation::checkCancellation();
        const PlannedChunk& planned = plan[i];
        if (ahead[i]) {
            results[i] = ahead[i]->tokens;
        } else {
            ChunkTask task = taskOf(planned, int(i), decoderLayers, language);
            if (freeWorkers.empty()) collectOne();
            task.workerIndex = freeWorkers.front();
            freeWorkers.pop_front();
            ChunkRecognizer* worker = pool.workers[size_t(task.workerIndex)];
            group.spawn([task = std::move(task), worker] {
                // A chunk worker computes all the time: it takes one of the compute pool's places. The
                // workers hold their windows' largest intermediates (an encoder front's) in turn.
                foundation::ComputePool::Participant computing;
                const coreml::LargeIntermediatesInTurn turns;
                return transcribeChunkTask(task, *worker);
            });
        }
        if (progressHandler && !planned.isLastChunk)
            progressHandler(std::clamp(double(planned.clippedEnd) / double(total), 0.0, 1.0));
        if (freeWorkers.empty() && group.inFlight() > 0) collectOne();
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
        // A first window decoded in pieces: speech before the first token is a gap too (a piece
        // cut inside a word may lose a sentence before it, which no other piece holds).
        const bool fromTheStart = plan.front().isPiece;
        if (tokens.size() > (fromTheStart ? 0u : 1u) && config.seamGapRepair) {
            const float level = speechLevelThreshold();
            tokens = seamRepair(std::move(tokens), *pool.workers.front(), decoderLayers,
                                windowSamples, boundaries, vocabulary, language,
                                config.seamGapRepairMinGapSeconds, level, fromTheStart);
        }
    }
    // A recording inside its first window decoded in pieces that gave no token at all: a piece
    // takes an empty decode as empty, so the window is decoded whole as a chunk, as a recording no
    // longer than a piece is, with the retries under other lengths the recognizer gives an empty
    // chunk of audible speech.
    if (tokens.empty() && !plan.empty() && plan.front().isPiece) {
        PlannedChunk whole = plan.back();
        whole.readStart = plan.front().readStart;
        whole.leadingContextSamples = plan.front().leadingContextSamples;
        whole.globalStartSample = plan.front().globalStartSample;
        whole.isPiece = false;
        logger.info("A recording's pieces gave no token: its window decoded whole");
        tokens = enforceMonotonicTimestamps(
            transcribeChunkTask(taskOf(whole, 0, decoderLayers, language), *pool.workers.front()).tokens);
    }
    return assembleResult(recognizer, tokens, startTime);
}

}  // namespace velomir
