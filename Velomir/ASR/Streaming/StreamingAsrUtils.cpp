/*
 * Moves a streaming recognizer's audio through its sample buffer. The append step converts
 * incoming audio, asks the room check whether the result fits and only then adds it; the
 * end-of-stream step hands the buffer out in fixed chunks and empties it. No state is held here:
 * the caller owns the vectors and the counter and has to serialize access to them.
 */
#include "Velomir/ASR/Streaming/StreamingAsrUtils.hpp"

#include "Velomir/Errors/ASRError.hpp"

#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Audio/AudioConverter.hpp"

#include <algorithm>
#include <stdexcept>

namespace velomir::StreamingAsrUtils {

void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer, const AudioConverter& converter,
                 std::vector<float>& samples) {
    const auto converted = converter.resampleBuffer(buffer);
    // Checked before the insert, so a refused append leaves `samples` as it was.
    checkBufferRoom(samples, converted.size());
    samples.insert(samples.end(), converted.begin(), converted.end());
}

void checkBufferRoom(const std::vector<float>& samples, std::size_t adding) {
    // The inner min keeps the unsigned subtraction from wrapping when the buffer is already over
    // the limit: the room is then 0. With 57,599,000 samples held, 1,000 more fit and 1,001 throw.
    if (adding > maximumBufferedSamples - std::min(samples.size(), maximumBufferedSamples))
        throw ASRError::processingFailed("more than an hour of audio would wait unprocessed; process the stream before "
                                         "appending more");
}

void resetBuffers(std::vector<float>& samples, std::vector<std::int64_t>& tokenIds, int& processedChunks) {
    samples.clear();
    tokenIds.clear();
    processedChunks = 0;
}

bool processRemainingAudio(std::vector<float>& samples, std::size_t chunkLength,
                           const std::function<void(std::span<const float>)>& handleChunk) {
    if (chunkLength == 0) throw std::invalid_argument("a chunk of the remaining audio needs at least one sample");
    if (samples.empty()) return false;
    while (samples.size() >= chunkLength) {
        // The span views `samples` itself, so the handler must not change that vector or keep the
        // span: the erase that follows moves the contents.
        handleChunk(std::span<const float>(samples.data(), chunkLength));
        samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(chunkLength));
    }
    if (!samples.empty()) {
        // The zeros go into a copy, so a throwing handler leaves the unpadded rest in `samples`.
        std::vector<float> padded(chunkLength, 0.0f);
        std::copy(samples.begin(), samples.end(), padded.begin());
        handleChunk(padded);
        samples.clear();
    }
    return true;
}

std::string tokensToText(const std::vector<std::int64_t>& tokenIds, const Tokenizer& tokenizer) {
    return tokenizer.decode(tokenIds);
}

}  // namespace velomir::StreamingAsrUtils
