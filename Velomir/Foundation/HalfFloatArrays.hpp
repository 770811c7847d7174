#pragma once
// Float model arrays in and out, for the synthesizers whose models speak half and single
// precision (the Chatterbox engines, NeuTTS): a model output read as one row-major list of
// floats, a half-precision buffer filled from floats in one bulk conversion, and the hand-over
// of a prefill's key/value cache into a stateful decoder's per-layer state buffers. The layout
// failures are FloatArrayError, whose text each engine wraps in its own error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreml {
class MLMultiArray;
class MLState;
}  // namespace coreml

namespace velomir {

class FloatArrayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every element in row-major order of the shape, from float16 or float32 storage. Outer strides
// may leave gaps; the innermost stride must be 1 ("innermost stride [a, b] unsupported"), and
// another element type fails with "unexpected MLMultiArray dataType <code>", even when empty.
// Each row is one block copy or one bulk conversion.
std::vector<float> readFloats(const coreml::MLMultiArray& array);

// Writes `values` as half floats into the array's storage from its first element on, in one
// bulk conversion; the array's strides are not consulted. The caller makes sure the float16
// array holds that many elements (see loadLayerCaches for the checked form).
void writeFloat16(std::span<const float> values, coreml::MLMultiArray& array);

// Fails with "<what> holds <n> values, fewer than <count>" when `values` is shorter than
// `count`: the guard before a loop reads `count` values of a model output.
void requireValues(std::span<const float> values, std::size_t count, const std::string& what);

// The names and sizes of a decoder's per-layer cache buffers: "<keyPrefix><l>" and
// "<valuePrefix><l>" for l from 0, each of `valuesPerLayer` half floats.
struct LayerCacheLayout {
    std::string keyPrefix;
    std::string valuePrefix;
    std::size_t layers = 0;
    std::size_t valuesPerLayer = 0;
};

// Writes layer l's slice of `keys` and `values` (layer after layer, `valuesPerLayer` each) into
// the state's buffers, one bulk conversion per buffer. Fails (FloatArrayError) when a list holds
// fewer than layers × valuesPerLayer values or a buffer is not float16 or holds fewer than
// valuesPerLayer elements; an unknown buffer name fails with the state's own error.
void loadLayerCaches(coreml::MLState& state, const LayerCacheLayout& layout, std::span<const float> keys,
                     std::span<const float> values);

}  // namespace velomir
