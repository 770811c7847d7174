/*
 * Forwards to the shared float array helpers and turns their FloatArrayError into
 * ChatterboxError::processingFailed, so callers handle one error type for bad array data; other
 * exceptions pass through as they are.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxArrays.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Velomir/Foundation/HalfFloatArrays.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

namespace velomir {

std::vector<float> readChatterboxFloats(const coreml::MLMultiArray& array) {
    try {
        return readFloats(array);
    } catch (const FloatArrayError& error) {
        // Only the message text is carried over, so whatever the helper puts in it is all a caller
        // learns about the cause.
        throw ChatterboxError::processingFailed(error.what());
    }
}

void loadChatterboxLayerCaches(coreml::MLState& state, const LayerCacheLayout& layout, std::span<const float> keys,
                               std::span<const float> values) {
    try {
        loadLayerCaches(state, layout, keys, values);
    } catch (const FloatArrayError& error) {
        throw ChatterboxError::processingFailed(error.what());
    }
}

void requireChatterboxValues(std::span<const float> values, std::size_t count, const std::string& what) {
    try {
        requireValues(values, count, what);
    } catch (const FloatArrayError& error) {
        throw ChatterboxError::processingFailed(error.what());
    }
}

}  // namespace velomir
