#pragma once
// Bookkeeping record for chunked audio: a ring of samples and the chunks taken from it.
#include "Velomir/Foundation/AppLogger.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace velomir {

struct AudioBuffer {
    struct ChunkInfo {
        int64_t startSample = 0;
        int64_t endSample = 0;
        std::chrono::system_clock::time_point timestamp;
        bool operator==(const ChunkInfo&) const = default;
    };

    explicit AudioBuffer(int64_t capacity)
        : logger("AudioBuffer"), buffer(size_t(capacity), 0.0f), capacity(capacity) {}

    AppLogger logger;
    std::vector<float> buffer;
    int64_t capacity;
    int64_t writePosition = 0;
    int64_t readPosition = 0;
    int64_t count = 0;
    std::vector<ChunkInfo> processedChunks;
    std::mutex lock;  // held by whoever reads or changes the fields
};

}  // namespace velomir
