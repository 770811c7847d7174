/*
 * Collects floats in one vector and marks the consumed part with a head index. Taking chunks moves
 * the head past the chunks but not their context, so the last floats of one view return at the
 * start of the next. Views point into the vector and must be used before the next append or reset.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/StreamingChunkQueue.hpp"

#include <algorithm>

namespace velomir {

StreamingChunkQueue::StreamingChunkQueue(std::int64_t chunk, std::int64_t leftContext, std::int64_t rightContext,
                                         std::int64_t stride)
    : stride_(stride), contextFloats_((leftContext + rightContext) * stride), chunkFloats_(chunk * stride),
      paddedChunkFloats_(chunkFloats_ + contextFloats_), leftContextFloats_(leftContext * stride) {
    buffer_.reserve(std::size_t(2 * paddedChunkFloats_));
    buffer_.assign(std::size_t(leftContextFloats_), 0.0f);
}

// Erasing only when capacity runs out keeps taking chunks free of moves. The insert that follows
// may still reallocate if the unread floats need more room.
void StreamingChunkQueue::makeRoom(std::size_t count) {
    if (buffer_.capacity() < buffer_.size() + count && head_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + head_);
        head_ = 0;
    }
}

void StreamingChunkQueue::append(std::span<const float> floats) {
    makeRoom(floats.size());
    buffer_.insert(buffer_.end(), floats.begin(), floats.end());
}

void StreamingChunkQueue::append(float value, std::int64_t count) {
    if (count <= 0) return;
    makeRoom(std::size_t(count));
    buffer_.insert(buffer_.end(), std::size_t(count), value);
}

std::optional<std::span<const float>> StreamingChunkQueue::popChunk() {
    if (!hasChunk()) return std::nullopt;
    const std::span<const float> chunk(buffer_.data() + head_, std::size_t(paddedChunkFloats_));
    head_ += chunkFloats_;
    return chunk;
}

std::optional<std::span<const float>> StreamingChunkQueue::drainChunks() {
    if (!hasChunk()) return std::nullopt;
    // With chunks of 4 floats and 2 of context, 15 pending floats give (15 - 2) / 4 = 3 chunks: a
    // view of 14, a head moved by 12 and 3 floats left.
    const std::int64_t chunks = (pendingCount() - contextFloats_) / chunkFloats_;
    const std::span<const float> run(buffer_.data() + head_, std::size_t(chunks * chunkFloats_ + contextFloats_));
    head_ += chunks * chunkFloats_;
    return run;
}

void StreamingChunkQueue::reset() {
    head_ = 0;
    buffer_.clear();
    buffer_.insert(buffer_.end(), std::size_t(leftContextFloats_), 0.0f);
}

std::int64_t StreamingChunkQueue::readyChunkCount() const {
    // Fewer pending floats than the context would make the count negative, hence the floor at
    // zero.
    return std::max<std::int64_t>(0, (pendingCount() - contextFloats_) / chunkFloats_);
}

}  // namespace velomir
