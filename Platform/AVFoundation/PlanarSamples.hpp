#pragma once
// A growable queue of float frames, one array per channel: the staging area of the converter and
// the file reader between what they have decoded and what the caller has taken.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace avfoundation {

class PlanarSamples {
public:
    explicit PlanarSamples(uint32_t channelCount) : channels_(channelCount) {}

    uint32_t channelCount() const noexcept { return uint32_t(channels_.size()); }
    size_t frameCount() const noexcept { return channels_.empty() ? 0 : channels_[0].size() - start_; }
    float* channel(uint32_t c) noexcept { return channels_[c].data() + start_; }
    const float* channel(uint32_t c) const noexcept { return channels_[c].data() + start_; }

    void resize(size_t frames);  // new frames are zero
    void append(const PlanarSamples& other, size_t from, size_t count);
    void dropFront(size_t count);
    // Channel pointers as the resampler takes them, for reading all frames or writing from `frame`.
    std::vector<const uint8_t*> pointers() const;
    std::vector<uint8_t*> writePointers(size_t frame);

private:
    std::vector<std::vector<float>> channels_;
    size_t start_ = 0;  // frames already taken from the front, reclaimed in bulk
};

}  // namespace avfoundation
