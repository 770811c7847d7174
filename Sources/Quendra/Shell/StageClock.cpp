/*
 * Records the start of each stage under a lock and derives a stage's duration from the start of
 * the next.
 */
#include "Sources/Quendra/Shell/StageClock.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"

namespace quendra {

void StageClock::mark(const std::string& name) {
    std::lock_guard guard(lock_);
    if (!stages_.empty() && stages_.back().first == name) return;
    stages_.emplace_back(name, clock_.monotonicSeconds());
}

std::string StageClock::summary() const {
    std::string text;
    // Writing i + 1 < size() avoids size() - 1, which would wrap around on an empty list.
    for (size_t i = 0; i + 1 < stages_.size(); ++i) {
        const double seconds = stages_[i + 1].second - stages_[i].second;
        text += "  " + stages_[i].first + " " + foundation::fixedDecimal(seconds, 2) + "s\n";
    }
    return text;
}

}  // namespace quendra
