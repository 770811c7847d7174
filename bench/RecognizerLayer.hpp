#pragma once
// What the benchmarks of the real-size Conformer layer share: the recognizer's layer and encoder
// figures, the interpreter's thread setting, and the scratch folder for the bundles they write
// (bench/ScratchFolder.hpp).
#include "Platform/Foundation/ComputePool.hpp"
#include "bench/ScratchFolder.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"

#include <cmath>

namespace bench {

// The recognizer's layer over a window of `seconds` (15 s by default, the chunk the recognizer
// reads) at 80 ms per encoder frame (after the 8× subsampling of 10 ms features), full context.
inline mlbundle::ConformerBlock recognizerLayer(double seconds = 15) {
    const auto frames = static_cast<std::int64_t>(std::ceil(seconds / 0.08));
    return {.frames = frames, .model = 1024, .heads = 8, .feedForward = 4096, .kernel = 9,
            .left = frames - 1, .right = frames - 1};
}

// The recognizer's whole encoder over a window of `seconds`: 128 mel bands of centred 10 ms
// frames (100 a second and one more) through the 8× subsampling front of 256 channels, to the
// blocks of recognizerLayer's figures over the frames the front makes.
struct RecognizerEncoder {
    mlbundle::ConformerBlock layer;
    mlbundle::EncoderFront front;
};
inline RecognizerEncoder recognizerEncoder(double seconds) {
    const auto melFrames = static_cast<std::int64_t>(std::lround(seconds * 100)) + 1;
    auto layer = recognizerLayer(seconds);
    layer.frames = mlbundle::subsampledFrames(melFrames);
    layer.left = layer.right = layer.frames - 1;
    return {layer, {{.bands = 128, .channels = 256}, melFrames}};
}

// The threads the interpreter computes on from now on.
inline void useComputeThreads(int threads) { foundation::ComputePool::shared().setConcurrency(std::size_t(threads)); }

// The threads a run on all cores uses: the processors this process may run on.
inline int allCoreThreads() {
    static const int all = int(foundation::ComputePool::shared().concurrency());
    return all;
}

}  // namespace bench
