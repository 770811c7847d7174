/*
 * Turns a span of audio into timed tokens. A task's samples are padded to the model window and
 * decoded with a new decoder state, and the decoder's parallel arrays are then joined into one
 * token list. decodeChunkAt builds such a task from a start position, reaching back over earlier
 * audio for the last window, and hands it to the same task decode. Sample positions become frame
 * indices by division by 1280.
 */
#include "Velomir/ASR/Chunked/ChunkProcessor.hpp"

#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/Chunked/ChunkRecognizer.hpp"
#include "Velomir/ASR/Chunked/ChunkSignal.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include <algorithm>

namespace velomir {

using chunked::frameSamples;

namespace {

// The decoder's parallel arrays as chunk tokens. A decode that produced no frames has no
// tokens; ids, frames and confidences must agree, while missing durations only become 0.
std::vector<ChunkToken> alignedTokens(const ChunkDecodeResult& decoded) {
    const TdtHypothesis& hypothesis = decoded.hypothesis;
    // Comes before the length check, so a decode without ids or frames gives an empty list even if
    // its other arrays disagree.
    if (hypothesis.ySequence.empty() || decoded.encoderFrameCount == 0) return {};
    const size_t count = hypothesis.ySequence.size();
    if (hypothesis.timestamps.size() != count || hypothesis.tokenConfidences.size() != count)
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    const bool hasDurations = hypothesis.tokenDurations.size() == count;
    std::vector<ChunkToken> tokens;
    tokens.reserve(count);
    for (size_t k = 0; k < count; ++k)
        tokens.push_back({hypothesis.ySequence[k], hypothesis.timestamps[k],
                          hypothesis.tokenConfidences[k],
                          hasDurations ? hypothesis.tokenDurations[k] : 0});
    return tokens;
}

}  // namespace

ChunkProcessor::TaskResult ChunkProcessor::transcribeChunkTask(const ChunkTask& task,
                                                               ChunkRecognizer& manager) {
    // Index and worker index go back even for an empty result, so the caller can still tell whose
    // it is.
    if (task.samples.empty()) return {task.index, {}, task.workerIndex};
    // Every chunk starts from a fresh state, so chunks can be decoded in any order.
    TdtDecoderState state = TdtDecoderState::make(task.decoderLayers);

    ChunkDecodeRequest request;
    const int64_t count = int64_t(task.samples.size());
    request.samples = task.samples;
    // Only pads: a longer task keeps its full length. The unpadded length comes from count, so the
    // added zeros are not taken for audio.
    if (count < task.windowSamples) request.samples.resize(size_t(task.windowSamples), 0.0f);
    request.unpaddedLength = int(count);
    // Context samples are left out of the frame count: 239360 samples with 1280 of context give
    // 238080 / 1280 = 186 frames and an adjustment of 1.
    request.actualAudioFrames = ASRConstants::encoderFrameCount(int(count - task.leadingContextSamples));
    request.contextFrameAdjustment = int(task.leadingContextSamples / frameSamples);
    request.isLastChunk = task.isLastChunk;
    request.globalFrameOffset = int(task.globalStartSample / frameSamples);
    request.language = task.language;
    request.emitFromFrame = task.emitFromFrame;
    if (task.emitFromFrame) request.startFrame = 0;
    request.retriesEmptyDecode = !task.isPiece;

    return {task.index, alignedTokens(manager.decodeChunk(request, state)), task.workerIndex};
}

std::vector<ChunkToken> ChunkProcessor::decodeChunkAt(int64_t start, int64_t requestedPrefix,
                                                      int64_t chunkSpan, int64_t effectiveEnd,
                                                      ChunkRecognizer& manager,
                                                      int decoderLayers, int windowSamples,
                                                      std::optional<Language> language) const {
    int64_t prefix = requestedPrefix;
    // The last chunk reaches back over covered audio to be as close to a full span as it can.
    const int64_t remaining = std::min(totalSamples, effectiveEnd) - start;
    if (start > 0 && start + std::max(chunkSpan - prefix, frameSamples) >= totalSamples &&
        remaining > 0) {
        // Rounded down so the read stays within the span: (239360 - 92640) / 1280 gives 114
        // frames, and 145920 + 92640 = 238560. The cap at the start's own frame keeps the read
        // from beginning before sample 0.
        const int64_t shortfallFrames = (chunkSpan - remaining) / frameSamples;
        if (shortfallFrames >= 1)
            prefix = std::max(prefix, std::min(shortfallFrames * frameSamples,
                                               chunked::floorToFrame(start)));
    }
    // Prefix and new audio share the span, so a longer prefix brings the end nearer; at least one
    // frame of new audio remains.
    const int64_t nominalEnd = start + std::max(chunkSpan - prefix, frameSamples);
    const int64_t readEnd =
        nominalEnd < totalSamples ? nominalEnd : std::min(effectiveEnd, totalSamples);
    if (start >= std::min(nominalEnd, totalSamples) || start >= readEnd) return {};

    ChunkTask task;
    task.decoderLayers = decoderLayers;
    task.samples = readSamples(start - prefix, readEnd - (start - prefix));
    task.globalStartSample = prefix > 0 ? start - prefix : start;
    task.isLastChunk = nominalEnd >= std::min(totalSamples, effectiveEnd);  // as in the scheduler
    task.windowSamples = windowSamples;
    task.language = language;
    // Counted from the start of the whole input, not of the window: start 207360 gives 162 even
    // when the window begins at frame 48.
    if (prefix > 0) task.emitFromFrame = int(start / frameSamples);
    return transcribeChunkTask(task, manager).tokens;
}

}  // namespace velomir
