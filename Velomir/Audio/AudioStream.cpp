/*
 * Holds the stream in one flat buffer: the first writeIndex_ samples are valid, and sample 0 is
 * dated bufferStartTime_. A write first lines up its time stamp, then makeRoom() discards old
 * samples and copies the new ones in, under the exclusive lock. Once that lock is released,
 * deliverReadyChunks() takes chunks one at a time through takeChunk() and calls the callback
 * unlocked; readChunk() uses the same takeChunk() for callers that poll. temporaryChunkSize_ is
 * the size the next chunk must reach, which during ramp-up is below chunkSize_.
 */
#include "Velomir/Audio/AudioStream.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/CMSampleBuffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace velomir {

namespace {

const char* describe(AudioStreamError::Case kind) {
    switch (kind) {
        case AudioStreamError::Case::bufferTooSmall: return "bufferTooSmall";
        case AudioStreamError::Case::invalidChunkSkip: return "invalidChunkSkip";
        case AudioStreamError::Case::invalidChunkDuration: return "invalidChunkDuration";
    }
    return "AudioStreamError";
}

// Seconds × rate rounded half away from zero; nothing when it is not a finite 64-bit count.
std::optional<int64_t> sampleCountOf(double seconds, double sampleRate) {
    const double samples = seconds * sampleRate;
    // 2^63 is about 9.223e18, so the bound stays just inside it: llround() has no defined result
    // beyond the range.
    if (!std::isfinite(samples) || std::fabs(samples) >= 9.2e18) return std::nullopt;
    return std::llround(samples);
}

int64_t requireCount(double seconds, double sampleRate, AudioStreamError::Case failure) {
    auto count = sampleCountOf(seconds, sampleRate);
    if (!count) throw AudioStreamError(failure);
    return *count;
}

}  // namespace

AudioStreamError::AudioStreamError(Case kind) : std::runtime_error(describe(kind)), kind_(kind) {}

// The converter is built before the body can reject a bad rate, so it gets a stand-by rate of
// 16000 and the caller still sees AudioStreamError.
AudioStream::AudioStream(double chunkDuration, double streamStartTime, double sampleRate,
                         std::optional<double> chunkSkip, std::optional<double> bufferCapacity,
                         AudioStreamChunkingStrategy chunkingStrategy, AudioStreamStartupStrategy startupStrategy)
    : sampleRate_(sampleRate), chunkDuration_(chunkDuration), chunkSkip_(chunkSkip.value_or(chunkDuration)),
      chunkingStrategy_(chunkingStrategy),
      converter_(std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 16000.0) {
    using Case = AudioStreamError::Case;
    // No sample can be counted at a rate that is not positive and finite.
    if (!std::isfinite(sampleRate) || sampleRate <= 0) throw AudioStreamError(Case::invalidChunkDuration);
    chunkSize_ = requireCount(chunkDuration_, sampleRate, Case::invalidChunkDuration);
    skipSize_ = requireCount(chunkSkip_, sampleRate, Case::invalidChunkSkip);
    if (chunkSize_ < 1) throw AudioStreamError(Case::invalidChunkDuration);
    // A hop of at least one sample lets every full chunk shrink the buffer, and a hop no longer
    // than the chunk keeps the overlap from going negative. At 16000 Hz a skip of 0.00001 s is
    // 0.16 samples, rounds to 0 and is refused.
    if (skipSize_ < 1 || skipSize_ > chunkSize_) throw AudioStreamError(Case::invalidChunkSkip);
    const int64_t capacity =
        requireCount(bufferCapacity.value_or(chunkDuration_ + chunkSkip_), sampleRate, Case::bufferTooSmall);
    // With less room than one chunk, writeIndex_ could never reach the chunk size.
    if (capacity < chunkSize_) throw AudioStreamError(Case::bufferTooSmall);
    buffer_.assign(size_t(capacity), 0.0f);

    switch (startupStrategy) {
        case AudioStreamStartupStrategy::startSilent:
            // The buffer was just filled with zeros, so moving the index is enough to make the
            // overlap count as silence. Chunks of 10 s with a 5 s hop at 16000 Hz start with 80000
            // zeros, dated 5 s before the start.
            writeIndex_ = chunkSize_ - skipSize_;
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime - (chunkDuration_ - chunkSkip_);
            break;
        case AudioStreamStartupStrategy::rampUpChunkSize:
            temporaryChunkSize_ = skipSize_;
            bufferStartTime_ = streamStartTime;
            break;
        case AudioStreamStartupStrategy::waitForFullChunk:
            temporaryChunkSize_ = chunkSize_;
            bufferStartTime_ = streamStartTime;
            break;
    }
}

