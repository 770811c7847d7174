/*
 * Turns a three-dimensional encoder output into frames that can be read by index. The constructor
 * settles once which axis is hidden and which is time, their strides, how many frames may be read
 * and where the data starts, so copyFrame is left with pointer arithmetic and one copy. The view
 * shares ownership of the array, which keeps the memory behind its raw pointer alive.
 */
#include "Velomir/ASR/Parakeet/EncoderFrameView.hpp"

#include "Velomir/Errors/ASRError.hpp"

#include "Platform/Accelerate/VectorOps.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace velomir {
bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

std::string shapeDescription(const std::vector<std::int64_t>& shape) {
    std::string text = "[";
    for (std::size_t k = 0; k < shape.size(); ++k)
        text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + "]";
}

EncoderFrameView::EncoderFrameView(std::shared_ptr<coreml::MLMultiArray> encoderOutput,
                                   std::int64_t validFrameCount, std::int64_t hiddenSize)
    : hiddenSize_(hiddenSize) {
    const auto& shape = encoderOutput->shape();
    if (shape.size() != 3)
        throw ASRError::processingFailed("Invalid encoder output shape: " + shapeDescription(shape));
    if (shape[0] != 1)
        throw ASRError::processingFailed("Unsupported batch dimension: " + std::to_string(shape[0]));
    // The second dimension is tried first, so a square output such as [1, 1024, 1024] with
    // hiddenSize 1024 is read as [1, hidden, time].
    if (shape[1] == hiddenSize) {
        hiddenAxis_ = 1;
        timeAxis_ = 2;
    } else if (shape[2] == hiddenSize) {
        hiddenAxis_ = 2;
        timeAxis_ = 1;
    } else {
        throw ASRError::processingFailed("Encoder hidden size mismatch: " + shapeDescription(shape) +
                                         ", expected " + std::to_string(hiddenSize));
    }
    timeStride_ = encoderOutput->strides()[timeAxis_];
    hiddenStride_ = encoderOutput->strides()[hiddenAxis_];
    const std::int64_t frames = shape[timeAxis_];
    // Frames past the valid ones cannot be read: 188 frames with 120 valid give a count of 120. A
    // valid count of zero or less ends in the error below.
    count_ = std::min(frames, validFrameCount);
    if (count_ < 1) throw ASRError::processingFailed("Encoder output has no frames");
    if (encoderOutput->dataType() != coreml::MLMultiArrayDataType::float32)
        throw ASRError::processingFailed("Unsupported encoder output type: " +
                                         coreml::dataTypeName(encoderOutput->dataType()));
    timeBaseOffset_ = timeStride_ >= 0 ? 0 : timeStride_ * (frames - 1);
    basePointer_ = encoderOutput->data<float>();
    // Moved last, as the lines above still read through encoderOutput.
    array_ = std::move(encoderOutput);
}

void EncoderFrameView::copyFrame(std::int64_t index, float* destination,
                                 std::int64_t destinationStride) const {
    if (index < 0 || index >= count_)
        throw ASRError::processingFailed("Encoder frame index out of range: " +
                                         std::to_string(index));
    // For a packed [1, 1024, 188] the time stride is 1 and the hidden stride 188, so frame 5
    // starts at element 5 and its values lie 188 elements apart.
    const float* source = basePointer_ + index * timeStride_ + timeBaseOffset_;
    if (hiddenStride_ == 0) throw ASRError::processingFailed("Invalid hidden stride: 0");
    // scopy takes int arguments, so the range checks have to come before the casts.
    if (!fitsInt32(hiddenSize_))
        throw ASRError::processingFailed("Hidden size exceeds supported range");
    if (!fitsInt32(hiddenStride_))
        throw ASRError::processingFailed("Hidden stride exceeds supported range");
    if (!fitsInt32(destinationStride))
        throw ASRError::processingFailed("Destination stride exceeds supported range");
    if (hiddenStride_ == 1 && destinationStride == 1) {
        // memmove allows the two ranges to overlap; equal pointers need no copy at all.
        if (source != destination)
            std::memmove(destination, source, static_cast<std::size_t>(hiddenSize_) * sizeof(float));
        return;
    }
    accelerate::scopy(static_cast<int>(hiddenSize_), source, static_cast<int>(hiddenStride_),
                      destination, static_cast<int>(destinationStride));
}

}  // namespace velomir
