/*
 * Transcribes audio by decoding its opening chunks under three plans of chunk starts and finishing
 * with the plan that the comparison selects. Chunk 0 is decoded once for all plans; up to three
 * further chunks are decoded per plan, and each plan's tokens are gathered in a PlanTally.
 * DualDecodeProbe compares the tallies and names a plan, whose probed tokens are kept and whose
 * remaining chunks are decoded one after another on the same decoder. The chunk lists are then
 * merged, sorted by time and cleared of repeated seam words before the result is assembled.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/Chunked/DualDecodeProbe.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velomir {

namespace {

constexpr int64_t chunkSpan = 239360;
// Upper limit of a plan B warmup prefix, which is also cut to the chunk's own start: a start of
// 5000 gets a prefix of 5000, one of 200000 gets 8960.
constexpr int64_t warmupCap = 8960;
constexpr size_t maximumProbedChunks = 3;  // after the first, which all plans share

using Tokens = std::vector<ChunkToken>;

struct PlanTally {
    std::vector<Tokens> chunks;  // the probed chunks 1 to limit
    int count = 0;
    float confidenceSum = 0;

    void add(Tokens tokens) {
        for (const ChunkToken& token : tokens) confidenceSum += token.confidence;
        count += int(tokens.size());
        chunks.push_back(std::move(tokens));
    }
    float meanConfidence() const {
        // Avoids 0/0 and ranks a plan without tokens below one with a finite confidence.
        return count == 0 ? -std::numeric_limits<float>::infinity() : confidenceSum / float(count);
    }
};

// The fraction of plan A's tokens that plan C decoded too, at nearly the same frame.
float agreement(const PlanTally& a, const PlanTally& c, int toleranceFrames) {
    int confirmed = 0;
    for (size_t chunk = 0; chunk < a.chunks.size(); ++chunk)
        for (const ChunkToken& token : a.chunks[chunk]) {
            // Chunks are compared index by index, so c needs a list for every one of a's. A token
            // of plan C may confirm several of plan A's, since matches are not used up.
            const Tokens& others = c.chunks[chunk];
            confirmed += std::any_of(others.begin(), others.end(), [&](const ChunkToken& other) {
                return other.token == token.token &&
                       std::abs(other.timestamp - token.timestamp) <= toleranceFrames;
            });
        }
    return float(confirmed) / float(a.count);
}

// Stable, so tokens with equal timestamps keep the order that decoding or merging gave them.
void sortByTimestamp(Tokens& tokens) {
    if (tokens.size() > 1)
        std::stable_sort(tokens.begin(), tokens.end(), [](const ChunkToken& x, const ChunkToken& y) {
            return x.timestamp < y.timestamp;
        });
}

}  // namespace

ASRResult ChunkProcessor::transcribeWithArbitration(
    const WorkerPool& pool, ChunkRecognizer& recognizer, int decoderLayers, int window,
    std::chrono::system_clock::time_point startTime, const ProgressHandler& progressHandler,
    std::optional<Language> language) const {
    ChunkRecognizer& decoder = pool.workers.empty() ? recognizer : *pool.workers.front();
    const int64_t stride = strideSamples(chunkSpan);
    const int64_t effectiveEnd = lastSoundEnd();
    const std::vector<ChunkStartDecision> planA = quietChunkStarts(chunkSpan, stride, false);
    const std::vector<ChunkStartDecision> planB = quietChunkStarts(chunkSpan, stride, true);
    const std::vector<ChunkStartDecision> planC = regularChunkStarts(stride);
    const size_t count = planA.size();
    const auto decode = [&](int64_t start, int64_t prefix) {
        return decodeChunkAt(start, prefix, chunkSpan, effectiveEnd, decoder, decoderLayers, window,
                             language);
    };
    // The plan may be extended beyond count further down, so the fraction is capped: 11 chunks
    // done against a count of 10 still report 1.0.
    const auto report = [&](size_t done) {
        if (progressHandler) progressHandler(std::min(double(done) / double(count), 1.0));
    };

    std::vector<Tokens> chunks;
    chunks.reserve(count);
    chunks.push_back(decode(0, 0));
    report(1);

    // A single chunk leaves nothing to probe: the tallies stay empty and the probe's default
    // ratios of 1 lead to plan A.
    const size_t limit = count == 1 ? 0 : std::min(count - 1, maximumProbedChunks);
    PlanTally a, b, c;
    for (size_t i = 1; i <= limit; ++i) {
        foundation::checkCancellation();
        const int64_t startA = planA[i].start;
        Tokens tokensA = decode(startA, 0);
        // A plan whose chunk equals plan A's reuses its decode.
        if (i < planB.size()) {
            const auto [startB, warmup] = planB[i];
            // A warmup prefix changes the audio that is decoded, so equal starts are not enough;
            // at start 0 the prefix is 0 too and the decode can be shared.
            const bool sameAsA = warmup ? (startB == 0 && startA == 0) : startB == startA;
            b.add(sameAsA ? tokensA : decode(startB, warmup ? std::min(startB, warmupCap) : 0));
        } else {
            b.add(tokensA);
        }
        if (i < planC.size() && planC[i].start != startA)
            c.add(decode(planC[i].start, 0));
        else
            c.add(tokensA);
        // Moved last, because plans B and C may copy these tokens above.
        a.add(std::move(tokensA));
    }

    chunked::DualDecodeProbe probe;
    probe.countA = a.count;
    probe.countB = b.count;
    probe.countC = c.count;
    probe.confidenceA = a.meanConfidence();
    probe.confidenceB = b.meanConfidence();
    probe.confidenceC = c.meanConfidence();
    // Guards the divisions by a.count, here and in agreement; without tokens in plan A the ratios
    // keep their default of 1.
    if (limit > 0 && a.count > 0) {
        probe.ratioB = float(b.count) / float(a.count);
        probe.ratioC = float(c.count) / float(a.count);
        probe.agreementC = agreement(a, c, int(overlapSeconds / 0.08) / 2);
    }
    const char chosen = probe.choice();
    logger.debug(probe.logLine(chosen));

    const PlanTally& chosenTally = chosen == 'A' ? a : chosen == 'B' ? b : c;
    std::vector<ChunkStartDecision> plan = chosen == 'A' ? planA : chosen == 'B' ? planB : planC;
    const auto prefixOf = [&](const ChunkStartDecision& decision) {
        return chosen == 'B' && decision.useWarmupPrefix ? std::min(decision.start, warmupCap) : int64_t(0);
    };
    // Quiet starts can fall before their nominal places, so the plan's last chunk may end short
    // of the audio: further chunks follow a stride apart until one reaches the end.
    for (;;) {
        // Fetched anew on each pass, as push_back may reallocate and invalidate the reference.
        const ChunkStartDecision& last = plan.back();
        // A prefix uses up part of the span: a start of 200000 with a prefix of 8960 reaches
        // 430400, not 439360.
        if (last.start + chunkSpan - prefixOf(last) >= totalSamples) break;
        plan.push_back({last.start + stride, false});
    }
    chunks.insert(chunks.end(), chosenTally.chunks.begin(), chosenTally.chunks.end());
    if (count > 1) report(limit + 1);
    for (size_t j = limit + 1; j < plan.size(); ++j) {
        foundation::checkCancellation();
        chunks.push_back(decode(plan[j].start, prefixOf(plan[j])));
        report(j + 1);
    }

    Tokens tokens;
    if (chunks.size() == 1) {
        // A single chunk has no seams, so merging and the search for repeated words are skipped.
        tokens = std::move(chunks.front());
        sortByTimestamp(tokens);
    } else if (chunks.size() > 1) {
        const TokenVocabulary& vocabulary = recognizer.vocabulary();
        tokens = mergeChunkLists(std::move(chunks), wordBoundaryTokenIds(vocabulary),
                                 caseFoldTokenMap(vocabulary));
        sortByTimestamp(tokens);
        tokens = dropRepeatedSeamWords(tokens, vocabulary);
    }
    return assembleResult(recognizer, tokens, startTime);
}

}  // namespace velomir
