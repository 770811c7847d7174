#pragma once
// The one-frame arrays the greedy RNN-T decoders feed their joint networks: column t of a
// channel-major model output [1, C, T] (an encoder's frames, a prediction network's positions),
// read through the source's strides and copied into a new dense Float32 [1, C, 1]. The caller has
// checked the source's rank and that t lies inside it.
#include <cstdint>
#include <memory>

namespace coreml {
class MLMultiArray;
}

namespace velomir {

std::shared_ptr<coreml::MLMultiArray> copyFrameColumn(const coreml::MLMultiArray& source, std::int64_t t);

}  // namespace velomir
