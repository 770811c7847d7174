/*
 * Names a commit reason as text; the punctuation kind also shows its mark, as in punctuation('.').
 */
#include "Velomir/ASR/Streaming/CommitReason.hpp"

namespace velomir {

std::string description(const CommitReason& reason) {
    switch (reason.kind) {
        case CommitReason::Kind::punctuation: return "punctuation('" + reason.mark + "')";
        case CommitReason::Kind::debounceTimeout: return "debounceTimeout";
        case CommitReason::Kind::manualCommit: return "manualCommit";
        case CommitReason::Kind::endOfUtterance: return "endOfUtterance";
    }
    // Reached only when the kind equals none of the cases above.
    return "manualCommit";
}

}  // namespace velomir