// Compares with the size of the next chunk, so short ramp-up chunks count too. The answer may be
// outdated at once if another thread takes the chunk.
bool AudioStream::hasChunkReady() const {
    std::shared_lock lock(queue_);
    return writeIndex_ >= temporaryChunkSize_;
}

// Delivers nothing itself: chunks already waiting go out with the next non-empty write.
void AudioStream::bind(Callback callback) {
    std::unique_lock lock(queue_);
    callback_ = std::move(callback);
}

void AudioStream::bindAsync(Callback callback) {
    bind([callback = std::move(callback)](const std::vector<float>& chunk, double time) {
        // The thread needs its own copies, as the chunk reference ends with the delivery. An
        // exception leaving a thread would terminate the program.
        std::thread([callback, chunk, time] {
            try {
                callback(chunk, time);
            } catch (...) {
                // Nobody awaits the task, so there is nobody to hand its error to.
            }
        }).detach();
    });
}

// A delivery already under way on another thread works on its own copy of the callback and may
// still finish after this returns.
void AudioStream::unbind() {
    std::unique_lock lock(queue_);
    callback_ = nullptr;
}

// `count` may exceed what is held. writeIndex_ then goes negative, meaning that many of the next
// samples are to be skipped, and the start time already accounts for them. The caller must bring
// the index back to zero or above before releasing the lock.
void AudioStream::dropFront(int64_t count) {
    if (count < writeIndex_)
        std::memmove(buffer_.data(), buffer_.data() + count, size_t(writeIndex_ - count) * sizeof(float));
    writeIndex_ -= count;
    bufferStartTime_ += double(count) / sampleRate_;
}

// Room for `count` samples, of which only the newest may survive; `samples` null writes silence.
// When the silence of a gap is followed by `followingCount` new samples, those keep their room.
void AudioStream::makeRoom(int64_t count, int64_t followingCount, const float* samples) {
    const int64_t capacity = int64_t(buffer_.size()) - followingCount;
    const int64_t limit =
        (chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent ? temporaryChunkSize_
                                                                          : int64_t(buffer_.size())) -
        followingCount;
    int64_t end = writeIndex_ + count;
    if (end > capacity) {
        // On overflow useFixedSkip keeps a full buffer, useMostRecent only the next chunk's worth.
        // With room for 6, 4 held and 5 arriving under useFixedSkip, 3 are dropped and the end
        // falls at 6.
        dropFront(end - limit);
        end = limit;
    }
    // The silence does not fit at all beside the samples that follow. With room for 6, 4 held, a
    // gap of 3 and 8 new samples, the index ends at -2, and the next call skips the first 2 of the
    // 8.
    if (end <= 0) {
        writeIndex_ = end;
        return;
    }
    int64_t written = count;
    int64_t skipped = 0;
    if (writeIndex_ < 0) {
        written = count + writeIndex_;
        skipped = -writeIndex_;
        writeIndex_ = 0;
    }
    float* destination = buffer_.data() + writeIndex_;
    if (samples) std::memcpy(destination, samples + skipped, size_t(written) * sizeof(float));
    else std::fill(destination, destination + written, 0.0f);
    writeIndex_ += written;
}

