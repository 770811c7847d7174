#pragma once
// The packed sequence that speaker-cache diarizer models predict over, as bundle operations:
// the valid speaker-cache rows, then the valid FIFO rows, then the chunk's rows, from the front
// (rows past them repeat the last row). The lengths are clamped to the capacities.
#include "tools/mlbundle/BundleBuilder.hpp"

#include <string>

namespace mlbundle {

struct SpeakerCacheSequence {
    std::string spkcache, spkcacheLengths;  // [1, cache, dims], [1]
    std::string fifo, fifoLengths;          // [1, fifo, dims], [1]
    std::string chunk;                      // [1, frames, dims]
    std::int64_t cache = 0, fifoCapacity = 0, frames = 0, dims = 0;
};

// The (cache + fifo + frames) x dims rows, named "packed_rows".
std::string packSpeakerCacheSequence(BundleBuilder& b, const SpeakerCacheSequence& sequence);

}  // namespace mlbundle
