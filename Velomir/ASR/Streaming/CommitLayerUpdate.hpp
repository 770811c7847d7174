#pragma once
// One state of live text as the punctuation commit layer publishes it: the committed part that
// no longer changes, the ghost part the next result may still rewrite, what a display shows of
// both, the reason of the commit this update reports (none when nothing was committed), and
// when it was made.
#include "Velomir/ASR/Streaming/CommitReason.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace velomir {

struct CommitLayerUpdate {
    std::string committedText;
    std::string ghostText;
    std::string totalText;  // the committed text directly followed by the ghost text
    std::optional<CommitReason> lastCommitReason;
    std::chrono::system_clock::time_point timestamp;

    bool operator==(const CommitLayerUpdate&) const = default;
};

}  // namespace velomir
