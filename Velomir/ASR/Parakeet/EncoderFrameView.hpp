#pragma once
// Reads one encoder frame at a time out of an encoder output laid out as [1, hidden, time] or
// [1, time, hidden], in place: nothing is copied at creation, one frame per call.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace coreml { class MLMultiArray; }

namespace velomir {

class EncoderFrameView {
public:
    // Throws ASRError.processingFailed for a shape that is not [1, H, T] or [1, T, H] with
    // H = hiddenSize, no frames to read, or a type other than Float32.
    EncoderFrameView(std::shared_ptr<coreml::MLMultiArray> encoderOutput,
                     std::int64_t validFrameCount, std::int64_t hiddenSize);

    // Copies frame `index` into `destination`, `hiddenSize` floats at `destinationStride`.
    // Throws ASRError.processingFailed for an index outside [0, count) or strides out of range;
    // the destination is then untouched.
    void copyFrame(std::int64_t index, float* destination, std::int64_t destinationStride) const;

    std::int64_t hiddenSize() const noexcept { return hiddenSize_; }
    std::int64_t count() const noexcept { return count_; }
    std::int64_t timeAxis() const noexcept { return timeAxis_; }
    std::int64_t hiddenAxis() const noexcept { return hiddenAxis_; }
    std::int64_t timeStride() const noexcept { return timeStride_; }
    std::int64_t hiddenStride() const noexcept { return hiddenStride_; }

private:
    std::int64_t hiddenSize_;
    std::int64_t count_ = 0;
    std::shared_ptr<coreml::MLMultiArray> array_;
    std::int64_t timeAxis_ = 0;
    std::int64_t hiddenAxis_ = 0;
    std::int64_t timeStride_ = 0;
    std::int64_t hiddenStride_ = 0;
    std::int64_t timeBaseOffset_ = 0;
    const float* basePointer_ = nullptr;
};

// Whether a count or stride fits the 32-bit arguments of the strided copy.
bool fitsInt32(std::int64_t value);

// "[1, 1024]": the shape as the recognizer's messages write it.
std::string shapeDescription(const std::vector<std::int64_t>& shape);

}  // namespace velomir
