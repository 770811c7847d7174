/*
 * Gives the fixed geometry of each chunk size and derives from it how many milliseconds one
 * encoder frame stands for.
 */
#include "Velomir/ASR/Streaming/StreamingChunkSize.hpp"

namespace velomir {

StreamingChunkGeometry geometry(StreamingChunkSize size) {
    switch (size) {
    case StreamingChunkSize::ms160: return {2560, 1280, 17, 2, 16, 160};
    case StreamingChunkSize::ms320: return {10080, 5120, 64, 4, 9, 630};
    case StreamingChunkSize::ms1280: return {20480, 20480, 129, 16, 16, 1280};
    }
    // Reached only by a value outside the enumerators; it gets the 160ms geometry.
    return {2560, 1280, 17, 2, 16, 160};
}

int encoderFrameMs(StreamingChunkSize size) {
    const auto shape = geometry(size);
    const std::int64_t numerator = std::int64_t(shape.shiftSamples) * 1000;
    const std::int64_t denominator = std::int64_t(shape.encoderFrames) * 16000;
    // Integer rounding to the nearest, halves up. For ms320 the numerator is 5,120,000 and the
    // denominator 64,000, which gives 80. The shift is used, not the window, because the stream
    // advances by the shift.
    return int((2 * numerator + denominator) / (2 * denominator));
}

}  // namespace velomir
