#pragma once
// Which enhancer model to use: its version, its chunk size and the compute units.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/LocalVqeOptions.hpp"

#include <cstdint>
#include <string>

namespace velomir {

// Samples per model call: 256 for 16 ms chunks, 4096 for 256 ms chunks.
constexpr std::int64_t samplesPerCall(LocalVqeChunk chunk) {
    return chunk == LocalVqeChunk::realtime16ms ? 256 : 4096;
}
// Hops of 16 ms per model call.
constexpr std::int64_t hopsPerCall(LocalVqeChunk chunk) {
    return chunk == LocalVqeChunk::realtime16ms ? 1 : 16;
}

struct LocalVqeConfig {
    LocalVqeVariant variant = LocalVqeVariant::v13;
    LocalVqeChunk chunk = LocalVqeChunk::batch256ms;
    coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::cpuOnly;

    static LocalVqeConfig defaults() { return {}; }

    // LocalVqeError::modelLoadingFailed naming a field that holds no known case (a value cast
    // from a number), and the number: no model file belongs to it.
    void validate() const;
    // "variant=v1.3, chunk=256ms, computeUnits=cpuOnly".
    std::string describe() const;
    bool operator==(const LocalVqeConfig&) const = default;
};

}  // namespace velomir
