#pragma once
// Cuts an open-ended stream of audio into fixed-length chunks that advance by a fixed hop, each
// dated with the stream time of its first sample. Chunks go to a bound callback as they become
// ready, or wait for readChunk(). Writes stamped with their end time have gaps filled with silence
// and overlaps overwritten. Thread-safe; callbacks never run under the stream's lock.
#include "Velomir/Audio/AudioConverter.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace avfoundation {
class AVAudioPCMBuffer;
struct CMSampleBuffer;
}  // namespace avfoundation

namespace velomir {

enum class AudioStreamChunkingStrategy { useFixedSkip, useMostRecent };
enum class AudioStreamStartupStrategy { startSilent, rampUpChunkSize, waitForFullChunk };

class AudioStreamError : public std::runtime_error {
public:
    enum class Case { bufferTooSmall, invalidChunkSkip, invalidChunkDuration };
    explicit AudioStreamError(Case kind);
    Case kind() const noexcept { return kind_; }
    bool operator==(const AudioStreamError& other) const noexcept { return kind_ == other.kind_; }

private:
    Case kind_;
};

class AudioStream {
public:
    using Callback = std::function<void(const std::vector<float>& chunk, double startTime)>;
    static constexpr const char* queueLabel = "Velomir.AudioStream.queue";

    // Seconds throughout; `chunkSkip` defaults to `chunkDuration` (no overlap), `bufferCapacity`
    // to `chunkDuration` + `chunkSkip`. Throws AudioStreamError.
    AudioStream(double chunkDuration, double streamStartTime, double sampleRate, std::optional<double> chunkSkip,
                std::optional<double> bufferCapacity, AudioStreamChunkingStrategy chunkingStrategy,
                AudioStreamStartupStrategy startupStrategy);

    double sampleRate() const noexcept { return sampleRate_; }
    double chunkDuration() const noexcept { return chunkDuration_; }
    double chunkSkip() const noexcept { return chunkSkip_; }
    int64_t chunkSize() const noexcept { return chunkSize_; }
    int64_t skipSize() const noexcept { return skipSize_; }
    int64_t capacity() const noexcept { return int64_t(buffer_.size()); }
    AudioStreamChunkingStrategy chunkingStrategy() const noexcept { return chunkingStrategy_; }
    double overlapDuration() const noexcept { return chunkDuration_ - chunkSkip_; }
    int64_t overlapSize() const noexcept { return chunkSize_ - skipSize_; }
    bool hasChunkReady() const;
    const AudioConverter& converter() const noexcept { return converter_; }

    // Runs on the writer's thread; an exception it throws ends that write.
    void bind(Callback callback);
    // The same, with the chunk in the caller's growable collection type.
    template <typename Collection>
    void bind(std::function<void(Collection, double)> callback) {
        bind(Callback([callback = std::move(callback)](const std::vector<float>& chunk, double time) {
            callback(Collection(chunk.begin(), chunk.end()), time);
        }));
    }
    // Runs each chunk's callback on a thread of its own, not awaited: chunks may be processed at
    // the same time and finish out of order. Its exceptions are dropped.
    void bindAsync(Callback callback);
    void unbind();

    // `atTime`: the stream time at which the written samples end. Callback errors pass through.
    void write(std::span<const float> samples, std::optional<double> atTime = std::nullopt);
    // Converted to mono at the stream's rate first; a conversion error leaves the stream unchanged.
    void write(const avfoundation::AVAudioPCMBuffer& buffer, std::optional<double> atTime = std::nullopt);
    void write(const avfoundation::CMSampleBuffer& sampleBuffer, std::optional<double> atTime = std::nullopt);

    std::optional<std::pair<std::vector<float>, double>> readChunk();
    template <typename Collection, typename Body>
    auto readChunk(Body body) -> std::optional<decltype(body(std::declval<Collection>(), 0.0))> {
        auto chunk = readChunk();
        if (!chunk) return std::nullopt;
        return body(Collection(chunk->first.begin(), chunk->first.end()), chunk->second);
    }

private:
    // All below run with the lock held exclusively.
    void dropFront(int64_t count);
    void makeRoom(int64_t count, int64_t followingCount, const float* samples);
    std::optional<std::pair<std::vector<float>, double>> takeChunk();
    void deliverReadyChunks();

    double sampleRate_;
    double chunkDuration_;
    double chunkSkip_;
    int64_t chunkSize_;
    int64_t skipSize_;
    AudioStreamChunkingStrategy chunkingStrategy_;
    int64_t writeIndex_ = 0;
    Callback callback_;
    int64_t temporaryChunkSize_ = 0;
    double bufferStartTime_ = 0;
    std::vector<float> buffer_;
    mutable std::shared_mutex queue_;  // a reader-writer lock over every field above
    AudioConverter converter_;
};

}  // namespace velomir
