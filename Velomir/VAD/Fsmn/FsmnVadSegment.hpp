#pragma once
// One speech segment of the FSMN detector, in milliseconds from the first input sample.
#include <cstdint>

namespace velomir {

struct FsmnVadSegment {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    bool operator==(const FsmnVadSegment&) const = default;
};

}  // namespace velomir
