/*
 * Builds the exception for a prediction array that does not divide evenly into frames. Each of the
 * two factories fixes the case and passes the counts to the private constructor, which formats the
 * message for what() and keeps the raw values for the accessors.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineError.hpp"

#include <string>

namespace velomir {
namespace {

// A free function because the message must exist before the std::runtime_error base is
// constructed, ahead of the members.
std::string describe(DiarizerTimelineError::Case errorCase, std::size_t count, std::int64_t numSpeakers) {
    // Two-way choice: a case added to the enum would be worded as "tentative" until this line
    // handles it.
    const char* kind =
        errorCase == DiarizerTimelineError::Case::misalignedFinalizedPredictions ? "finalized" : "tentative";
    std::string text = "The number of ";
    text += kind;
    text += " predictions (";
    text += std::to_string(count);
    text += ") isn't a multiple of the speaker count (";
    text += std::to_string(numSpeakers);
    text += ").";
    return text;
}

}  // namespace

DiarizerTimelineError::DiarizerTimelineError(Case errorCase, std::size_t count, std::int64_t numSpeakers)
    : std::runtime_error(describe(errorCase, count, numSpeakers)),
      case_(errorCase),
      count_(count),
      numSpeakers_(numSpeakers) {}

DiarizerTimelineError DiarizerTimelineError::misalignedFinalizedPredictions(std::size_t count,
                                                                            std::int64_t numSpeakers) {
    // The braces call the private constructor implicitly, which works because it is not explicit
    // and this is a member.
    return {Case::misalignedFinalizedPredictions, count, numSpeakers};
}

DiarizerTimelineError DiarizerTimelineError::misalignedTentativePredictions(std::size_t count,
                                                                            std::int64_t numSpeakers) {
    return {Case::misalignedTentativePredictions, count, numSpeakers};
}

}  // namespace velomir
