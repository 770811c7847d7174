#pragma once
// One encoder frame at a time out of a Nemotron encoder's outputs, for the greedy step decoders:
// frame t of "encoded" ([1, D, T], channel-major) as an encoder step [1, D, 1], frame t of
// "encoder_proj" ([1, T, Dp], time-major) as a projected step [1, 1, Dp], and the first time step
// of a decoder's "decoder_out" ([1, H, U]) as [1, H, 1]. Sources are read through their own
// strides (padded rows read right), Float16 projected frames widened; destinations are dense
// Float32, written from element 0; a new [1, C, 1] frame is copyFrameColumn's (RnntFrames.hpp).
// Every copy checks its source first, so a model output of another rank or width fails with
// ASRError::processingFailed naming it and writes nothing.
#include <cstdint>
#include <memory>
#include <string_view>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

// The checks the copies below make, for callers that check a whole chunk's output once:
// "encoded" is [1, D, T] with 1 <= D <= maxChannels; "encoder_proj" is [1, frames, Dp] with
// 1 <= Dp <= maxWidth.
void checkEncodedOutput(const coreml::MLMultiArray& encoded, std::int64_t maxChannels);
void checkProjectedOutput(const coreml::MLMultiArray& projected, std::int64_t frames, std::int64_t maxWidth);

// Frame t of `encoded` into `step`, which holds at least D Float32 elements.
void fillEncoderFrame(coreml::MLMultiArray& step, const coreml::MLMultiArray& encoded, std::int64_t t);
std::shared_ptr<coreml::MLMultiArray> makeEncoderFrame(const coreml::MLMultiArray& encoded, std::int64_t t);

// Frame t of `projected` into `step`, which holds at least Dp Float32 elements.
void fillProjectedFrame(coreml::MLMultiArray& step, const coreml::MLMultiArray& projected, std::int64_t t);
std::shared_ptr<coreml::MLMultiArray> makeProjectedFrame(const coreml::MLMultiArray& projected, std::int64_t t);

// Time step 0 of a [1, C, U] array (U >= 1) as a new [1, C, 1] Float32 array; `name` is the
// output named in the failure.
std::shared_ptr<coreml::MLMultiArray> copyFirstFrame(const coreml::MLMultiArray& array, std::string_view name);

}  // namespace velomir
