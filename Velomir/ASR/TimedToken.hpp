#pragma once
// A token id with the global encoder frame it was emitted at, as the seam searches between
// neighbouring recognition windows compare them.
#include <cstdint>

namespace velomir {

struct TimedToken {
    std::int64_t id = 0;
    std::int64_t timestamp = -1;  // -1 when the frame is unknown

    // Equal ids at positions no more than `tolerance` frames apart; an unknown position on
    // either side matches any position.
    bool matches(const TimedToken& other, std::int64_t tolerance) const {
        if (id != other.id) return false;
        if (timestamp < 0 || other.timestamp < 0) return true;
        const std::int64_t gap = timestamp > other.timestamp ? timestamp - other.timestamp
                                                             : other.timestamp - timestamp;
        return gap <= tolerance;
    }

    bool operator==(const TimedToken&) const = default;
};

}  // namespace velomir
