#pragma once
// One model call as the cleaner's trace shows it: what was sent, how long the model took, its
// answer and how it ended, and the verdict of each check in the order they ran.
#include <optional>
#include <string>
#include <vector>

#include "Platform/FoundationModels/LanguageModel.hpp"

namespace quendra {

struct ModelCallTrace {
    std::string sent;  // the text the model was asked about
    double seconds = 0;
    std::optional<int> bound;  // the call's maximum of tokens
    std::optional<foundationmodels::Response> response;
    std::optional<std::string> failure;  // why there is no response
    // "checked: <the answer as the checks saw it>" when the repairs changed it, then each check's
    // verdict: "word check: kept", "fact guard: facts changed (day): ..."
    std::vector<std::string> verdicts;

    // `model answer for "<sent>" (0.62 s, 14 tokens of 91, stop):`, the answer's lines after
    // "  | ", then the verdicts, one a line.
    std::string lines() const;
};

}  // namespace quendra
