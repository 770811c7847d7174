#pragma once
// Helpers the streaming recognizers share over their sample buffer (16 kHz mono float samples
// not yet consumed), their decoded token ids, their processed-chunk counter and their tokenizer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace avfoundation {
class AVAudioPCMBuffer;
}

namespace velomir {

class AudioConverter;
class Tokenizer;

namespace StreamingAsrUtils {

// The most audio a streaming recognizer holds unprocessed: an hour at 16 kHz (230 MB), so a
// caller that appends without ever processing cannot take all memory.
inline constexpr std::size_t maximumBufferedSamples = std::size_t{3600} * 16000;

// Converts `buffer` with AudioConverter::resampleBuffer and appends the result to `samples`;
// on a conversion error (thrown) `samples` is unchanged. Throws ASRError::processingFailed, the
// samples unchanged, when they would hold more than maximumBufferedSamples.
void appendAudio(const avfoundation::AVAudioPCMBuffer& buffer, const AudioConverter& converter,
                 std::vector<float>& samples);
// The check alone, for `adding` more samples.
void checkBufferRoom(const std::vector<float>& samples, std::size_t adding);

// Empties both lists and sets the counter to 0.
void resetBuffers(std::vector<float>& samples, std::vector<std::int64_t>& tokenIds, int& processedChunks);

// Hands the buffered audio at the end of a stream to `handleChunk`, chunkLength samples at a
// time: every whole chunk first (each removed once it succeeded), then a copy of the rest
// padded with zeros to chunkLength, after which the buffer is empty. False when the buffer was
// empty. A failing chunk fails the call and leaves its samples, and all after them, in the buffer
// (no padding left behind). chunkLength must be positive (std::invalid_argument).
bool processRemainingAudio(std::vector<float>& samples, std::size_t chunkLength,
                           const std::function<void(std::span<const float>)>& handleChunk);

// The pieces of the known ids joined, "▁" as a blank, spaces and tabs trimmed at both ends;
// unknown ids add nothing (the same text as Tokenizer::decode).
std::string tokensToText(const std::vector<std::int64_t>& tokenIds, const Tokenizer& tokenizer);

}  // namespace StreamingAsrUtils
}  // namespace velomir
