#pragma once
// Cuts the sound server's fragments (any number of bytes of 32-bit float samples) into blocks
// of a fixed number of samples; a byte or sample left over waits for the next fragment. A hole
// in the stream (no data, only a length) counts as silence.
#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace pulsedesktop {

class SampleBlocks {
public:
    explicit SampleBlocks(size_t samplesPerBlock);
    // `bytes` null: `length` bytes of silence. Calls `onBlock` once per completed block.
    void add(const void* bytes, size_t length, const std::function<void(std::span<const float>)>& onBlock);
    // Hands over the samples of an unfinished block as a short one (none: no call) and forgets
    // a part of a sample.
    void flush(const std::function<void(std::span<const float>)>& onBlock);

private:
    size_t samplesPerBlock_;
    std::vector<float> block_;
    unsigned char partial_[sizeof(float)] = {};
    size_t partialBytes_ = 0;
};

}  // namespace pulsedesktop