void AudioStream::write(std::span<const float> samples, std::optional<double> atTime) {
    const auto n = int64_t(samples.size());
    if (n == 0) return;
    {
        std::unique_lock lock(queue_);
        if (atTime) {
            // Both ends are whole sample counts from stream time zero. With 8000 samples held from
            // time 0 at 16000 Hz, 8000 more should end at 16000; a stamp of 1.5 s means 24000, a
            // gap of 8000.
            const int64_t expectedEnd = std::llround(bufferStartTime_ * sampleRate_) + writeIndex_ + n;
            const int64_t actualEnd = std::llround(*atTime * sampleRate_);
            const int64_t gap = actualEnd - expectedEnd;
            if (gap > 0) {
                makeRoom(gap, n, nullptr);
            } else if (gap < 0) {
                // Moving the index back lets the new samples overwrite the newest held ones.
                writeIndex_ += gap;
                if (writeIndex_ < 0) {
                    // The write begins before the buffer does, so the start moves back. At 10 Hz,
                    // with 2 samples held from 1.0 s, 3 samples ending at 1.0 s give index -3 and
                    // a new start of 0.7 s.
                    bufferStartTime_ += double(writeIndex_) / sampleRate_;
                    writeIndex_ = 0;
                }
            }
        }
        makeRoom(n, 0, samples.data());
    }
    deliverReadyChunks();
}

// Conversion runs before the stream's lock is taken; the stamp marks the end of the audio, so
// resampling does not shift it.
void AudioStream::write(const avfoundation::AVAudioPCMBuffer& buffer, std::optional<double> atTime) {
    write(converter_.resampleBuffer(buffer), atTime);
}

void AudioStream::write(const avfoundation::CMSampleBuffer& sampleBuffer, std::optional<double> atTime) {
    auto buffer = converter_.makePCMBuffer(sampleBuffer);
    write(converter_.convertBuffer(*buffer, converter_.targetFormat()), atTime);
}

// Needs the exclusive lock. Ramp-up chunks drop nothing, so each one repeats the samples of the
// one before and grows by a hop up to the full size: a chunk of 5 with a hop of 2 gives 2, 4, 5.
std::optional<std::pair<std::vector<float>, double>> AudioStream::takeChunk() {
    if (writeIndex_ < temporaryChunkSize_) return std::nullopt;
    const bool full = temporaryChunkSize_ == chunkSize_;
    std::pair<std::vector<float>, double> chunk;
    if (chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent) {
        const int64_t start = writeIndex_ - temporaryChunkSize_;
        chunk = {std::vector<float>(buffer_.begin() + start, buffer_.begin() + writeIndex_),
                 bufferStartTime_ + double(start) / sampleRate_};
        // Keeps just the overlap, skipping audio older than this chunk that was never delivered.
        if (full) dropFront(writeIndex_ - (chunkSize_ - skipSize_));
    } else {
        chunk = {std::vector<float>(buffer_.begin(), buffer_.begin() + temporaryChunkSize_), bufferStartTime_};
        if (full) dropFront(skipSize_);
    }
    if (!full) temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
    return chunk;
}

// Call without the lock, since it takes the lock itself twice a round and the mutex is not
// recursive. The callback is copied afresh each round, so a bind() or unbind() made meanwhile
// applies from the next chunk. A chunk is removed before its callback runs: if that throws, this
// chunk is gone and later ones stay buffered.
void AudioStream::deliverReadyChunks() {
    for (;;) {
        Callback callback;
        {
            std::shared_lock lock(queue_);
            callback = callback_;
        }
        // Tested before taking a chunk, so that without a callback the audio stays for
        // readChunk().
        if (!callback) return;
        std::optional<std::pair<std::vector<float>, double>> chunk;
        {
            std::unique_lock lock(queue_);
            chunk = takeChunk();
        }
        if (!chunk) return;
        callback(chunk->first, chunk->second);
    }
}

std::optional<std::pair<std::vector<float>, double>> AudioStream::readChunk() {
    std::unique_lock lock(queue_);
    return takeChunk();
}

}  // namespace velomir
