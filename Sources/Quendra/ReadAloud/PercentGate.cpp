#include "Sources/Quendra/ReadAloud/PercentGate.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {

int PercentGate::wholePercent(double fraction) {
    if (!std::isfinite(fraction)) return 0;
    // Held to a range an int takes whole; a download reports 0...1.
    return static_cast<int>(std::trunc(std::clamp(fraction, -1.0, 2.0) * 100 + 1e-9));
}

bool PercentGate::pass(double fraction) {
    if (!std::isfinite(fraction)) return false;
    const int percent = wholePercent(fraction);
    std::lock_guard guard(lock_);
    if (percent == last_) return false;
    last_ = percent;
    return true;
}

}  // namespace quendra
