#pragma once
// A growable float queue handed out in chunks with context around them: every chunk comes with
// leftContext rows before it and rightContext rows after it, and the queue starts with
// leftContext rows of zeros. Consumed floats are dropped only when the buffer would have to grow.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

class StreamingChunkQueue {
public:
    StreamingChunkQueue(std::int64_t chunk, std::int64_t leftContext, std::int64_t rightContext, std::int64_t stride);

    void append(std::span<const float> floats);
    void append(float value, std::int64_t count);

    // The next chunk with its context; the view lasts until the queue changes.
    std::optional<std::span<const float>> popChunk();
    // Every whole chunk at once, with the context around them.
    std::optional<std::span<const float>> drainChunks();
    void reset();

    std::int64_t pendingCount() const { return std::int64_t(buffer_.size()) - head_; }
    std::int64_t readyChunkCount() const;
    bool isEmpty() const { return buffer_.empty(); }
    bool hasChunk() const { return pendingCount() >= paddedChunkFloats_; }
    std::int64_t stride() const noexcept { return stride_; }
    std::int64_t contextFloats() const noexcept { return contextFloats_; }
    std::int64_t chunkFloats() const noexcept { return chunkFloats_; }
    std::int64_t paddedChunkFloats() const noexcept { return paddedChunkFloats_; }

    bool operator==(const StreamingChunkQueue&) const = default;

private:
    void makeRoom(std::size_t count);

    std::int64_t stride_, contextFloats_, chunkFloats_, paddedChunkFloats_, leftContextFloats_;
    std::int64_t head_ = 0;
    std::vector<float> buffer_;
};

}  // namespace velomir
