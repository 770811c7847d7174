#pragma once
// A prediction array handed to a diarizer timeline whose length is not a whole number of frames.
#include <cstdint>
#include <stdexcept>

namespace velomir {

class DiarizerTimelineError : public std::runtime_error {
public:
    enum class Case { misalignedFinalizedPredictions, misalignedTentativePredictions };

    static DiarizerTimelineError misalignedFinalizedPredictions(std::size_t count, std::int64_t numSpeakers);
    static DiarizerTimelineError misalignedTentativePredictions(std::size_t count, std::int64_t numSpeakers);

    Case errorCase() const noexcept { return case_; }
    std::size_t count() const noexcept { return count_; }
    std::int64_t numSpeakers() const noexcept { return numSpeakers_; }

private:
    DiarizerTimelineError(Case errorCase, std::size_t count, std::int64_t numSpeakers);
    Case case_;
    std::size_t count_;
    std::int64_t numSpeakers_;
};

}  // namespace velomir
