#pragma once
// The chunk sizes of the end-of-utterance streaming recognizer and the whole chunk geometry
// each one fixes (16 kHz audio): the window handed to the encoder, the shift after each chunk,
// the mel and encoder frames of a window and the encoder's pre-encode cache.
//
//   size     window  shift  mel frames  encoder frames  pre-cache  chunkMs  ms per encoder frame
//   160ms      2560   1280          17               2         16      160                   40
//   320ms     10080   5120          64               4          9      630                   80
//   1280ms    20480  20480         129              16         16     1280                   80
//
// chunkMs is the length shown in names and messages: 630 for 320ms, the length of its window.
#include "Velomir/Foundation/RawValues.hpp"

#include <cstdint>

namespace velomir {

enum class StreamingChunkSize { ms160, ms320, ms1280 };

constexpr RawValueTable<StreamingChunkSize, 3> rawValueTable(StreamingChunkSize) {
    return {{{{StreamingChunkSize::ms160, "160ms"}, {StreamingChunkSize::ms320, "320ms"},
              {StreamingChunkSize::ms1280, "1280ms"}}}};
}

struct StreamingChunkGeometry {
    int windowSamples;   // samples handed to the encoder per chunk (chunkSamples)
    int shiftSamples;    // samples removed from the buffer after each chunk
    int melFrames;       // mel frames of one window
    int encoderFrames;   // encoder frames decoded per chunk
    int preCacheFrames;  // time length of the pre-encode cache
    int chunkMs;         // the chunk length shown in names and messages (durationMs)
};

StreamingChunkGeometry geometry(StreamingChunkSize size);

// round(shiftSamples × 1000 / (encoderFrames × 16000)): 40, 80 or 80.
int encoderFrameMs(StreamingChunkSize size);

}  // namespace velomir
