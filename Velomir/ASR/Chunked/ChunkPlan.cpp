// The chunks of the chunked road: where each one reads, decided from the whole audio before any
// is decoded, and the task each one becomes.
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/Chunked/ChunkSignal.hpp"

#include <algorithm>

namespace velomir {

using chunked::floorToFrame;
using chunked::frameSamples;

namespace {

bool trimsTrailingSilence(std::optional<AsrModelVersion> version) {
    return version && (isV3Family(*version) || *version == AsrModelVersion::tdtJa);
}

}  // namespace

bool ChunkProcessor::plansChunks(const ChunkRecognizer& recognizer) const {
    const std::optional<AsrModelVersion> version = recognizer.loadedVersion();
    const bool v3Family = version && isV3Family(*version);
    return !(recognizer.config().dualDecodeArbitration && !recognizer.usesMelChunkContext() && v3Family);
}

std::vector<ChunkProcessor::PlannedChunk> ChunkProcessor::plannedChunks(const ChunkRecognizer& recognizer) const {
    const std::optional<AsrModelVersion> version = recognizer.loadedVersion();
    const bool usesMel = recognizer.usesMelChunkContext();
    const bool v3Family = version && isV3Family(*version);
    const ChunkGeometry geometry = chunkGeometry(usesMel, version);
    const bool quietStarts = !usesMel && v3Family;
    const int64_t chunk = geometry.chunkSamples, stride = geometry.strideSamples;
    const std::vector<ChunkStartDecision> decisions =
        quietStarts ? quietChunkStarts(chunk, stride, geometry.warmupPrefixSamples > 0) : regularChunkStarts(stride);
    const bool trim = trimsTrailingSilence(version);
    const int64_t total = totalSamples;
    const int64_t effectiveEnd = trim ? lastSoundEnd() : total;

    std::vector<PlannedChunk> plan;
    ChunkStartDecision decision = decisions.front();
    for (size_t i = 0;; ++i) {
        const int64_t n = decision.start;
        int64_t prefix = (i > 0 && decision.useWarmupPrefix) ? std::min(n, geometry.warmupPrefixSamples) : 0;
        if (trim && !lastChunkAtOwnLength && n >= 1 && n + std::max(chunk - prefix, frameSamples) >= total) {
            const int64_t remaining = std::min(total, effectiveEnd) - n;
            if (remaining >= 1) {
                const int64_t shortfall = floorToFrame(chunk - remaining);
                if (shortfall >= 1) prefix = std::max(prefix, std::min(shortfall, floorToFrame(n)));
            }
        }
        PlannedChunk planned;
        planned.nominalEnd = n + std::max(chunk - prefix, frameSamples);
        planned.clippedEnd = std::min(planned.nominalEnd, total);
        // A chunk that reaches the end of the sound is decoded as a last window: no later chunk
        // holds the sound after it, so its decoder must flush its final frames too.
        planned.isLastChunk = planned.nominalEnd >= std::min(total, effectiveEnd);
        // A recording's last chunk keeps the silence after the sound, as a recording of one window
        // does: without it the models tend to leave the last sentence open.
        const bool trimsItsEnd = trim && !lastChunkAtOwnLength && planned.nominalEnd >= total;
        planned.readEnd = trimsItsEnd ? std::min(effectiveEnd, planned.clippedEnd) : planned.clippedEnd;
        if (n >= planned.readEnd) break;  // only silence is left
        planned.leadingContextSamples = (prefix < 1 && i > 0) ? geometry.melContextSamples : 0;
        planned.readStart = n - std::max(prefix, planned.leadingContextSamples);
        planned.globalStartSample = prefix < 1 ? n : n - prefix;
        if (prefix >= 1) planned.emitFromFrame = int(n / frameSamples);
        planned.chunkStart = n;
        // A quiet start is the quietest frame within the search frames of its place on the grid,
        // each frame's energy read a frame either side: fixed once the audio holds all of them.
        if (quietStarts && i > 0)
            planned.startSettledBy = (int64_t(i) * stride / frameSamples + quietStartSearchFrames + 1) * frameSamples;
        const bool lastOfRecording =
            lastChunkAtOwnLength && planned.nominalEnd >= std::min(total, effectiveEnd);
        // The first chunk too, while it is the recording's last: a recording inside its first
        // window is decoded in the same pieces as a longer one's last chunk.
        if (lastOfRecording && tailPieceSamples > 0 && prefix < 1 && geometry.warmupPrefixSamples < 1 &&
            total >= planned.startSettledBy && planned.readEnd - n > tailPieceSamples) {
            const int64_t piece = floorToFrame(tailPieceSamples);
            const int64_t overlap = std::min(chunk - stride, piece - frameSamples);
            for (int64_t pieceStart = n;; pieceStart = quietPieceStart(pieceStart, piece, overlap)) {
                PlannedChunk part = planned;
                part.nominalEnd = std::min(pieceStart + piece, planned.nominalEnd);
                part.isLastChunk = part.nominalEnd >= std::min(total, effectiveEnd);
                part.clippedEnd = part.isLastChunk ? planned.clippedEnd : part.nominalEnd;
                part.readEnd = part.isLastChunk ? planned.readEnd : part.nominalEnd;
                if (pieceStart > n) part.leadingContextSamples = geometry.melContextSamples;
                part.readStart = pieceStart - part.leadingContextSamples;
                part.globalStartSample = pieceStart;
                part.isPiece = true;
                plan.push_back(part);
                if (part.isLastChunk) break;
            }
            break;
        }
        plan.push_back(planned);
        // A file's chunks run on to the one that reaches the end of the audio, over a silent
        // tail too (a further one reads only up to the sound's end, so none starts after it). A
        // recording's end at the one that reaches the end of the sound: what a further chunk
        // would read is the silence after it.
        if (planned.nominalEnd >= (lastChunkAtOwnLength ? std::min(total, effectiveEnd) : total)) break;
        decision = i + 1 < decisions.size() ? decisions[i + 1] : ChunkStartDecision{n + stride, false};
        if (decision.start >= total) break;
    }
    return plan;
}

ChunkProcessor::ChunkTask ChunkProcessor::taskOf(const PlannedChunk& planned, int index, int decoderLayers,
                                                 std::optional<Language> language) const {
    ChunkTask task;
    task.decoderLayers = decoderLayers;
    task.samples = readSamples(planned.readStart, planned.readEnd - planned.readStart);
    task.leadingContextSamples = planned.leadingContextSamples;
    task.globalStartSample = planned.globalStartSample;
    task.isLastChunk = planned.isLastChunk;
    task.language = language;
    task.emitFromFrame = planned.emitFromFrame;
    task.isPiece = planned.isPiece;
    task.index = index;
    return task;
}

bool ChunkProcessor::sameWork(const ChunkTask& a, const ChunkTask& b) {
    return a.decoderLayers == b.decoderLayers && a.leadingContextSamples == b.leadingContextSamples &&
           a.globalStartSample == b.globalStartSample && a.isLastChunk == b.isLastChunk &&
           a.windowSamples == b.windowSamples && a.language == b.language && a.emitFromFrame == b.emitFromFrame &&
           a.isPiece == b.isPiece && a.samples == b.samples;
}

}  // namespace velomir
