#pragma once
#include <string>
#include <vector>

namespace velomir {

// The outcome of an audio check.
struct AudioValidationResult {
    bool isValid = false;
    float durationSeconds = 0;
    std::vector<std::string> issues;  // in the order found
    bool operator==(const AudioValidationResult&) const = default;
};

}  // namespace velomir
