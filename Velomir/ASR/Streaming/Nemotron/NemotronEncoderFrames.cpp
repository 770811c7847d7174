/*
 * Cuts single time steps out of rank-3 model outputs. The public functions check rank, batch size
 * and element type first; the helpers ending in Checked then test the frame index and the
 * destination's room, and gather copies by a start and a stride. That order matters, because the
 * later steps index shape and strides without looking at the rank again. The two layouts differ
 * only in which stride selects the frame and which one walks along it.
 */
#include "Velomir/ASR/Streaming/Nemotron/NemotronEncoderFrames.hpp"

#include "Velomir/ASR/Streaming/RnntFrames.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"

#include <string>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

[[noreturn]] void refuseOutput(std::string_view name, const MLMultiArray& array, const std::string& expected) {
    throw ASRError::processingFailed("Model output " + std::string(name) + " must be " + expected + ", not " +
                                     coreml::shapeText(array.shape()) + " " +
                                     coreml::dataTypeName(array.dataType()));
}

// Any type but int32 counts as floating, so a type added to the enum also needs its own branch in
// gather.
bool isFloating(const MLMultiArray& array) { return array.dataType() != MLMultiArrayDataType::int32; }

// A [1, rows, columns] floating-point array.
void checkRank3(std::string_view name, const MLMultiArray& array, const std::string& expected) {
    // The batch dimension must be 1 because the copies add no batch offset.
    const auto& shape = array.shape();
    if (shape.size() != 3 || shape[0] != 1 || !isFloating(array)) refuseOutput(name, array, expected);
}

// Room for `count` Float32 elements written densely from element 0.
void checkDestination(const MLMultiArray& step, std::int64_t count) {
    // The step must be dense because gather writes consecutive elements. A larger one is accepted,
    // and its tail keeps its old values: a frame of 3 in a step of 640 leaves elements 3 to 639
    // alone.
    if (step.dataType() != MLMultiArrayDataType::float32 || !step.isDense() || std::int64_t(step.count()) < count)
        throw ASRError::processingFailed("A step buffer of " + coreml::shapeText(step.shape()) + " cannot hold " +
                                         std::to_string(count) + " values");
}

// Frames count from 0, so with 14 frames the last valid index is 13.
void checkFrameIndex(std::string_view name, std::int64_t t, std::int64_t frames) {
    if (t < 0 || t >= frames)
        throw ASRError::processingFailed("Frame " + std::to_string(t) + " lies outside the " + std::to_string(frames) +
                                         " frames of " + std::string(name));
}

// `count` elements of `source`, from storage position `first` on and `stride` apart, into `out`.
void gather(const MLMultiArray& source, std::int64_t first, std::int64_t stride, std::int64_t count, float* out) {
    // Compiled once for each element type, so the type is chosen once per frame and not per
    // element. Float64 values are narrowed to Float32.
    const auto read = [&](const auto* in) {
        for (std::int64_t i = 0; i < count; ++i) out[i] = float(in[first + i * stride]);
    };
    switch (source.dataType()) {
    case MLMultiArrayDataType::float32: return read(source.data<float>());
    case MLMultiArrayDataType::float16: return read(source.data<_Float16>());
    case MLMultiArrayDataType::float64: return read(source.data<double>());
    case MLMultiArrayDataType::int32: break;  // refused by the checks
    }
}

void fillEncoderFrameChecked(MLMultiArray& step, const MLMultiArray& encoded, std::int64_t t) {
    const auto channels = encoded.shape()[1];
    // Both checks run before gather, so a refused call leaves `step` as it was.
    checkFrameIndex("encoded", t, encoded.shape()[2]);
    checkDestination(step, channels);
    // With 3 channels of 4 frames, each padded to 6 elements, frame 3 starts at element 3 and
    // steps by 6: elements 3, 9 and 15.
    gather(encoded, t * encoded.strides()[2], encoded.strides()[1], channels, step.data<float>());
}

void fillProjectedFrameChecked(MLMultiArray& step, const MLMultiArray& projected, std::int64_t t) {
    const auto width = projected.shape()[2];
    checkFrameIndex("encoder_proj", t, projected.shape()[1]);
    checkDestination(step, width);
    // The strides swap roles here: with frames of 3 padded to 5 elements, frame 1 starts at
    // element 5 and takes 5, 6 and 7.
    gather(projected, t * projected.strides()[1], projected.strides()[2], width, step.data<float>());
}

}  // namespace

void checkEncodedOutput(const MLMultiArray& encoded, std::int64_t maxChannels) {
    const std::string expected = "[1, D, T] with D from 1 to " + std::to_string(maxChannels);
    checkRank3("encoded", encoded, expected);
    // Relies on checkRank3 having passed, since shape()[1] needs three dimensions. T is left open
    // here; the index check of each copy covers it.
    if (encoded.shape()[1] < 1 || encoded.shape()[1] > maxChannels) refuseOutput("encoded", encoded, expected);
}

void checkProjectedOutput(const MLMultiArray& projected, std::int64_t frames, std::int64_t maxWidth) {
    const std::string expected = "[1, " + std::to_string(frames) + ", Dp] with Dp from 1 to " + std::to_string(maxWidth);
    checkRank3("encoder_proj", projected, expected);
    // The frame count must match exactly, so a longer output is refused as well as a shorter one.
    if (projected.shape()[1] != frames || projected.shape()[2] < 1 || projected.shape()[2] > maxWidth)
        refuseOutput("encoder_proj", projected, expected);
}

void fillEncoderFrame(MLMultiArray& step, const MLMultiArray& encoded, std::int64_t t) {
    checkRank3("encoded", encoded, "[1, D, T]");
    fillEncoderFrameChecked(step, encoded, t);
}

std::shared_ptr<MLMultiArray> makeEncoderFrame(const MLMultiArray& encoded, std::int64_t t) {
    checkRank3("encoded", encoded, "[1, D, T]");
    // Tested here because this path goes to copyFrameColumn and not through
    // fillEncoderFrameChecked.
    checkFrameIndex("encoded", t, encoded.shape()[2]);
    return copyFrameColumn(encoded, t);
}

void fillProjectedFrame(MLMultiArray& step, const MLMultiArray& projected, std::int64_t t) {
    // The last argument is only message text. No largest width is enforced here; the room in
    // `step` is the limit.
    checkRank3("encoder_proj", projected, "[1, T, Dp]");
    fillProjectedFrameChecked(step, projected, t);
}

std::shared_ptr<MLMultiArray> makeProjectedFrame(const MLMultiArray& projected, std::int64_t t) {
    checkRank3("encoder_proj", projected, "[1, T, Dp]");
    // Sized from the source's own width, so the new frame has no unused tail.
    auto step = MLMultiArray::make({1, 1, projected.shape()[2]}, MLMultiArrayDataType::float32);
    fillProjectedFrameChecked(*step, projected, t);
    return step;
}

std::shared_ptr<MLMultiArray> copyFirstFrame(const MLMultiArray& array, std::string_view name) {
    checkRank3(name, array, "[1, C, U] with U at least 1");
    // An array with U = 0 still has rank 3 and passes the check above, but has no time step 0 to
    // copy.
    if (array.shape()[2] < 1) refuseOutput(name, array, "[1, C, U] with U at least 1");
    return copyFrameColumn(array, 0);
}

}  // namespace velomir
