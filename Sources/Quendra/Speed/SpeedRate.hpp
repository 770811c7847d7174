#pragma once
// The arithmetic every speed text shares: a rate per minute and its shown form, rounded half away
// from zero (137.4 shows 137, 137.5 shows 138).
#include <cmath>
#include <cstdint>
#include <optional>

namespace quendra::YourSpeed {

// Words (or characters) per minute over `seconds`; nothing unless the seconds are above 0.
inline std::optional<double> rate(double count, double seconds) {
    if (!(seconds > 0)) return std::nullopt;
    return count * 60 / seconds;
}

inline int64_t roundedRate(double perMinute) { return static_cast<int64_t>(std::llround(perMinute)); }

}  // namespace quendra::YourSpeed
