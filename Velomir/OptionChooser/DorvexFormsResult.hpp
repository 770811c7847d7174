#pragma once
// The answer of one option-chooser request: the chosen option and, one entry per option given,
// the softmax of the live logits, the model's own probabilities and the logits; and which inputs
// were cut to the model's sizes.
#include <cstdint>
#include <string>
#include <vector>

namespace velomir {

struct DorvexFormsResult {
    std::int64_t selectedIndex = 0;
    std::string selectedOption;
    std::vector<float> probabilities;     // sum to 1
    std::vector<float> rawProbabilities;  // as the model gave them
    std::vector<float> logits;
    bool contextWasTruncated = false;              // more than 224 UTF-8 bytes
    std::vector<std::int64_t> truncatedOptionIndices;  // ascending; each had more than 96 bytes
    bool operator==(const DorvexFormsResult&) const = default;
};

}  // namespace velomir
